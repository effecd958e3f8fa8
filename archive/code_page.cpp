// Portable parts of the code-page conversion: the in-place driver, CP437
// (the posix layer's OEM page), Windows-1252 both ways and the check of
// UTF-8 names.
#include "archive/code_page.h"

#include "paths/bounded_text.h"
#include "paths/utf8_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// IBM code page 437, bytes 0x80 to 0xFF, as Unicode code points (the bytes
// below 0x80 are ASCII).
constexpr std::uint16_t CP437_HIGH_HALF[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// Windows-1252, bytes 0x80 to 0x9F (the rest of the upper half is Latin-1).
// The five bytes the page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the C1 control of the same value, as the platform's own
// conversion has it both ways: every byte then decodes to a character and
// encodes back to itself, so no text is lost or changed on the way.
constexpr std::uint16_t WINDOWS_1252_C1_BLOCK[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr char REPLACEMENT = '_';

// Writes the UTF-8 form of code point cp at out[*used] if it fits whole.
bool PutUtf8(std::uint32_t cp, char* out, std::size_t capacity, std::size_t* used) {
    unsigned char bytes[UTF8_MAX_CHARACTER_BYTES];
    std::size_t n = EncodeUtf8(cp, bytes);
    if (*used + n + 1 > capacity) return false;
    std::memcpy(out + *used, bytes, n);
    *used += n;
    return true;
}

}  // namespace

bool ConvertOemToUtf8InPlace(char* text, std::size_t capacity) {
    if (text == nullptr || capacity == 0) return true;
    std::size_t length = BoundedLength(text, capacity - 1);
    char* scratch = static_cast<char*>(std::malloc(length + 1));
    if (scratch == nullptr) return false;
    std::memcpy(scratch, text, length);
    scratch[length] = '\0';
    ConvertOemToUtf8(scratch, length, text, capacity);
    std::free(scratch);
    return true;
}

void Cp437ToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    std::size_t used = 0;
    for (std::size_t i = 0; i < length && in[i] != '\0'; ++i) {
        unsigned char byte = static_cast<unsigned char>(in[i]);
        std::uint32_t cp = byte < 0x80 ? byte : CP437_HIGH_HALF[byte - 0x80];
        if (!PutUtf8(cp, out, capacity, &used)) break;
    }
    out[used] = '\0';
}

void Windows1252ToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    std::size_t used = 0;
    for (std::size_t i = 0; i < length && in[i] != '\0'; ++i) {
        unsigned char byte = static_cast<unsigned char>(in[i]);
        std::uint32_t cp = byte >= 0x80 && byte < 0xA0 ? WINDOWS_1252_C1_BLOCK[byte - 0x80] : byte;
        if (!PutUtf8(cp, out, capacity, &used)) break;
    }
    out[used] = '\0';
}

int Windows1252ByteFor(std::uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (std::uint32_t k = 0; k < 32; ++k)
        if (WINDOWS_1252_C1_BLOCK[k] == codePoint) return static_cast<int>(0x80 + k);
    return -1;
}

bool Utf8ToWindows1252(const char* in, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
    const std::size_t end = std::strlen(in);
    std::size_t used = 0;
    bool beyondAscii = false;
    for (std::size_t i = 0; i < end;) {
        std::uint32_t cp = 0;
        const std::size_t n = DecodeUtf8(bytes + i, end - i, &cp);
        const int byte = n == 0 ? -1 : Windows1252ByteFor(cp);
        if (byte < 0 || used + 1 >= capacity) {
            std::memset(out, 0, used);
            out[0] = '\0';
            return false;
        }
        beyondAscii |= cp >= 0x80;
        out[used++] = static_cast<char>(byte);
        i += n;
    }
    out[used] = '\0';
    if (!beyondAscii) out[0] = '\0';
    return beyondAscii;
}

void CopyValidUtf8(const char* in, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
    std::size_t end = 0;
    while (end < length && bytes[end] != 0) ++end;
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < end) {
        std::size_t n = DecodeUtf8(bytes + i, end - i, nullptr);
        if (n == 0) {
            if (used + 2 > capacity) break;
            out[used++] = REPLACEMENT;
            ++i;
            while (i < end && (bytes[i] & 0xC0) == 0x80) ++i;  // the rest of the bad sequence
            continue;
        }
        if (used + n + 1 > capacity) break;  // never cut a character
        std::memcpy(out + used, bytes + i, n);
        used += n;
        i += n;
    }
    out[used] = '\0';
}
