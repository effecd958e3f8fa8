// Language text checks: the same INI reader and the same loader the stub
// uses, so what passes here loads at start-up. The reader names the first
// missing key; the loader itself has the last word.
#include "tools/pack/language_check.h"

#include <cstdio>

#include "paths/host_path.h"
#include "startup/config_block.h"
#include "startup/language_texts.h"
#include "startup/profile_reader.h"
#include "startup/text_numbers.h"
#include "tools/pack/host_files.h"

namespace {

// Loads the text through a temporary file, as start-up does.
bool LoaderAccepts(const std::string& text) {
    std::string path = CreateUniqueHostFile(JoinHostPath(HostTempFolder(), "zelto-pack-"));
    if (path.empty()) return false;
    std::FILE* out = OpenHostFile(path, "wb");
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    written = out && std::fclose(out) == 0 && written;
    char engine[PATH_CAPACITY];
    ToEnginePath(path.c_str(), engine, sizeof engine);
    bool loaded = written && path.size() < sizeof engine && LoadTexts(engine, TextEncoding::UTF8);
    ReleaseTexts();
    RemoveHostFile(path);
    return loaded;
}

}  // namespace

std::string LanguageTextProblem(const std::string& text, std::string* warnings) {
    if (text.empty()) return "it is empty";
    if (text.size() > BLOCK_MAX_TEXT_LENGTH)
        return "it is " + std::to_string(text.size()) + " bytes long, more than " +
               std::to_string(BLOCK_MAX_TEXT_LENGTH);
    char value[TEXT_VALUE_CAPACITY];
    if (FindIniValue(text.data(), text.size(), TEXT_SECTION_DESCRIPTION, "0", value, sizeof value) == 0)
        return std::string("key 0 of section [") + TEXT_SECTION_DESCRIPTION + "] is missing or empty";
    for (int n = 0; n < LANGUAGE_TEXT_COUNT; ++n) {
        std::string key = std::to_string(n);
        if (FindIniValue(text.data(), text.size(), TEXT_SECTION_DATA, key.c_str(), value, sizeof value) == 0)
            return "key " + key + " of section [" + TEXT_SECTION_DATA + "] is missing or empty";
        char longer[TEXT_VALUE_CAPACITY + 1];
        if (FindIniValue(text.data(), text.size(), TEXT_SECTION_DATA, key.c_str(), longer, sizeof longer) >=
            TEXT_VALUE_CAPACITY)
            *warnings += "text " + key + " is longer than " + std::to_string(TEXT_VALUE_CAPACITY - 1) +
                         " characters; the stub cuts it\n";
        if (n == TEXT_WITH_FORMAT_CHECK) {
            RewriteEscapes(value);
            int count = CountStringFormats(value);
            if (count != TEXT_34_FORMAT_COUNT)
                return "text 34 must hold exactly four %s, it holds " + std::to_string(count);
        }
    }
    // A text the stub formats that does not hold the conversions it passes is
    // shown unformatted, which the publisher should know about.
    for (const FormattedText& formatted : FORMATTED_TEXTS) {
        std::string key = std::to_string(formatted.number);
        // A missing optional text is no mistake: the stub has its own.
        if (FindIniValue(text.data(), text.size(), TEXT_SECTION_DATA, key.c_str(), value, sizeof value) == 0 &&
            formatted.number >= LANGUAGE_TEXT_COUNT)
            continue;
        RewriteEscapes(value);
        if (!FormatConversionsMatch(value, formatted.conversions))
            *warnings += "text " + key + " does not hold the placeholders the stub fills in (" +
                         std::string(formatted.conversions) + ", in that order); it is shown as it stands\n";
    }
    if (!LoaderAccepts(text)) return "the stub's text loader rejects it";
    return "";
}
