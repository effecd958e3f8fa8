// Stateless operations on Windows-style paths in fixed-size buffers, plus
// folder creation and existence tests. The backslash is the only separator.
// Operations that write take the destination's capacity and cut silently.
#pragma once
#include <cstddef>

#include "archive/file_access.h"
#include "paths/bounded_text.h"

void UpperCase(char* text);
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
FileHandle CreateFileWithFolders(const char* path);
bool IsRemovableDrive(const char* path);
