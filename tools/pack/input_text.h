// Text given to the builder (options, files, the password): meant as UTF-8,
// and read as Windows-1252 when it is not valid UTF-8, as the builder's
// texts were before they were UTF-8.
#pragma once
#include <string>

// text itself when it is valid UTF-8 without a NUL, else its bytes read as
// Windows-1252, in UTF-8.
std::string AsUtf8(const std::string& text);

// The bytes zelto-pack encrypts with for a password (crypto/password_limits.h):
// AsUtf8 of its text, into *bytes. Gives the empty text, or the problem as
// one sentence (an empty password, one longer than PASSWORD_MAX_BYTES).
std::string PasswordBytes(const std::string& text, std::string* bytes);
