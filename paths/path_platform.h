// The platform calls the path utilities stand on (path_platform_win32.cpp,
// path_platform_posix.cpp): code-page character stepping and upper-casing,
// folder creation, the attribute query and the drive type.
#pragma once
#include <cstdint>

// The separator of paths the host's own tools use ('\' on win32, '/' on posix).
extern const char HOST_SEPARATOR;

// Next character; at the terminator it stays there.
const char* PlatformCharNext(const char* position);
// The character before position; at start it stays at start.
const char* PlatformCharPrev(const char* start, const char* position);
// Upper-cases text in place by the ANSI code page.
void PlatformUpperCase(char* text);
// One folder with default security; false when refused.
bool PlatformCreateDirectory(const char* path);
// Attribute bits, or PLATFORM_NO_ATTRIBUTES when the path cannot be queried.
constexpr std::uint32_t PLATFORM_NO_ATTRIBUTES = 0xFFFFFFFFu;
std::uint32_t PlatformGetFileAttributes(const char* path);
// Drive type of a root ('C:\'); DRIVE_TYPE_REMOVABLE for removable media.
constexpr std::uint32_t DRIVE_TYPE_REMOVABLE = 2;
std::uint32_t PlatformGetDriveType(const char* root);
