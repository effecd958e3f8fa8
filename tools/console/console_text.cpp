// Formatting for the terminal; the writing is the platform's part.
#include "tools/console/console_text.h"

#include <cstdarg>
#include <vector>

int PrintTo(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    // This pass only measures and uses up arguments, so the second needs the copy. For "%d" with
    // 42 it gives 2, and the buffer takes 3 bytes to fit the terminator.
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return length;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    WriteTerminalText(stream, text.data());
    return length;
}
