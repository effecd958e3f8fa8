// SetDefaultDllDirectories is missing before Windows 8 without its update,
// so both calls are looked up in kernel32 rather than imported.
#include <windows.h>

#include "startup/library_search.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// Loaded by a system library through its delay-load helper, which under
// wine searches the executable's folder whatever the default directories
// say (the theme library loads the drawing library so). Loading it now
// from the system folder makes every later request find the loaded copy.
constexpr char ON_DEMAND_LIBRARY[] = "msimg32.dll";

}  // namespace

void RestrictLibrarySearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return;
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        LoadLibraryExA(ON_DEMAND_LIBRARY, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return;
    }
    // An empty text removes the current folder; the executable's own folder
    // stays in the classic order, which is all an old system offers.
    auto setDirectory = reinterpret_cast<SetDllDirectoryFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDllDirectoryA")));
    if (setDirectory != nullptr) setDirectory("");
}
