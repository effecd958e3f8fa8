// One extraction run over the selected entries.
#pragma once
#include "archive/entry_list.h"

class ArchiveContext;

bool PrepareEngine(ArchiveContext* archive);
void ReleaseEngine(ArchiveContext* archive);
void ExtractEntries(ArchiveContext* archive, const PatternList* include, const PatternList* exclude,
                    const void* filter);
void CreateFolderEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath);
