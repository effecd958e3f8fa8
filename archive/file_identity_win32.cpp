// File identity from GetFileInformationByHandle.
#include <windows.h>

#include "archive/file_identity.h"

namespace {

bool IdentityOf(HANDLE handle, FileIdentity* out) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    out->volume = information.dwVolumeSerialNumber;
    out->index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

}  // namespace

bool GetFileIdentity(FileHandle file, FileIdentity* out) {
    if (file == INVALID_FILE_HANDLE) return false;
    return IdentityOf(reinterpret_cast<HANDLE>(file), out);
}

bool GetPathIdentity(const char* path, FileIdentity* out) {
    // Backup semantics let a folder be opened as well.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = IdentityOf(handle, out);
    CloseHandle(handle);
    return known;
}
