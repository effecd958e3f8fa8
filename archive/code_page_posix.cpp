// Code pages on posix: CP437 stands for the OEM page, and the host page is
// UTF-8, so UTF-8 names only need checking.
#include "archive/code_page.h"

void ConvertOemToAnsi(const char* in, std::size_t length, char* out, std::size_t capacity) {
    Cp437ToUtf8(in, length, out, capacity);
}

void ConvertUtf8ToAnsi(const char* in, std::size_t length, char* out, std::size_t capacity) {
    CopyValidUtf8(in, length, out, capacity);
}
