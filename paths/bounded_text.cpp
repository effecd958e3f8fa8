// Bounded copies: the one place where texts are cut to a buffer's size.
#include "paths/bounded_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

char* CopyText(char* out, std::size_t capacity, const char* source) {
    return CopyTextN(out, capacity, source, static_cast<std::size_t>(-1));
}

char* CopyTextN(char* out, std::size_t capacity, const char* source, std::size_t count) {
    if (out == nullptr || capacity == 0) return out;
    std::size_t n = 0;
    if (source != nullptr) {
        while (n + 1 < capacity && n < count && source[n] != '\0') ++n;
        std::memmove(out, source, n);
    }
    out[n] = '\0';
    return out;
}

char* AppendText(char* out, std::size_t capacity, const char* source) {
    if (out == nullptr || capacity == 0) return out;
    std::size_t used = strnlen(out, capacity - 1);
    CopyText(out + used, capacity - used, source);
    return out;
}

int FormatText(char* out, std::size_t capacity, const char* format, ...) {
    if (out == nullptr || capacity == 0) return 0;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, capacity, format, args);
    va_end(args);
    out[capacity - 1] = '\0';
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(n) < capacity ? n : static_cast<int>(capacity - 1);
}
