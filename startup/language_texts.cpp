// Loading of the numbered texts. Each text gets its own allocation of exactly
// its length, because the table lives until the process ends and most texts
// are short.
#include "startup/language_texts.h"

#include <cstdlib>
#include <cstring>

#include "archive/code_page.h"
#include "paths/bounded_text.h"
#include "paths/utf8_text.h"
#include "startup/profile_reader.h"

namespace {

char* g_texts[TEXT_SLOT_COUNT];

// Key "0" of "description" names the language; only its presence counts.
constexpr char DESCRIPTION_KEY[] = "0";
// A key is a text number in decimal.
constexpr std::size_t KEY_CAPACITY = 12;

// One value in UTF-8, at most TEXT_CHARACTERS characters. A UTF-8 file goes
// through our own reader: the platform's would take it for the ANSI page.
std::uint32_t ReadText(const char* section, const char* key, char* out, const char* fileName,
                       TextEncoding encoding) {
    if (encoding == TextEncoding::ANSI_PAGE) {
        ReadProfileString(section, key, out, TEXT_VALUE_CAPACITY, fileName);
    } else {
        char raw[TEXT_VALUE_CAPACITY];
        std::size_t length = FindIniValueInFile(section, key, raw, sizeof raw, fileName);
        if (length == sizeof raw - 1) length = CharacterBoundary(raw, length);  // cut: never half a character
        CopyValidUtf8(raw, length, out, TEXT_VALUE_CAPACITY);
    }
    out[CharactersLength(out, TEXT_CHARACTERS)] = '\0';
    return static_cast<std::uint32_t>(std::strlen(out));
}

}  // namespace

void RewriteEscapes(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (in[0] == '\\' && in[1] == 'n') {
            *out++ = '\r';
            *out++ = '\n';
            ++in;
        } else if (in[0] == '\\' && in[1] == 't') {
            *out++ = '\t';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

int CountStringFormats(const char* text) {
    int count = 0;
    for (const char* p = text; *p; ++p)
        if (p[0] == '%' && p[1] == 's') ++count;
    return count;
}

bool LoadTexts(const char* fileName, TextEncoding encoding) {
    char value[TEXT_VALUE_CAPACITY];
    if (ReadText(TEXT_SECTION_DESCRIPTION, DESCRIPTION_KEY, value, fileName, encoding) == 0) return false;
    for (int n = 0; n < TEXT_SLOT_COUNT; ++n) {
        char key[KEY_CAPACITY];
        FormatText(key, sizeof key, "%d", n);
        value[0] = '\0';
        ReadText(TEXT_SECTION_DATA, key, value, fileName, encoding);
        std::size_t length = std::strlen(value);
        char* copy = nullptr;
        if (length != 0) {
            copy = static_cast<char*>(std::malloc(length + 1));
            if (!copy) return false;
            std::memcpy(copy, value, length + 1);
            RewriteEscapes(copy);
        } else if (n < LANGUAGE_TEXT_COUNT) {
            return false;
        }
        std::free(g_texts[n]);  // a second load (tests) replaces the first
        g_texts[n] = copy;
    }
    return CountStringFormats(g_texts[TEXT_WITH_FORMAT_CHECK]) == TEXT_34_FORMAT_COUNT;
}

const char* Text(int number) { return TextOr(number, ""); }

const char* TextOr(int number, const char* builtIn) {
    if (number < 0 || number >= TEXT_SLOT_COUNT || !g_texts[number]) return builtIn;
    return g_texts[number];
}

void ReleaseTexts() {
    for (char*& text : g_texts) {
        std::free(text);
        text = nullptr;
    }
}
