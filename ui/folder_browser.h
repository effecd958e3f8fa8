// The shell's folder browser and the long form of a path.
#pragma once
#include <windows.h>

#include <cstddef>

// Shows the folder browser owned by owner with title, starting at path
// (PATH_CAPACITY bytes). True and the chosen folder in path on OK; false and path
// unchanged on Cancel.
bool BrowseForFolder(HWND owner, char* path, const char* title);

// Replaces path by its long form when the platform offers the conversion
// (looked up in kernel32.dll at the time of the call) and it gives a
// result; otherwise path stays as it is.
void ToLongPath(char* path, std::size_t capacity);
