// UTF-8 to Windows-1252. Code points U+0000 to U+00FF map to the same byte,
// except U+0080 to U+009F, whose bytes Windows-1252 gives to the characters
// in the table below (the code page's published mapping).
#include "tools/pack/ansi_text.h"

#include <cstdint>

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; 0 marks the five unassigned bytes.
constexpr std::uint16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at text[i]; false for an invalid one.
bool DecodeUtf8(const std::string& text, std::size_t& i, std::uint32_t* codePoint) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra;
    std::uint32_t value;
    if (lead < 0x80) {
        *codePoint = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return false;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) return false;  // sequence cut off
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3F);
    }
    static const std::uint32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
    *codePoint = value;
    return true;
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
