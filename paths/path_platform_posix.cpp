// The path utilities' platform calls on posix. Upper-casing covers the
// scripts whose letters have a case one-to-one within the basic plane
// (Latin-1, Latin Extended-A, Greek, Cyrillic), and there are no removable
// drives.
#include <cerrno>
#include <sys/stat.h>

#include "archive/file_access_platform.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "paths/path_platform.h"
#include "paths/utf8_text.h"

namespace {

// GetDriveTypeA's answer for a fixed disk.
constexpr std::uint32_t DRIVE_TYPE_FIXED = 3;

struct CaseRange {
    std::uint32_t first, last;  // lower-case letters
    std::int32_t shift;         // added to give the upper case
    bool everyOther;            // only every second code point, from first, is lower case
};

constexpr CaseRange CASE_RANGES[] = {
    {0x0061, 0x007A, -0x20, false},  // a-z
    {0x00E0, 0x00FE, -0x20, false},  // Latin-1 letters (the division sign is skipped below)
    {0x0101, 0x0137, -1, true},      // Latin Extended-A pairs
    {0x013A, 0x0148, -1, true},
    {0x014B, 0x0177, -1, true},
    {0x017A, 0x017E, -1, true},
    {0x03B1, 0x03C1, -0x20, false},  // Greek alpha to rho
    {0x03C3, 0x03CB, -0x20, false},  // sigma to upsilon with dialytika
    {0x0430, 0x044F, -0x20, false},  // Cyrillic a to ya
    {0x0450, 0x045F, -0x50, false},  // Cyrillic ie with grave to dzhe
};

constexpr std::uint32_t DIVISION_SIGN = 0x00F7;

}  // namespace

const char HOST_SEPARATOR = '/';

std::uint32_t UpperCaseCharacter(std::uint32_t cp) {
    if (cp == DIVISION_SIGN) return cp;
    for (const CaseRange& range : CASE_RANGES) {
        if (cp < range.first || cp > range.last) continue;
        if (range.everyOther && (cp - range.first) % 2 != 0) return cp;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(cp) + range.shift);
    }
    return cp;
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
