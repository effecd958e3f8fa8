// Platform calls of the program launch on Win32.
#include <windows.h>
#include <shellapi.h>

#include "startup/launch_program.h"

std::intptr_t ShellOpen(void* owner, const char* file, const char* parameters) {
    HINSTANCE result = ShellExecuteA(static_cast<HWND>(owner), "open", file, parameters, nullptr,
                                     SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result);
}

void* DesktopWindowHandle() { return GetDesktopWindow(); }

std::uint32_t GetCurrentFolder(char* out, std::size_t capacity) {
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(capacity), out);
    if (length == 0 || length >= capacity) {
        if (capacity > 0) out[0] = '\0';
        return 0;
    }
    return length;
}

bool SetCurrentFolder(const char* folder) { return SetCurrentDirectoryA(folder) != 0; }
