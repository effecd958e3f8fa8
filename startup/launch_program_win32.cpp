// Platform calls of the program launch on Win32, through the wide API.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "paths/wide_text.h"
#include "startup/launch_program.h"

// Only ShellExecuteExW can hand back a process handle, so the plain call serves a caller that
// passes no process. A handle stored in *process belongs to the caller until WaitForProgram closes
// it.
std::intptr_t ShellOpen(void* owner, const char* file, const char* parameters, ProgramProcess* process) {
    if (process != nullptr) *process = NO_PROCESS;
    wchar_t wideFile[WIDE_PATH_CAPACITY];
    wchar_t wideParameters[WIDE_PATH_CAPACITY];
    // ShellExecute's own failure code for a file it cannot find.
    if (!ToWidePath(file, wideFile, WIDE_PATH_CAPACITY)) return SE_ERR_FNF;
    // Parameters that cannot be converted stop the start, so the program never runs with a damaged
    // command line.
    if (parameters != nullptr && !ToWide(parameters, wideParameters, WIDE_PATH_CAPACITY)) return SE_ERR_FNF;
    const wchar_t* shownParameters = parameters != nullptr ? wideParameters : nullptr;
    if (process == nullptr) {
        HINSTANCE result = ShellExecuteW(static_cast<HWND>(owner), L"open", wideFile, shownParameters, nullptr,
                                         SW_SHOWNORMAL);
        return reinterpret_cast<std::intptr_t>(result);
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // No error box of the shell's own, as with ShellExecuteW: the outcome is
    // the stub's to report.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = static_cast<HWND>(owner);
    info.lpVerb = L"open";
    info.lpFile = wideFile;
    info.lpParameters = shownParameters;
    info.nShow = SW_SHOWNORMAL;
    BOOL started = ShellExecuteExW(&info);
    *process = started ? reinterpret_cast<ProgramProcess>(info.hProcess) : NO_PROCESS;
    std::intptr_t result = reinterpret_cast<std::intptr_t>(info.hInstApp);
    // A failure without a result of its own still reads as a failure.
    if (!started && result > SHELL_OPEN_FAILED_MAX) result = SE_ERR_NOASSOC;
    // LaunchProgram takes 32 or less as a failure and would then never wait for the process or
    // release its handle, so a successful start is lifted to 33.
    if (started && result <= SHELL_OPEN_FAILED_MAX) result = SHELL_OPEN_FAILED_MAX + 1;
    return result;
}

// The handle is closed on every way out, success or failure, so the caller must not use process
// again.
bool WaitForProgram(ProgramProcess process, WhileWaiting whileWaiting, std::uint32_t* exitCode) {
    HANDLE handle = reinterpret_cast<HANDLE>(process);
    for (;;) {
        DWORD woken = whileWaiting != nullptr
                          ? MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT)
                          : WaitForSingleObject(handle, INFINITE);
        if (woken == WAIT_OBJECT_0) break;
        // With one handle in the list, WAIT_OBJECT_0 means the program ended and WAIT_OBJECT_0 + 1
        // means messages arrived. whileWaiting should empty the queue, since messages already
        // looked at but left there do not wake the next wait.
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
    if (capacity > 0) out[0] = '\0';
    wchar_t wide[WIDE_PATH_CAPACITY];
    DWORD units = GetCurrentDirectoryW(WIDE_PATH_CAPACITY, wide);
    // When the buffer is too small, GetCurrentDirectoryW gives the size it needs and not a length,
    // so a value at or above the capacity means no usable path. LaunchProgram then skips going
    // back to the previous folder.
    if (units == 0 || units >= WIDE_PATH_CAPACITY || !FromWide(wide, out, capacity)) {
        if (capacity > 0) out[0] = '\0';
        return 0;
    }
    return static_cast<std::uint32_t>(std::strlen(out));
}

bool SetCurrentFolder(const char* folder) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    return ToWidePath(folder, wide, WIDE_PATH_CAPACITY) && SetCurrentDirectoryW(wide) != 0;
}
