// File identity from GetFileInformationByHandle, on a handle of the file
// layer.
#include <windows.h>

#include "archive/file_identity.h"

bool GetPathIdentity(const char* path, FileIdentity* out) {
    FileHandle file = FileOpen(path, "rb");
    if (file == INVALID_FILE_HANDLE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool known = GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &information) != 0;
    FileClose(file);
    if (!known) return false;
    out->volume = information.dwVolumeSerialNumber;
    out->index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}
