// The platform's path resolution on win32, through the wide API.
#include <windows.h>

#include <cstring>

#include "paths/full_path.h"
#include "paths/wide_text.h"

// Widens path, lets GetFullPathNameW resolve it and converts the result back, leaving out empty on
// failure.
std::size_t PlatformFullPath(const char* path, char* out, std::size_t capacity) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    wchar_t full[WIDE_PATH_CAPACITY];
    if (capacity > 0) out[0] = '\0';
    if (!ToWide(path, wide, WIDE_PATH_CAPACITY)) return 0;
    DWORD units = GetFullPathNameW(wide, WIDE_PATH_CAPACITY, full, nullptr);
    // When full is too small, the call returns the size it needs, so a large value means failure.
    if (units == 0 || units >= WIDE_PATH_CAPACITY || !FromWide(full, out, capacity)) {
        if (capacity > 0) out[0] = '\0';
        return 0;
    }
    return std::strlen(out);
}
