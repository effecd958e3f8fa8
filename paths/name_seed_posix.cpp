// The seed numbers of temporary names on POSIX systems.
#include <time.h>
#include <unistd.h>

#include "paths/name_seed.h"

std::uint32_t PlatformProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::uint64_t PlatformFineClock() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}
