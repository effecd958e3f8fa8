// Temporary files that no other process can be holding: each is created
// with one create-new call, so a name another run took meanwhile is never
// opened, and its number comes from a seed that differs per process.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/file_access.h"

// The pseudo-random number written into a name is at most this large.
constexpr std::uint32_t TEMP_NAME_RANDOM_MAX = 32767;
// ... which takes at most this many digits in the name.
constexpr std::size_t TEMP_NAME_MAX_DIGITS = 5;
static_assert(TEMP_NAME_RANDOM_MAX >= 10000 && TEMP_NAME_RANDOM_MAX <= 99999, "the digits of the largest number");
// Names tried before giving up: with 32,768 numbers, this many taken in a
// row means the folder refuses new files for another reason.
constexpr std::uint32_t TEMP_NAME_ATTEMPTS = 64;

// Creates a new, empty file for writing in the folder of base (base itself
// when it ends with a backslash), its folders too when missing: the folder,
// 1 to 5 digits, suffix. The first number comes from TempNameSeed of the
// process id and the fine clock, each further try takes the generator's
// next one. A name that exists is never opened. Gives the open handle with
// the name in out, or INVALID_FILE_HANDLE after TEMP_NAME_ATTEMPTS tries,
// on any other refusal, or when a name would not fit PATH_CAPACITY or
// capacity. Out may be base's own buffer.
FileHandle CreateTempFile(const char* base, const char* suffix, char* out, std::size_t capacity);

// CreateTempFile with the file closed again: the empty file holds the name
// until the caller writes or deletes it. False when no file could be made.
bool MakeTempName(const char* base, const char* suffix, char* out, std::size_t capacity);

// The generator's seed: the process id and a fine clock mixed, so processes
// started in the same instant, and one process's calls, differ.
std::uint32_t TempNameSeed(std::uint32_t processId, std::uint64_t fineClock);
// The generator (the C runtime's classic rand()): advances state and gives
// its number, 0 to TEMP_NAME_RANDOM_MAX.
std::uint32_t NextRandomNumber(std::uint32_t* state);

// Where the seed comes from; tests replace both (nullptr restores the
// platform's: paths/name_seed.h).
using ProcessIdSource = std::uint32_t (*)();
using FineClockSource = std::uint64_t (*)();
void SetTempNameSources(ProcessIdSource processId, FineClockSource fineClock);
