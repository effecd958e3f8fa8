// A library planted beside a packed executable under the name of a system
// library. Loading it runs DllMain, which leaves "<its own path>.loaded";
// the tests look for that file. It exports nothing: a caller that finds it
// gets no functions, which is all a test of the search order needs. It is
// its own entry and imports kernel32 alone (planted_libraries.py builds it).
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    lstrcatA(path, ".loaded");
    HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    return TRUE;
}
