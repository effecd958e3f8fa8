// Conversion between the paths of the host's tools and the engine's
// Windows-style paths. On posix '/' and '\' trade places, so '/tmp/x' is
// '\tmp\x'; on win32 both already use '\' (a '/' from a command line becomes
// '\' too, which Windows treats alike).
#pragma once
#include <cstddef>

// Both give out; the result is terminated and cut at capacity - 1 bytes.
char* ToEnginePath(const char* hostPath, char* out, std::size_t capacity);
char* ToHostPath(const char* enginePath, char* out, std::size_t capacity);
// As ToHostPath, but false (out emptied) when the whole path does not fit:
// the platform layers must never act on a cut path, which names another file.
bool ToWholeHostPath(const char* enginePath, char* out, std::size_t capacity);
