// Paths as the platform resolves them before it opens anything: relative to
// the current folder, "." and ".." taken away, trailing dots and spaces of
// the last component dropped. A path that reads as inside a folder may resolve
// to a place outside it ("x\..\..\y"); checks of where something
// lies compare resolved paths.
#pragma once
#include <cstddef>

// The resolved form of path into out; false (out emptied) when it does not
// fit or cannot be resolved.
bool ResolveFullPath(const char* path, char* out, std::size_t capacity);

// The lexical rules alone, in place, on a path that begins with its root
// ('C:\', '\\server\share\' or '\'): components that are empty or "." go,
// ".." takes the component before it away (never the root), the last
// component loses its trailing dots and spaces. False for a path without
// root.
bool ResolveDotsInPlace(char* path, std::size_t capacity);

// Platform layer (full_path_win32.cpp, full_path_posix.cpp): the platform's
// own resolution; gives the length written, 0 on failure or when it does
// not fit.
std::size_t PlatformFullPath(const char* path, char* out, std::size_t capacity);
