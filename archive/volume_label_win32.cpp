// Volume labels on win32. An empty floppy or card drive would otherwise
// raise the system's "insert a disk" dialog, so critical-error dialogs are
// switched off for the query and the previous mode is restored after it.
#include <windows.h>

#include "archive/volume_label.h"
#include "paths/wide_text.h"

bool QueryVolumeLabel(const char* rootPath, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    wchar_t root[WIDE_PATH_CAPACITY];
    if (!ToWide(rootPath, root, WIDE_PATH_CAPACITY)) return false;
    wchar_t label[MAX_PATH + 1] = {};
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    BOOL ok = GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0);
    SetErrorMode(previous);
    if (ok) FromWide(label, out, capacity);
    return ok != FALSE;
}
