// Bounded copies: the one place where texts are cut to a buffer's size.
#include "paths/bounded_text.h"

#include <cstdarg>
#include <cstring>

#include "paths/utf8_text.h"

char* CopyText(char* out, std::size_t capacity, const char* source) {
    return CopyTextN(out, capacity, source, static_cast<std::size_t>(-1));
}

std::size_t BoundedLength(const char* text, std::size_t limit) {
    const void* end = std::memchr(text, '\0', limit);
    return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : limit;
}

char* CopyTextN(char* out, std::size_t capacity, const char* source, std::size_t count) {
    if (out == nullptr || capacity == 0) return out;
    std::size_t n = 0;
    if (source != nullptr) {
        while (n + 1 < capacity && n < count && source[n] != '\0') ++n;
        if (n + 1 == capacity && n < count && source[n] != '\0') n = CharacterBoundary(source, n);
        std::memmove(out, source, n);
    }
    out[n] = '\0';
    return out;
}

char* AppendText(char* out, std::size_t capacity, const char* source) {
    if (out == nullptr || capacity == 0) return out;
    std::size_t used = BoundedLength(out, capacity - 1);
    CopyText(out + used, capacity - used, source);
    return out;
}

namespace {

// Where formatted text goes: characters past capacity - 1 are dropped, and
// Full() lets long paddings stop early.
struct BoundedOutput {
    char* out;
    std::size_t capacity;
    std::size_t used;

    bool Full() const { return used + 1 >= capacity; }
    void Put(char c) {
        if (!Full()) out[used++] = c;
    }
    void Repeat(char c, long count) {
        for (; count > 0 && !Full(); --count) Put(c);
    }
};

// One conversion as read from the format.
struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    char sign = 0;         // '+' or ' ' in front of a non-negative signed number
    long width = 0;
    long precision = -1;   // -1: none given
    bool isLong = false;
    char letter = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits as a count; a count beyond any buffer saturates instead of overflowing.
const char* ReadCount(const char* p, long* count) {
    constexpr long COUNT_LIMIT = 1L << 24;
    *count = 0;
    for (; IsDigit(*p); ++p) {
        if (*count < COUNT_LIMIT) *count = *count * 10 + (*p - '0');
    }
    return p;
}

// Reads the conversion behind a '%' at p. Gives the position behind its letter.
const char* ReadConversion(const char* p, Conversion* c) {
    for (;; ++p) {
        if (*p == '-') {
            c->leftAlign = true;
        } else if (*p == '0') {
            c->zeroPad = true;
        } else if (*p == '+') {
            c->sign = '+';
        } else if (*p == ' ') {
            if (c->sign != '+') c->sign = ' ';
        } else if (*p != '#') {  // '#' changes nothing for d, u and s
            break;
        }
    }
    p = ReadCount(p, &c->width);
    if (*p == '.') p = ReadCount(p + 1, &c->precision);
    if (*p == 'l') {
        c->isLong = true;
        ++p;
    }
    c->letter = *p;
    return *p ? p + 1 : p;
}

void PutString(BoundedOutput* output, const Conversion& c, const char* text) {
    if (text == nullptr) text = "(null)";
    std::size_t length = 0;
    // A precision bounds how far the text is read, not only how much is shown.
    while ((c.precision < 0 || length < static_cast<std::size_t>(c.precision)) && text[length]) ++length;
    long pad = c.width - static_cast<long>(length);
    if (!c.leftAlign) output->Repeat(' ', pad);
    for (std::size_t i = 0; i < length; ++i) output->Put(text[i]);
    if (c.leftAlign) output->Repeat(' ', pad);
}

// magnitude with sign in front (0 for none): precision gives the least number
// of digits, the width pads with spaces, or with zeros behind the sign when
// '0' is given without a precision or '-'.
void PutNumber(BoundedOutput* output, const Conversion& c, unsigned long magnitude, char sign) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (c.precision == 0 && count == 1 && digits[0] == '0') count = 0;
    long zeros = c.precision > count ? c.precision - count : 0;
    long length = count + zeros + (sign ? 1 : 0);
    long pad = c.width > length ? c.width - length : 0;
    if (c.zeroPad && !c.leftAlign && c.precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!c.leftAlign) output->Repeat(' ', pad);
    if (sign) output->Put(sign);
    output->Repeat('0', zeros);
    while (count > 0) output->Put(digits[--count]);
    if (c.leftAlign) output->Repeat(' ', pad);
}

}  // namespace

int FormatTextList(char* out, std::size_t capacity, const char* format, std::va_list arguments) {
    if (out == nullptr || capacity == 0) return 0;
    BoundedOutput output{out, capacity, 0};
    for (const char* p = format; *p && !output.Full();) {
        if (*p != '%') {
            output.Put(*p++);
            continue;
        }
        Conversion c;
        const char* after = ReadConversion(p + 1, &c);
        switch (c.letter) {
            case '%':
                output.Put('%');
                break;
            case 's':
                PutString(&output, c, va_arg(arguments, const char*));
                break;
            case 'd': {
                long value = c.isLong ? va_arg(arguments, long) : va_arg(arguments, int);
                // Negated in unsigned arithmetic, so the most negative value works too.
                unsigned long magnitude = static_cast<unsigned long>(value);
                if (value < 0) magnitude = 0 - magnitude;
                PutNumber(&output, c, magnitude, value < 0 ? '-' : c.sign);
                break;
            }
            case 'u':
                PutNumber(&output, c,
                          c.isLong ? va_arg(arguments, unsigned long) : va_arg(arguments, unsigned),
                          0);
                break;
            default:  // not a form the system uses: shown as it stands
                while (p < after) output.Put(*p++);
                continue;
        }
        p = after;
    }
    // A full buffer may have stopped inside a character.
    if (output.Full()) output.used = CharacterBoundary(out, output.used);
    out[output.used] = '\0';
    return static_cast<int>(output.used);
}

int FormatText(char* out, std::size_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = FormatTextList(out, capacity, format, arguments);
    va_end(arguments);
    return n;
}
