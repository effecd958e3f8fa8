// Reading an answer line (the echo switch is the platform's part), and
// text made safe to print.
#include "tools/unpack/terminal.h"

#include <cstdio>
#include <cstring>

// Bytes go into out one at a time, and its final byte stays reserved for the terminator. With
// capacity 4, the line "abcdef" leaves "abc", and reading goes on to the line feed so that the
// next call starts on a fresh line.
bool ReadInputLine(char* out, std::size_t capacity, bool echo, const char* prompt) {
    if (capacity == 0) return false;
    out[0] = '\0';
    // Remembers whether echo really went off, so a failed switch is not undone later.
    const bool hidden = !echo && HideInputEcho();
    if (prompt != nullptr) {
        WriteTerminalText(stderr, prompt);
        std::fflush(stderr);
    }
    std::size_t used = 0;
    bool gotAny = false;
    bool ended = false;
    for (;;) {
        int c = std::fgetc(stdin);
        if (c == EOF) {
            // A last line without a line feed still counts as an answer; only an end of input
            // before the first byte gives false.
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

namespace {

constexpr unsigned char DELETE_CHARACTER = 0x7F;
constexpr unsigned char UTF8_C1_LEAD = 0xC2;
constexpr unsigned char UTF8_C1_FIRST = 0x80;
constexpr unsigned char UTF8_C1_LAST = 0x9F;

// Looking at c[1] stays inside the text: it happens only when *c is a carriage return, so at worst
// it reads the terminator.
bool IsKeptLayout(const unsigned char* c) {
    return *c == '\t' || *c == '\n' || (*c == '\r' && c[1] == '\n');
}

}  // namespace

void EscapeForTerminal(const char* text, char* out, std::size_t capacity, bool keepLineBreaks) {
    if (out == nullptr || capacity == 0) return;
    static const char HEX[] = "0123456789abcdef";
    std::size_t used = 0;
    // Writes one byte as four characters, 0x1B as \x1b, and needs a fifth place for the
    // terminator: an empty out of capacity 5 takes one escape, of capacity 4 none.
    auto put = [&](unsigned char c) {
        // An escape goes whole or not at all.
        if (used + 4 >= capacity) return false;
        out[used++] = '\\';
        out[used++] = 'x';
        out[used++] = HEX[c >> 4];
        out[used++] = HEX[c & 0xF];
        return true;
    };
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != '\0'; ++c) {
        bool control = *c < 0x20 || *c == DELETE_CHARACTER;
        if (control && keepLineBreaks && IsKeptLayout(c)) control = false;
        if (control) {
            if (!put(*c)) break;
        } else if (*c == UTF8_C1_LEAD && c[1] >= UTF8_C1_FIRST && c[1] <= UTF8_C1_LAST) {
            // Both bytes of the pair are escaped, C2 9B giving \xc2\x9b, while C2 A9 lies outside
            // the range and is copied as it is.
            if (!put(c[0]) || !put(c[1])) break;
            ++c;
        } else {
            if (used + 1 >= capacity) break;
            out[used++] = static_cast<char>(*c);
        }
    }
    out[used] = '\0';
}
