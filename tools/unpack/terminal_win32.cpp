// Console queries and echo control through the console modes.
#ifdef _WIN32
#include <windows.h>

#include <cstring>

#include "tools/unpack/terminal.h"

namespace {

DWORD savedMode;

// The mode itself is not used: the query fails for a handle redirected to a file or pipe, and that
// tells the two apart.
bool IsConsole(DWORD which) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool InputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool OutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool HideInputEcho() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &savedMode)) return false;
    // Clears the echo bit alone, so line editing and the other input modes stay as they were.
    return SetConsoleMode(input, savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

void RestoreInputEcho() { SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode); }
#endif
