// SetDefaultDllDirectories is missing before Windows 8 without its update,
// so both calls are looked up in kernel32 rather than imported.
#include <windows.h>

#include "startup/library_search.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

// The names this needs, in the order it needs them, in one text walked at
// run time: the stub's size is counted, and every address of a text in the
// code costs a relocation.
constexpr char NAMES[] = "kernel32.dll\0SetDefaultDllDirectories\0SetDllDirectoryA";

__attribute__((noinline)) const char* NextName(const char* name) {
    while (*name++ != '\0') {
    }
    return name;
}

}  // namespace

void RestrictLibrarySearch() {
    const char* name = NAMES;
    asm("" : "+r"(name));  // one address, kept, rather than one per use
    HMODULE kernel = GetModuleHandleA(name);
    if (kernel == nullptr) return;
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
    name = NextName(name);
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
    name = NextName(name);
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // An empty text removes the current folder; the executable's own folder
    // stays in the classic order, which is all an old system offers.
    auto setDirectory = reinterpret_cast<SetDllDirectoryFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
    if (setDirectory != nullptr) setDirectory(name + sizeof "SetDllDirectoryA" - 1);
}
