// The platform calls the path utilities stand on (path_platform_win32.cpp,
// path_platform_posix.cpp): folder creation, the attribute query and the
// drive type. The upper case of one character (UpperCaseCharacter) is
// declared with the UTF-8 helpers in utf8_text.h.
#pragma once
#include <cstdint>

// The separator of paths the host's own tools use ('\' on win32, '/' on posix).
extern const char HOST_SEPARATOR;

// One folder with default security; false when refused.
bool PlatformCreateDirectory(const char* path);
// Attribute bits, or PLATFORM_NO_ATTRIBUTES when the path cannot be queried.
constexpr std::uint32_t PLATFORM_NO_ATTRIBUTES = 0xFFFFFFFFu;
std::uint32_t PlatformGetFileAttributes(const char* path);
// Drive type of a root ('C:\'); DRIVE_TYPE_REMOVABLE for removable media.
constexpr std::uint32_t DRIVE_TYPE_REMOVABLE = 2;
std::uint32_t PlatformGetDriveType(const char* root);
