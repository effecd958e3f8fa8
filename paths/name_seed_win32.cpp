// The seed numbers of temporary names on Win32.
#include <windows.h>

#include "paths/name_seed.h"

std::uint32_t PlatformProcessId() { return GetCurrentProcessId(); }

std::uint64_t PlatformFineClock() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<std::uint64_t>(count.QuadPart);
}
