// Conversions between the engine's DOS and 1601-based times and attributes
// and what a posix file system keeps; only the posix layer needs them.
#include <cstdint>

#include "archive/file_access_platform.h"

namespace {

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01 (369 years, 89 of
// them leap years: 134774 days).
constexpr std::int64_t UNIX_EPOCH_AS_FILE_TIME = 116444736000000000LL;
constexpr std::int64_t FILE_TIME_UNITS_PER_SECOND = 10000000;
constexpr std::int64_t NANOSECONDS_PER_FILE_TIME_UNIT = 100;

}  // namespace

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, with
// March as the first month so that the leap day ends the year (the
// days-from-civil derivation: 365 days a year, a leap day every 4 years but
// not every 100, again every 400; 153 days in each run of five months).
std::int64_t UnixSecondsOfFields(const DosFields& fields) {
    std::int64_t year = fields.year - (fields.month <= 2 ? 1 : 0);
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    std::int64_t yearOfEra = year - era * 400;
    std::int64_t shiftedMonth = fields.month > 2 ? fields.month - 3 : fields.month + 9;
    std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + fields.day - 1;
    std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 days lie between 0000-03-01 and 1970-01-01.
    std::int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + fields.hour * 3600 + fields.minute * 60 + fields.second;
}

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    std::int64_t count = UNIX_EPOCH_AS_FILE_TIME + seconds * FILE_TIME_UNITS_PER_SECOND +
                         nanoseconds / NANOSECONDS_PER_FILE_TIME_UNIT;
    if (count < 0) count = 0;
    std::uint64_t bits = static_cast<std::uint64_t>(count);
    return FileTime{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
}

void FileTimeToUnix(const FileTime& time, std::int64_t* seconds, std::int64_t* nanoseconds) {
    std::uint64_t bits = (static_cast<std::uint64_t>(time.high) << 32) | time.low;
    // Counts beyond the signed range lie past the year 30000; they are capped.
    if (bits > static_cast<std::uint64_t>(INT64_MAX)) bits = static_cast<std::uint64_t>(INT64_MAX);
    std::int64_t since1970 = static_cast<std::int64_t>(bits) - UNIX_EPOCH_AS_FILE_TIME;
    // Floor division, so times before 1970 keep a non-negative remainder.
    std::int64_t whole = since1970 / FILE_TIME_UNITS_PER_SECOND;
    std::int64_t rest = since1970 % FILE_TIME_UNITS_PER_SECOND;
    if (rest < 0) {
        rest += FILE_TIME_UNITS_PER_SECOND;
        whole -= 1;
    }
    if (seconds != nullptr) *seconds = whole;
    if (nanoseconds != nullptr) *nanoseconds = rest * NANOSECONDS_PER_FILE_TIME_UNIT;
}

std::uint32_t AttributesFromPermissions(bool isFolder, bool writable) {
    std::uint32_t attributes = 0;
    if (isFolder) attributes |= FILE_ATTRIBUTE_BIT_FOLDER;
    if (!writable) attributes |= FILE_ATTRIBUTE_BIT_READONLY;
    return attributes;
}
