// Platform calls of the program launch on Win32.
#include <windows.h>
#include <shellapi.h>

#include "startup/launch_program.h"

std::intptr_t ShellOpen(void* owner, const char* file, const char* parameters, ProgramProcess* process) {
    if (process == nullptr) {
        HINSTANCE result = ShellExecuteA(static_cast<HWND>(owner), "open", file, parameters, nullptr,
                                         SW_SHOWNORMAL);
        return reinterpret_cast<std::intptr_t>(result);
    }
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    // No error box of the shell's own, as with ShellExecuteA: the outcome is
    // the stub's to report.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = static_cast<HWND>(owner);
    info.lpVerb = "open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    BOOL started = ShellExecuteExA(&info);
    *process = started ? reinterpret_cast<ProgramProcess>(info.hProcess) : NO_PROCESS;
    std::intptr_t result = reinterpret_cast<std::intptr_t>(info.hInstApp);
    // A failure without a result of its own still reads as a failure.
    if (!started && result > SHELL_OPEN_FAILED_MAX) result = SE_ERR_NOASSOC;
    if (started && result <= SHELL_OPEN_FAILED_MAX) result = SHELL_OPEN_FAILED_MAX + 1;
    return result;
}

bool WaitForProgram(ProgramProcess process, WhileWaiting whileWaiting, std::uint32_t* exitCode) {
    HANDLE handle = reinterpret_cast<HANDLE>(process);
    for (;;) {
        DWORD woken = whileWaiting != nullptr
                          ? MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT)
                          : WaitForSingleObject(handle, INFINITE);
        if (woken == WAIT_OBJECT_0) break;
        if (whileWaiting != nullptr && woken == WAIT_OBJECT_0 + 1) {
            whileWaiting();
            continue;
        }
        CloseHandle(handle);
        return false;
    }
    DWORD code = 0;
    BOOL known = GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    *exitCode = code;
    return known != 0;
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
