// Conversion of archive text (entry names, the archive comment) to the 8-bit
// page the rest of the program works in. On win32 that is the machine's OEM
// page to its ANSI page, and UTF-8 names to the ANSI page; on posix CP437
// stands for the OEM page and UTF-8 is the host page. Every conversion writes
// at most capacity - 1 bytes and terminates the result.
#pragma once
#include <cstddef>

// The most bytes one OEM byte can become (CP437 to UTF-8 on posix; one on win32).
constexpr std::size_t ANSI_BYTES_PER_OEM_BYTE = 3;

// Platform layer (code_page_win32.cpp, code_page_posix.cpp). in holds length
// bytes (a NUL ends it early); out must not overlap in.
void ConvertOemToAnsi(const char* in, std::size_t length, char* out, std::size_t capacity);
// Characters the ANSI page cannot hold, and malformed UTF-8, become '_'.
void ConvertUtf8ToAnsi(const char* in, std::size_t length, char* out, std::size_t capacity);

// OEM to ANSI in place: text is NUL-terminated inside a buffer of capacity
// bytes. False (text untouched) when no scratch memory is available.
bool ConvertOemToAnsiInPlace(char* text, std::size_t capacity);

// Portable helpers the posix layer stands on.
// CP437 to UTF-8; a character that does not fit whole is left out.
void Cp437ToUtf8(const char* in, std::size_t length, char* out, std::size_t capacity);
// Copies well-formed UTF-8; each malformed sequence (bad lead or
// continuation byte, overlong form, surrogate, above U+10FFFF) becomes '_'.
void CopyValidUtf8(const char* in, std::size_t length, char* out, std::size_t capacity);
