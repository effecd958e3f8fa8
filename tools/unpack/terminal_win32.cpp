// Console queries and echo control through the console modes.
#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <io.h>

#include "paths/wide_text.h"
#include "tools/unpack/terminal.h"

namespace {

DWORD savedMode;

bool IsConsole(DWORD which) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

void WriteTerminalText(std::FILE* stream, const char* text) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    wchar_t* wide = GetConsoleMode(handle, &mode) ? NewWideText(text) : nullptr;
    if (wide == nullptr) {  // a file or a pipe takes the UTF-8 as it is
        std::fputs(text, stream);
        return;
    }
    std::fflush(stream);
    DWORD written = 0;
    WriteConsoleW(handle, wide, static_cast<DWORD>(std::wcslen(wide)), &written, nullptr);
    std::free(wide);
}

void ArgumentsInUtf8(int* argc, char*** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != *argc) return;
    // Kept for the life of the process, as the arguments are.
    char** utf8 = static_cast<char**>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(char*)));
    if (utf8 == nullptr) return;
    for (int i = 0; i < count; ++i) {
        std::size_t capacity = std::wcslen(wide[i]) * 3 + 1;
        utf8[i] = static_cast<char*>(std::malloc(capacity));
        if (utf8[i] == nullptr || !FromWide(wide[i], utf8[i], capacity)) return;
    }
    LocalFree(wide);
    *argv = utf8;
}

bool InputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool OutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool HideInputEcho() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &savedMode)) return false;
    return SetConsoleMode(input, savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

void RestoreInputEcho() { SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode); }
#endif
