// Without the platform's private-profile reader our own INI reader serves.
#include "startup/profile_reader.h"

std::uint32_t ReadProfileString(const char* section, const char* key, char* out,
                                std::uint32_t capacity, const char* fileName) {
    return FindIniValueInFile(section, key, out, capacity, fileName);
}
