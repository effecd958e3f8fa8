// Folder creation and existence tests for Windows-style paths.
#pragma once
#include <cstddef>

#include "archive/file_access.h"
#include "paths/bounded_text.h"

bool DirectoryExists(const char* path);
bool FileExists(const char* name);
bool CreateOneDirectory(const char* path);
bool CreatePath(const char* path);
bool CreateFolderPath(const char* path);

// The last folder a run made or saw made, so that it and its parents need no
// probe when the next path below them is missing. Empty until then; a stale
// memory (the folder was removed meanwhile) only costs the probes again.
struct KnownFolder {
    char path[PATH_CAPACITY];
};
// CreateFolderPath, starting below the part path shares with known; known
// then holds path. Expects path without a trailing separator.
bool CreateFolderPathFrom(const char* path, KnownFolder* known);
// Opens path as a new file for writing, creating its missing folders only
// when the platform says that a folder on the way is missing. An existing
// file is left alone (outcome EXISTS). A path without a folder part is
// refused. known may be nullptr.
FileHandle CreateNewFileWithFolders(const char* path, KnownFolder* known, NewFileOutcome* outcome);
// The same, but an existing file is made writable and emptied.
FileHandle CreateFileWithFolders(const char* path);
bool IsRemovableDrive(const char* path);
