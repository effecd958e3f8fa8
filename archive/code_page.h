// Conversion of archive text (entry names, the archive comment) to UTF-8,
// the engine's text on every platform. Names without the UTF-8 flag are in
// the OEM page: the machine's own on win32, CP437 (its usual value) on posix.
// Every conversion writes at most capacity - 1 bytes, never half a character,
// and terminates the result.
#pragma once
#include <cstddef>
#include <cstdint>

// The most UTF-8 bytes one OEM byte can become: a character of a single-byte
// page takes up to three, and a double-byte character's two bytes never more
// than that.
constexpr std::size_t UTF8_BYTES_PER_OEM_BYTE = 3;

// Platform layer (code_page_win32.cpp, code_page_posix.cpp). in holds length
// bytes (a NUL ends it early); out must not overlap in.
void ConvertOemToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity);

// Text of a version-5 configuration block, in the machine's ANSI page
// (Windows-1252 on posix, its usual value), to UTF-8.
void ConvertAnsiToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity);

// The ANSI page's bytes of a UTF-8 text (Windows-1252 on posix), for a
// password that older tools encrypted with those bytes. False, out emptied,
// when the text is plain ASCII (no other form), is not UTF-8, holds a
// character the page lacks or does not fit.
bool ConvertUtf8ToAnsi(const char* in, char* out, std::size_t capacity);

// OEM to UTF-8 in place: text is NUL-terminated inside a buffer of capacity
// bytes. False (text untouched) when no scratch memory is available.
bool ConvertOemToUtf8InPlace(char* text, std::size_t capacity);

// Portable helpers.
// CP437 and Windows-1252 to UTF-8; a character that does not fit whole is left out.
void Windows1252ToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity);
void Cp437ToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity);
// The Windows-1252 byte of a code point, the inverse of Windows1252ToUtf8;
// -1 for a code point the page does not hold.
int Windows1252ByteFor(std::uint32_t codePoint);
// UTF-8 to Windows-1252, with the same outcomes as ConvertUtf8ToAnsi.
bool Utf8ToWindows1252(const char* in, char* out, std::size_t capacity);
// Copies well-formed UTF-8; each malformed sequence (bad lead or
// continuation byte, overlong form, surrogate, above U+10FFFF) becomes '_'.
void CopyValidUtf8(const char* in, std::size_t length, char* out, std::size_t capacity);
