// One extraction run over the selected entries.
#pragma once
#include "archive/entry_list.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"

class ArchiveContext;

bool PrepareEngine(ArchiveContext* archive);
void ReleaseEngine(ArchiveContext* archive);
void ExtractEntries(ArchiveContext* archive, const PatternList* include, const PatternList* exclude,
                    const void* filter);
// Creates a folder entry's folder (nothing in a test run); known is the
// run's last folder known to exist.
void CreateFolderEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath,
                       KnownFolder* known);
