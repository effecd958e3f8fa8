// The path utilities' platform calls on win32.
#include <windows.h>

#include "paths/path_platform.h"

const char HOST_SEPARATOR = '\\';

const char* PlatformCharNext(const char* position) { return CharNextA(position); }

const char* PlatformCharPrev(const char* start, const char* position) { return CharPrevA(start, position); }

void PlatformUpperCase(char* text) { CharUpperA(text); }

bool PlatformCreateDirectory(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

std::uint32_t PlatformGetFileAttributes(const char* path) { return GetFileAttributesA(path); }

std::uint32_t PlatformGetDriveType(const char* root) { return GetDriveTypeA(root); }
