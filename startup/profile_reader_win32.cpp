// The platform's private-profile reader, through the wide API: the file's
// text is read in the ANSI page and comes back in UTF-8.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "paths/wide_text.h"
#include "startup/profile_reader.h"

std::uint32_t ReadProfileString(const char* section, const char* key, char* out,
                                std::uint32_t capacity, const char* fileName) {
    if (capacity == 0) return 0;
    out[0] = '\0';
    wchar_t wideSection[WIDE_PATH_CAPACITY];
    wchar_t wideKey[WIDE_PATH_CAPACITY];
    wchar_t wideFile[WIDE_PATH_CAPACITY];
    if (!ToWide(section, wideSection, WIDE_PATH_CAPACITY) || !ToWide(key, wideKey, WIDE_PATH_CAPACITY) ||
        !ToWidePath(fileName, wideFile, WIDE_PATH_CAPACITY))
        return 0;
    // A unit never gives fewer than one UTF-8 byte, so capacity units are enough.
    wchar_t* value = static_cast<wchar_t*>(std::malloc(capacity * sizeof(wchar_t)));
    if (value == nullptr) return 0;
    GetPrivateProfileStringW(wideSection, wideKey, L"", value, capacity, wideFile);
    FromWide(value, out, capacity);
    std::free(value);
    return static_cast<std::uint32_t>(std::strlen(out));
}
