// Removing a folder on Win32, through the wide API.
#include <windows.h>

#include "paths/wide_text.h"
#include "startup/created_items.h"

FolderRemoval RemoveEmptyFolder(const char* path) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (!ToWidePath(path, wide, WIDE_PATH_CAPACITY)) return FolderRemoval::refused;
    if (RemoveDirectoryW(wide)) return FolderRemoval::removed;
    DWORD error = GetLastError();
    // Only a sharing violation counts as inUse, which makes RemoveCreatedItems pause and try
    // again; a folder that still holds files gives another error and is refused.
    return error == ERROR_SHARING_VIOLATION ? FolderRemoval::inUse : FolderRemoval::refused;
}

void PauseMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }
