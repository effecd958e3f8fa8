// The platform numbers temporary names are seeded from (name_seed_win32.cpp,
// name_seed_posix.cpp).
#pragma once
#include <cstdint>

std::uint32_t PlatformProcessId();
// A count that moves many times a second (the performance counter, or
// nanoseconds); only its difference between processes and calls matters.
std::uint64_t PlatformFineClock();
