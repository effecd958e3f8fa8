// The platform's path resolution on win32.
#include <windows.h>

#include "paths/full_path.h"

std::size_t PlatformFullPath(const char* path, char* out, std::size_t capacity) {
    DWORD length = GetFullPathNameA(path, static_cast<DWORD>(capacity), out, nullptr);
    return length < capacity ? length : 0;
}
