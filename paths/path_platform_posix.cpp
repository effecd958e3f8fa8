// The path utilities' platform calls on posix. The host page is taken as a
// single-byte page for stepping (UTF-8 never puts '\' or '.' inside a
// multi-byte character), upper-casing follows Windows-1252, and there are no
// removable drives.
#include <cerrno>
#include <sys/stat.h>

#include "archive/file_access_platform.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "paths/path_platform.h"

namespace {

// GetDriveTypeA's answer for a fixed disk.
constexpr std::uint32_t DRIVE_TYPE_FIXED = 3;

// Windows-1252 upper case: ASCII a-z, the Latin-1 letters 0xE0-0xFE except
// the division sign 0xF7, and the four letters of the 0x80-0x9F block
// (s caron, oe, z caron, y diaeresis).
unsigned char UpperOf(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - ('a' - 'A'));
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

}  // namespace

const char HOST_SEPARATOR = '/';

const char* PlatformCharNext(const char* position) { return *position != '\0' ? position + 1 : position; }

const char* PlatformCharPrev(const char* start, const char* position) {
    return position > start ? position - 1 : start;
}

void PlatformUpperCase(char* text) {
    for (unsigned char* c = reinterpret_cast<unsigned char*>(text); *c != '\0'; ++c) *c = UpperOf(*c);
}

bool PlatformCreateDirectory(const char* path) {
    char host[PATH_CAPACITY];
    return ToWholeHostPath(path, host, sizeof host) && mkdir(host, 0777) == 0;
}

std::uint32_t PlatformGetFileAttributes(const char* path) {
    char host[PATH_CAPACITY];
    struct stat status;
    if (!ToWholeHostPath(path, host, sizeof host) || stat(host, &status) != 0) return PLATFORM_NO_ATTRIBUTES;
    return AttributesFromPermissions(S_ISDIR(status.st_mode), (status.st_mode & S_IWUSR) != 0);
}

std::uint32_t PlatformGetDriveType(const char*) { return DRIVE_TYPE_FIXED; }
