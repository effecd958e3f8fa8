// Names for temporary files that are not yet taken.
#pragma once
#include <cstddef>
#include <cstdint>

// The pseudo-random number written into a name is at most this large.
constexpr std::uint32_t TEMP_NAME_RANDOM_MAX = 32767;
constexpr std::size_t TEMP_NAME_MAX_DIGITS = 8;

// A free name in the folder of base (base itself when it ends with a
// backslash): the folder, a number from a generator seeded with the current
// time in seconds, and suffix. A taken name is retried, with the same number
// until the clock's second changes. Always gives true. Out may be base's own
// buffer.
bool MakeTempName(const char* base, const char* suffix, char* out, std::size_t capacity);

// The clock MakeTempName seeds from, seconds; tests replace it (nullptr
// restores the real clock).
using SecondsClock = std::uint32_t (*)();
void SetTempNameClock(SecondsClock clock);

// The generator: seeded with seed, its first number (0 to 32767).
std::uint32_t FirstRandomNumber(std::uint32_t seed);
