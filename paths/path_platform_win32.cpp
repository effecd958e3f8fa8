// The path utilities' platform calls on win32, through the wide API.
#include <windows.h>

#include "paths/path_platform.h"
#include "paths/utf8_text.h"
#include "paths/wide_text.h"

const char HOST_SEPARATOR = '\\';

std::uint32_t UpperCaseCharacter(std::uint32_t cp) {
    // The kernel's file-system casing (no linguistic rules, so no locale's
    // dotted I), which needs no user32; characters beyond the basic plane
    // have no case mapping to offer here.
    if (cp > 0xFFFF) return cp;
    wchar_t character = static_cast<wchar_t>(cp);
    wchar_t upper = character;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &character, 1, &upper, 1) != 1) return cp;
    return upper;
}

bool PlatformCreateDirectory(const char* path) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    return ToWidePath(path, wide, WIDE_PATH_CAPACITY) && CreateDirectoryW(wide, nullptr) != 0;
}

std::uint32_t PlatformGetFileAttributes(const char* path) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (!ToWidePath(path, wide, WIDE_PATH_CAPACITY)) return PLATFORM_NO_ATTRIBUTES;
    return GetFileAttributesW(wide);
}

std::uint32_t PlatformGetDriveType(const char* root) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (!ToWide(root, wide, WIDE_PATH_CAPACITY)) return DRIVE_UNKNOWN;
    return GetDriveTypeW(wide);
}
