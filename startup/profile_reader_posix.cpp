// Without the platform's private-profile reader our own INI reader serves;
// the file is in the ANSI page, Windows-1252 here, and its value comes back
// in UTF-8 as on win32.
#include <cstdlib>
#include <cstring>

#include "archive/code_page.h"
#include "startup/profile_reader.h"

std::uint32_t ReadProfileString(const char* section, const char* key, char* out,
                                std::uint32_t capacity, const char* fileName) {
    if (capacity == 0) return 0;
    out[0] = '\0';
    char* ansi = static_cast<char*>(std::malloc(capacity));
    if (ansi == nullptr) return 0;
    std::uint32_t length = FindIniValueInFile(section, key, ansi, capacity, fileName);
    ConvertAnsiToUtf8(ansi, length, out, capacity);
    std::free(ansi);
    return static_cast<std::uint32_t>(std::strlen(out));
}
