// UTF-8 to Windows-1252. Code points U+0000 to U+00FF map to the same byte,
// except U+0080 to U+009F, whose bytes Windows-1252 gives to the characters
// in the table below (the code page's published mapping).
#include "tools/pack/ansi_text.h"

#include <cstdint>

#include "paths/utf8_text.h"

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; 0 marks the five unassigned bytes.
constexpr std::uint16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at text[i] and steps over it; false for an invalid one.
bool DecodeUtf8(const std::string& text, std::size_t& i, std::uint32_t* codePoint) {
    std::size_t n = ::DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i, codePoint);
    i += n;
    return n != 0;
}

bool IsUtf8(const std::string& text) {
    std::uint32_t ignored;
    for (std::size_t i = 0; i < text.size();)
        if (!DecodeUtf8(text, i, &ignored)) return false;
    return true;
}

int ByteFor(std::uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (int k = 0; k < 32; ++k)
        if (WINDOWS_1252_HIGH[k] != 0 && WINDOWS_1252_HIGH[k] == codePoint) return 0x80 + k;
    return -1;
}

}  // namespace

bool ToWindows1252(const std::string& text, std::string* out, std::string* problem) {
    if (!IsUtf8(text)) {
        *out = text;
        return true;
    }
    std::string converted;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        std::uint32_t codePoint = 0;
        DecodeUtf8(text, i, &codePoint);
        int byte = ByteFor(codePoint);
        if (byte < 0) {
            *problem = text.substr(start, i - start);
            return false;
        }
        converted.push_back(static_cast<char>(byte));
    }
    *out = converted;
    return true;
}
