// Stateless operations on Windows-style paths in fixed-size buffers (folder
// creation is in folder_creation.h). The backslash is the only separator.
// Operations that write take the destination's capacity and cut silently.
#pragma once
#include <cstddef>

#include "paths/bounded_text.h"

constexpr char PATH_SEPARATOR = '\\';
// The pattern that WildcardMatch lets match every name, with a dot or without:
// the one a run selects all entries with.
constexpr char ALL_ENTRIES_PATTERN[] = "*.*";

void UpperCase(char* text);
// Paths compare as the platform's file system does: without regard to case,
// one whole character at a time.
bool SamePathIgnoringCase(const char* a, const char* b);
bool WildcardMatch(const char* name, const char* pattern);
// Gives path, or nullptr when the path has PATH_CAPACITY - 1 bytes or more.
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
