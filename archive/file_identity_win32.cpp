// File identity from GetFileInformationByHandle. The open asks only for
// the attributes, which no sharing mode refuses, and backup semantics let
// it open folders too.
#include <windows.h>

#include "archive/file_identity.h"
#include "paths/wide_text.h"

bool GetPathIdentity(const char* path, FileIdentity* out) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (!ToWidePath(path, wide, WIDE_PATH_CAPACITY)) return false;
    HANDLE file = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return false;
    out->volume = information.dwVolumeSerialNumber;
    out->index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    out->links = information.nNumberOfLinks;
    return true;
}
