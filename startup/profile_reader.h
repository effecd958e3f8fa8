// The reader of the language text's INI file. For a file in the ANSI page
// (a version-5 block) it is the platform's private-profile reader on win32
// and our own reader elsewhere, each giving the value in UTF-8; a UTF-8 file
// (version 6) is read by our own reader on both.
#pragma once
#include <cstddef>
#include <cstdint>

// The value of the first line of the section whose key matches (section and
// key compared without regard to case, white space around key and value
// dropped, one pair of quotes around the whole value removed), in UTF-8, cut
// between characters within capacity - 1 bytes. The empty text when section or key is missing.
// Gives the length of the value in out.
std::uint32_t ReadProfileString(const char* section, const char* key, char* out,
                                std::uint32_t capacity, const char* fileName);

// Our own reader on INI text held in memory; the posix binding uses it.
std::uint32_t FindIniValue(const char* text, std::size_t length, const char* section,
                           const char* key, char* out, std::uint32_t capacity);

// The same on a file read whole through the file layer (at most
// INI_FILE_MAX_SIZE bytes, which covers any language text).
constexpr std::uint32_t INI_FILE_MAX_SIZE = 1048576;
std::uint32_t FindIniValueInFile(const char* section, const char* key, char* out,
                                 std::uint32_t capacity, const char* fileName);
