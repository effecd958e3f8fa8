// A program for the launch tests: writes its current folder and its command
// line, both in UTF-8, one a line, into started.txt beside itself. Written
// through a temporary name and moved, so a reader never sees half a report.
#include <windows.h>

#include <cwchar>

namespace {

void WriteUtf8(HANDLE file, const wchar_t* text) {
    char bytes[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    DWORD written = 0;
    if (n > 1) WriteFile(file, bytes, static_cast<DWORD>(n - 1), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    wchar_t report[4096];
    DWORD length = GetModuleFileNameW(nullptr, report, 4000);
    while (length > 0 && report[length - 1] != L'\\') --length;
    report[length] = L'\0';
    wchar_t temporary[4096];
    std::wcscpy(temporary, report);
    std::wcscat(temporary, L"started.tmp");
    std::wcscat(report, L"started.txt");
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    wchar_t folder[4096];
    GetCurrentDirectoryW(4096, folder);
    WriteUtf8(file, folder);
    WriteUtf8(file, GetCommandLineW());
    CloseHandle(file);
    return MoveFileExW(temporary, report, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
