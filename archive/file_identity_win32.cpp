// File identity from GetFileInformationByHandle, through the wide API.
#include <windows.h>

#include "archive/file_identity.h"
#include "paths/wide_text.h"

bool GetPathIdentity(const char* path, FileIdentity* out) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (!ToWidePath(path, wide, WIDE_PATH_CAPACITY)) return false;
    // Backup semantics let a folder be opened as well.
    HANDLE handle = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) return false;
    out->volume = information.dwVolumeSerialNumber;
    out->index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}
