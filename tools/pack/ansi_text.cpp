// UTF-8 to Windows-1252, through the engine's one table of the page
// (archive/code_page.cpp), so that what the builder writes the stub reads
// back as the same characters.
#include "tools/pack/ansi_text.h"

#include <cstdint>

#include "archive/code_page.h"
#include "paths/utf8_text.h"

namespace {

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
        int byte = Windows1252ByteFor(codePoint);
        if (byte < 0) {
            *problem = text.substr(start, i - start);
            return false;
        }
        converted.push_back(static_cast<char>(byte));
    }
    *out = converted;
    return true;
}
