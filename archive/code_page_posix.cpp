// Code pages on posix: CP437 stands for the OEM page, Windows-1252 for the ANSI page.
#include "archive/code_page.h"

void ConvertOemToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    Cp437ToUtf8(in, length, out, capacity);
}

void ConvertAnsiToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    Windows1252ToUtf8(in, length, out, capacity);
}

bool ConvertUtf8ToAnsi(const char* in, char* out, std::size_t capacity) {
    return Utf8ToWindows1252(in, out, capacity);
}
