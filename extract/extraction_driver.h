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
// One entry of the walk, as the one-thread run takes it: its target built
// and checked, the start announced, the folder made or the file written
// (after the replace question). The outcome is the context's result.
struct ArchiveGuard;
void ExtractListedEntry(ArchiveContext* archive, const EntryRecord* entry, std::uint64_t dataLimit,
                        ArchiveGuard* guard, KnownFolder* known);
// Calls the context's beforeWrite hook, if any.
void NoteBeforeWrite(ArchiveContext* archive, const char* targetPath);
// Creates a folder entry's folder (nothing in a test run); known is the
// run's last folder known to exist.
void CreateFolderEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath,
                       KnownFolder* known);
