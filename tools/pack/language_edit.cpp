/*
 * Checks a caption and writes one value into the "data" section of a language text, copying the
 * other lines through. The text is read line by line with the current section remembered, so a key
 * of the same number in another section is not touched. TitleProblem works on its own:
 * ReplaceLanguageText does not call it, so a caller that wants the check makes it first.
 */
#include "tools/pack/language_edit.h"

#include <cctype>
#include <vector>

namespace {

constexpr std::size_t TITLE_CAP = 255;

std::string Trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string TitleProblem(const std::string& title) {
    if (title.size() > TITLE_CAP)
        return "--title is " + std::to_string(title.size()) + " bytes long, more than its limit of 255";
    for (std::size_t i = 0; i < title.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        if (c < 0x20) return "--title holds a control character";
        // The end is tested first, so "100%" is refused without looking past the text; "%%" is
        // refused too.
        if (c == '%' && (i + 1 >= title.size() || title[i + 1] != 's'))
            return "--title may hold '%' only as %s (the executable's file name)";
    }
    return "";
}

std::string ReplaceLanguageText(const std::string& text, int number, const std::string& value) {
    const std::string key = std::to_string(number);
    std::string out;
    std::string section;
    bool replaced = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        start = end == std::string::npos ? text.size() : end + 1;
        std::string bare = Trimmed(line.substr(0, line.find('\n')));
        if (!bare.empty() && bare.front() == '[' && bare.back() == ']') {
            // The section ends without the key, so the key goes in as its last line, in front of
            // the next header.
            if (section == "data" && !replaced) {
                out += key + "=\"" + value + "\"\n";
                replaced = true;
            }
            section = Lower(Trimmed(bare.substr(1, bare.size() - 2)));
        } else if (section == "data" && !replaced) {
            std::size_t equals = bare.find('=');
            if (equals != std::string::npos && Trimmed(bare.substr(0, equals)) == key) {
                // The first line of a key is the one read; the new value takes its place.
                out += key + "=\"" + value + "\"" + (line.back() == '\n' ? "\n" : "");
                replaced = true;
                continue;
            }
        }
        out += line;
    }
    // Still open here: either "data" is the last section and lacks the key, or the text has no
    // such section, and then the header is added as well.
    if (!replaced) {
        if (section != "data") out += (out.empty() || out.back() == '\n' ? "" : "\n") + std::string("[data]\n");
        else if (!out.empty() && out.back() != '\n') out += "\n";
        out += key + "=\"" + value + "\"\n";
    }
    return out;
}
