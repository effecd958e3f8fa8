// Removing a folder on Win32.
#include <windows.h>

#include "startup/created_items.h"

FolderRemoval RemoveEmptyFolder(const char* path) {
    if (RemoveDirectoryA(path)) return FolderRemoval::removed;
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION ? FolderRemoval::inUse : FolderRemoval::refused;
}

void PauseMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }
