// Code pages on posix: CP437 stands for the OEM page.
#include "archive/code_page.h"

void ConvertOemToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    Cp437ToUtf8(in, length, out, capacity);
}
