// The engine's 8-bit text is UTF-8 on every platform. These helpers step
// through it by character, cut it only between characters, and convert it
// to and from the UTF-16 that the win32 layer hands to the wide API (the one
// pair of conversions every platform call goes through).
#pragma once
#include <cstddef>
#include <cstdint>

// The most UTF-8 bytes one character takes (RFC 3629 section 3).
constexpr std::size_t UTF8_MAX_CHARACTER_BYTES = 4;

// Encodes code point cp (at most U+10FFFF) into bytes; gives the byte count.
std::size_t EncodeUtf8(std::uint32_t cp, unsigned char bytes[UTF8_MAX_CHARACTER_BYTES]);
// Length of the well-formed UTF-8 sequence at in[0..left), or 0 for a bad
// lead or continuation byte, an overlong form, a surrogate or a value above
// U+10FFFF. The code point through *cp when it is not null.
std::size_t DecodeUtf8(const unsigned char* in, std::size_t left, std::uint32_t* cp);

// The next character's position; at the terminator it stays there. A byte
// that starts no well-formed sequence counts as one character.
const char* NextCharacter(const char* position);
// The start of the character before position; at start it stays at start.
const char* PreviousCharacter(const char* start, const char* position);
// The byte length of the first characters characters of text (all of it
// when it holds fewer).
std::size_t CharactersLength(const char* text, std::size_t characters);
// The largest length <= length that does not end inside a character of text.
std::size_t CharacterBoundary(const char* text, std::size_t length);

// Upper-cases text in place, one whole character at a time; a character whose
// upper case would take more bytes stays as it is, so the text never grows.
// The case mapping is the platform's (UpperCaseCharacter).
void UpperCaseUtf8(char* text);
// The platform's upper case of one character (path_platform_*.cpp).
std::uint32_t UpperCaseCharacter(std::uint32_t cp);

// UTF-8 to UTF-16, terminated, at most capacity - 1 units, never ending
// inside a character; a malformed sequence becomes '_'. False when the text
// did not fit whole.
bool Utf8ToUtf16(const char* in, char16_t* out, std::size_t capacity);
// UTF-16 (units of it, or up to its terminator when units is SIZE_MAX) to
// UTF-8, terminated, at most capacity - 1 bytes, never ending inside a
// character; a lone surrogate becomes '_'. False when it did not fit whole.
constexpr std::size_t UTF16_TERMINATED = static_cast<std::size_t>(-1);
bool Utf16ToUtf8(const char16_t* in, std::size_t units, char* out, std::size_t capacity);
