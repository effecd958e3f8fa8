// The platform's private-profile reader.
#include <windows.h>

#include "startup/profile_reader.h"

std::uint32_t ReadProfileString(const char* section, const char* key, char* out,
                                std::uint32_t capacity, const char* fileName) {
    return GetPrivateProfileStringA(section, key, "", out, capacity, fileName);
}
