// Temporary names: folder, a number from a generator seeded per process and
// per call, suffix, each created new in one call. The create-new call is
// the only test of whether a name is free, so two runs that meet on one
// number never share a file: the later one moves on to the next number.
#include "paths/temp_name.h"

#include <cstring>

#include "paths/folder_creation.h"
#include "paths/name_seed.h"
#include "paths/path_utils.h"

namespace {

ProcessIdSource g_processId = nullptr;  // the platform's
FineClockSource g_fineClock = nullptr;

// The linear congruential generator of the C runtime's classic rand():
// state = state * 214013 + 2531011, number = bits 16 to 30 of the state.
constexpr std::uint32_t RANDOM_MULTIPLIER = 214013;
constexpr std::uint32_t RANDOM_INCREMENT = 2531011;
// 2^32 divided by the golden ratio: consecutive process ids land far apart.
constexpr std::uint32_t PROCESS_ID_SPREAD = 0x9E3779B1u;
constexpr std::uint32_t CLOCK_HIGH_SPREAD = 0x85EBCA6Bu;  // any large odd number

}  // namespace

void SetTempNameSources(ProcessIdSource processId, FineClockSource fineClock) {
    g_processId = processId;
    g_fineClock = fineClock;
}

std::uint32_t TempNameSeed(std::uint32_t processId, std::uint64_t fineClock) {
    // The clock's high half through an odd multiplier, so that neither half's
    // step can cancel the other's.
    return processId * PROCESS_ID_SPREAD ^
           (static_cast<std::uint32_t>(fineClock) + static_cast<std::uint32_t>(fineClock >> 32) * CLOCK_HIGH_SPREAD);
}

std::uint32_t NextRandomNumber(std::uint32_t* state) {
    *state = *state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return (*state >> 16) & TEMP_NAME_RANDOM_MAX;
}

FileHandle CreateTempFile(const char* base, const char* suffix, char* out, std::size_t capacity) {
    char folder[PATH_CAPACITY];
    std::size_t baseLength = std::strlen(base);
    if (baseLength > 0 && base[baseLength - 1] == '\\')
        CopyText(folder, sizeof folder, base);
    else
        GetDirectoryPart(base, folder, sizeof folder);
    AppendSeparator(folder);

    std::uint32_t state = TempNameSeed((g_processId != nullptr ? g_processId : PlatformProcessId)(),
                                       (g_fineClock != nullptr ? g_fineClock : PlatformFineClock)());
    for (std::uint32_t attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        // One byte more than a path may have: a name that fills it was cut,
        // and a cut name would be another file's.
        char candidate[PATH_CAPACITY + 1];
        std::size_t length = static_cast<std::size_t>(
            FormatText(candidate, sizeof candidate, "%s%u%s", folder, NextRandomNumber(&state), suffix));
        if (length >= PATH_CAPACITY || length >= capacity) break;
        NewFileOutcome outcome;
        FileHandle file = CreateNewFileWithFolders(candidate, nullptr, &outcome);
        if (outcome == NewFileOutcome::CREATED) {
            CopyText(out, capacity, candidate);
            return file;
        }
        if (outcome != NewFileOutcome::EXISTS) break;
    }
    return INVALID_FILE_HANDLE;
}

bool MakeTempName(const char* base, const char* suffix, char* out, std::size_t capacity) {
    FileHandle file = CreateTempFile(base, suffix, out, capacity);
    if (file == INVALID_FILE_HANDLE) return false;
    FileClose(file);
    return true;
}
