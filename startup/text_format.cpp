// Checked formatting of language texts: the text's conversions are compared
// with what the caller passes before the text is used as a format.
#include "startup/text_format.h"

#include <cstdarg>
#include <cstring>

#include "paths/bounded_text.h"

namespace {

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLengthModifier(char c) { return c == 'h' || c == 'l' || c == 'L' || c == 'j' || c == 'z' || c == 't'; }

// Reads the conversion that starts behind a '%' at p into token (modifier and
// letter). Gives the position behind it, or nullptr for a form never accepted.
const char* ReadConversion(const char* p, char* token, std::size_t capacity) {
    while (IsFlag(*p)) ++p;
    if (*p == '*') return nullptr;
    while (IsDigit(*p)) ++p;
    if (*p == '.') {
        ++p;
        if (*p == '*') return nullptr;
        while (IsDigit(*p)) ++p;
    }
    const char* begin = p;
    while (IsLengthModifier(*p)) ++p;
    if (*p == '\0') return nullptr;
    ++p;  // the conversion letter
    CopyTextN(token, capacity, begin, static_cast<std::size_t>(p - begin));
    return p;
}

}  // namespace

bool FormatConversionsMatch(const char* format, const char* conversions) {
    const char* expected = conversions;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        char token[8];
        const char* after = ReadConversion(p + 1, token, sizeof token);
        if (!after) return false;
        std::size_t length = std::strlen(token);
        if (std::strncmp(expected, token, length) != 0) return false;
        expected += length;
        if (*expected == '|') {
            ++expected;
        } else if (*expected != '\0') {
            return false;
        }
        p = after - 1;
    }
    return *expected == '\0';
}

char* FormatLanguageText(char* out, std::size_t capacity, const char* text,
                         const char* conversions, ...) {
    if (capacity == 0) return out;
    if (!FormatConversionsMatch(text, conversions)) return CopyText(out, capacity, text);
    va_list arguments;
    va_start(arguments, conversions);
    FormatTextList(out, capacity, text, arguments);
    va_end(arguments);
    return out;
}
