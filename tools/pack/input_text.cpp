// The builder's one reading of the text it is given; see input_text.h.
#include "tools/pack/input_text.h"

#include <cstring>

#include "archive/code_page.h"
#include "crypto/password_limits.h"

std::string AsUtf8(const std::string& text) {
    std::string checked(text.size() + 1, '\0');
    CopyValidUtf8(text.data(), text.size(), &checked[0], checked.size());
    if (std::strcmp(checked.c_str(), text.c_str()) == 0 && text.find('\0') == std::string::npos) return text;
    // Each Windows-1252 byte becomes at most three bytes of UTF-8.
    std::string converted(text.size() * 3 + 1, '\0');
    Windows1252ToUtf8(text.data(), text.size(), &converted[0], converted.size());
    converted.resize(std::strlen(converted.c_str()));
    return converted;
}

std::string PasswordBytes(const std::string& text, std::string* bytes) {
    if (text.empty()) return "the password is empty";
    *bytes = AsUtf8(text);
    if (bytes->size() > PASSWORD_MAX_BYTES)
        return "the password is " + std::to_string(bytes->size()) + " bytes long in UTF-8, more than the " +
               std::to_string(PASSWORD_MAX_BYTES) + " the stub's password prompt takes";
    return "";
}
