// Stateless operations on Windows-style paths in fixed-size buffers, plus
// folder creation and existence tests. The backslash is the only separator.
// Operations that write take the destination's capacity and cut silently.
#pragma once
#include <cstddef>

#include "archive/file_access.h"
#include "paths/bounded_text.h"

void UpperCase(char* text);
// Paths compare as the platform's file system does: without regard to case,
// one whole character at a time.
bool SamePathIgnoringCase(const char* a, const char* b);
bool WildcardMatch(const char* name, const char* pattern);
// Gives path, or nullptr when the path has 271 characters or more.
char* AppendSeparator(char* path);
char* StripSeparator(char* path);
// The last '.' in the path, or nullptr.
const char* FindExtension(const char* path);
char* FindExtension(char* path);
// out, or nullptr without a dot.
char* GetExtension(const char* path, char* out, std::size_t capacity);
bool ReplaceExtension(char* path, const char* extension);
const char* FindFileNamePart(const char* path);
char* FindFileNamePart(char* path);
char* GetFileName(const char* path, char* out, std::size_t capacity);
char* GetDirectoryPart(const char* path, char* out, std::size_t capacity);
bool RemoveLastComponent(char* path);
bool IsRootPath(const char* path);
bool GetRootPath(const char* path, char* out, std::size_t capacity);
char* StripRootPath(const char* path, char* out, std::size_t capacity);
std::size_t SeparatorIndex(const char* path, int n);
void ConvertSlashes(char* text);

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
