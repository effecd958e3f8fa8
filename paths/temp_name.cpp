// Temporary names: folder, a number from a clock-seeded generator, suffix.
// The generator is reseeded before every try, so a taken name comes back
// until the clock's second changes; the retries are not bounded.
#include "paths/temp_name.h"

#include <ctime>

#include "paths/folder_creation.h"
#include "paths/path_utils.h"

namespace {

std::uint32_t RealClock() { return static_cast<std::uint32_t>(std::time(nullptr)); }

SecondsClock g_clock = nullptr;  // the real clock

// The linear congruential generator of the C runtime's classic rand():
// state = state * 214013 + 2531011, number = bits 16 to 30 of the state.
constexpr std::uint32_t RANDOM_MULTIPLIER = 214013;
constexpr std::uint32_t RANDOM_INCREMENT = 2531011;

}  // namespace

void SetTempNameClock(SecondsClock clock) { g_clock = clock; }

std::uint32_t FirstRandomNumber(std::uint32_t seed) {
    std::uint32_t state = seed * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return (state >> 16) & TEMP_NAME_RANDOM_MAX;
}

bool MakeTempName(const char* base, const char* suffix, char* out, std::size_t capacity) {
    char folder[PATH_CAPACITY];
    std::size_t baseLength = 0;
    while (base[baseLength]) ++baseLength;
    if (baseLength > 0 && base[baseLength - 1] == '\\')
        CopyText(folder, sizeof folder, base);
    else
        GetDirectoryPart(base, folder, sizeof folder);
    AppendSeparator(folder);

    char candidate[PATH_CAPACITY];
    do {
        CopyText(candidate, sizeof candidate, folder);
        char digits[16];
        FormatText(digits, sizeof digits, "%u", static_cast<unsigned>(FirstRandomNumber((g_clock != nullptr ? g_clock : RealClock)())));
        digits[TEMP_NAME_MAX_DIGITS] = '\0';
        AppendText(candidate, sizeof candidate, digits);
        AppendText(candidate, sizeof candidate, suffix);
    } while (FileExists(candidate));
    CopyText(out, capacity, candidate);
    return true;
}
