// The wide command line and a console's wide output.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <io.h>

#include "paths/wide_text.h"
#include "tools/console/console_text.h"

namespace {

HANDLE StreamHandle(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

void WriteTerminalText(std::FILE* stream, const char* text) {
    HANDLE handle = StreamHandle(stream);
    DWORD mode;
    // GetConsoleMode fails on a handle that is no console, so the call serves as the test and mode
    // itself goes unused. A null from NewWideText also ends in the plain fputs.
    wchar_t* wide = GetConsoleMode(handle, &mode) ? NewWideText(text) : nullptr;
    if (wide == nullptr) {  // a file or a pipe takes the UTF-8 as it is
        std::fputs(text, stream);
        return;
    }
    // WriteConsoleW bypasses stdio, so text still in the stream's buffer must go out first to keep
    // its place.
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
        // A UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair 4 for its two units,
        // so "ab" gets 7 bytes with the terminator.
        std::size_t capacity = std::wcslen(wide[i]) * 3 + 1;
        utf8[i] = static_cast<char*>(std::malloc(capacity));
        if (utf8[i] == nullptr || !FromWide(wide[i], utf8[i], capacity)) return;
    }
    LocalFree(wide);
    *argv = utf8;
}

bool StreamIsTerminal(std::FILE* stream) {
    DWORD mode;
    return GetConsoleMode(StreamHandle(stream), &mode) != 0;
}

void ClearTerminalLine(std::FILE* stream) {
    // Buffered text would otherwise arrive after the cursor's row is read and the line blanked.
    std::fflush(stream);
    HANDLE handle = StreamHandle(stream);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(handle, &screen)) return;
    COORD start = {0, screen.dwCursorPosition.Y};
    DWORD written = 0;
    FillConsoleOutputCharacterW(handle, L' ', static_cast<DWORD>(screen.dwSize.X), start, &written);
    // Filling cells leaves the cursor where it was, so it is moved separately.
    SetConsoleCursorPosition(handle, start);
}
