// Volume labels on win32. An empty floppy or card drive would otherwise
// raise the system's "insert a disk" dialog, so critical-error dialogs are
// switched off for the query and the previous mode is restored after it.
#include <windows.h>

#include "archive/volume_label.h"

bool QueryVolumeLabel(const char* rootPath, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    BOOL ok = GetVolumeInformationA(rootPath, out, static_cast<DWORD>(capacity), nullptr, nullptr,
                                    nullptr, nullptr, 0);
    SetErrorMode(previous);
    out[capacity - 1] = '\0';
    return ok != FALSE;
}
