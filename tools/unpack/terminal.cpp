// Reading an answer line; the echo switch is the platform's part.
#include "tools/unpack/terminal.h"

#include <cstdio>
#include <cstring>

bool ReadInputLine(char* out, std::size_t capacity, bool echo) {
    if (capacity == 0) return false;
    out[0] = '\0';
    const bool hidden = !echo && HideInputEcho();
    std::size_t used = 0;
    bool gotAny = false;
    bool ended = false;
    for (;;) {
        int c = std::fgetc(stdin);
        if (c == EOF) {
            ended = !gotAny;
            break;
        }
        gotAny = true;
        if (c == '\n') break;
        if (used + 1 < capacity) out[used++] = static_cast<char>(c);
    }
    out[used] = '\0';
    // Drop the carriage return of a console line end.
    if (used > 0 && out[used - 1] == '\r') out[--used] = '\0';
    if (hidden) {
        RestoreInputEcho();
        std::fputc('\n', stderr);  // the user's Enter was not echoed
    }
    return !ended;
}
