// Removing a folder on Win32.
#include <windows.h>

#include "startup/created_items.h"

bool RemoveEmptyFolder(const char* path) { return RemoveDirectoryA(path) != 0; }
