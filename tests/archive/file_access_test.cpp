// The file layer on a real file system: the open-mode table, 64-bit
// positions, reads at the end, attributes, DOS times and the directory search.
#include "archive/file_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary and closes at the end of the statement, so the data is in the file
// before the layer under test opens it. Existing contents are replaced.
void WriteHostFile(const std::string& enginePath, const std::string& data) {
    std::ofstream(HostOf(enginePath), std::ios::binary) << data;
}

// A file that cannot be opened gives an empty string, the same as an empty file; use HostExists to
// tell them apart.
std::string ReadHostFile(const std::string& enginePath) {
    std::ifstream in(HostOf(enginePath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HostExists(const std::string& enginePath) { return fs::exists(HostOf(enginePath)); }

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t Count(const FileTime& time) { return (static_cast<std::uint64_t>(time.high) << 32) | time.low; }

// The flags are what the test expects of one mode. They do not follow the C library's fopen: "r+"
// gives no write access, and "a" neither creates a missing file nor moves to the end before
// writing.
struct OpenModeCase {
    const char* mode;
    bool opensExisting;
    bool createsMissing;
    bool emptiesExisting;
    bool reads;
    bool writes;
};

// Access and creation of each first mode character; the rest of the mode
// string is never looked at.
const OpenModeCase OPEN_MODES[] = {
    {"rb", true, false, false, true, false},
    {"r+", true, false, false, true, false},
    {"wb", true, true, true, false, true},
    {"a", true, false, false, true, true},
    {"b", true, true, true, true, true},
    {"v", true, false, false, false, true},
    {"x", false, false, false, false, false},
    {"", false, false, false, false, false},
    {"Rb", false, false, false, false, false},
};

// Every mode is tried on a file that exists and on one that does not. On the existing file a read,
// a write and the final contents show the access that was really granted, not just whether the
// open succeeded.
TEST(FileOpen, FollowsTheModeTable) {
    TempFolder folder;
    for (const OpenModeCase& c : OPEN_MODES) {
        SCOPED_TRACE(std::string("mode \"") + c.mode + "\"");
        std::string existing = folder.Join("existing.bin");
        std::string missing = folder.Join("missing.bin");
        // Written anew for each mode, because the pass before may have emptied or changed the
        // file.
        WriteHostFile(existing, "contents");

        FileHandle file = FileOpen(existing.c_str(), c.mode);
        EXPECT_EQ(c.opensExisting, file != INVALID_FILE_HANDLE);
        if (file != INVALID_FILE_HANDLE) {
            char byte;
            std::int32_t read = FileRead(file, &byte, 1);
            EXPECT_EQ(c.reads, read >= 0);
            // An emptied file is at its end at once and gives 0; otherwise the first byte of
            // "contents" is read.
            if (c.reads) EXPECT_EQ(c.emptiesExisting ? 0 : 1, read);
            EXPECT_EQ(c.writes ? 1 : -1, FileWrite(file, "Z", 1));
            EXPECT_EQ(1, FileClose(file));
        }
        std::string expected = c.emptiesExisting ? "" : "contents";
        // The write lands where the read left the position. After one byte read, 'Z' replaces the
        // second character and gives "cZntents"; mode "v" cannot read, so 'Z' goes to the start
        // and gives "Zontents". A refused open must leave "contents" as it was.
        if (c.writes) expected = c.emptiesExisting ? "Z" : (c.reads ? "cZntents" : "Zontents");
        EXPECT_EQ(expected, ReadHostFile(existing));

        file = FileOpen(missing.c_str(), c.mode);
        EXPECT_EQ(c.createsMissing, file != INVALID_FILE_HANDLE);
        // Looking at the disk as well catches an open that fails but leaves an empty file behind.
        EXPECT_EQ(c.createsMissing, HostExists(missing));
        if (file != INVALID_FILE_HANDLE) EXPECT_EQ(1, FileClose(file));
        // The next mode needs the file to be missing again. Removing a file that is not there is
        // no error for fs::remove.
        fs::remove(HostOf(missing));
    }
}

TEST(FileOpen, RefusesAbsentArgumentsAndFolders) {
    TempFolder folder;
    EXPECT_EQ(INVALID_FILE_HANDLE, FileOpen(nullptr, "rb"));
    EXPECT_EQ(INVALID_FILE_HANDLE, FileOpen(folder.Join("x").c_str(), nullptr));
    EXPECT_EQ(INVALID_FILE_HANDLE, FileOpen(folder.Path(), "rb"));
    // "wb" creates a missing file but not the folders leading to it.
    EXPECT_EQ(INVALID_FILE_HANDLE, FileOpen(folder.Join("no\\such\\folder.txt").c_str(), "wb"));
    // FileClose reports failure as 0, whereas seek, size and read use -1, because 0 is a valid
    // result for them.
    EXPECT_EQ(0, FileClose(INVALID_FILE_HANDLE));
    EXPECT_EQ(-1, FileSeek(INVALID_FILE_HANDLE, 0, SEEK_FROM_START));
    EXPECT_EQ(-1, FileSize(INVALID_FILE_HANDLE));
    char byte;
    EXPECT_EQ(-1, FileRead(INVALID_FILE_HANDLE, &byte, 1));
}

// The LL suffix makes the product 64 bits wide, so that 5 * GIB does not overflow an int.
constexpr std::int64_t GIB = 1024LL * 1024 * 1024;

// A sparse file of a little over 5 GiB; positions whose low half is all ones
// are real positions, not failures.
TEST(FileSeek, HandlesPositionsAbove4GiB) {
    TempFolder folder;
    std::string name = folder.Join("sparse.bin");
    // Mode "b" creates the file and allows both reading and writing, all of which this test needs.
    FileHandle file = FileOpen(name.c_str(), "b");
    ASSERT_NE(INVALID_FILE_HANDLE, file);

    // This position needs more than 32 bits: with the high half lost it would become 1 GiB + 123.
    const std::int64_t far = 5 * GIB + 123;
    EXPECT_EQ(far, FileSeek(file, far, SEEK_FROM_START));
    EXPECT_EQ(far, FileTell(file));
    ASSERT_EQ(4, FileWrite(file, "tail", 4));
    EXPECT_EQ(far + 4, FileSize(file));
    EXPECT_EQ(far + 4, FileTell(file));

    // In hexadecimal this is 0xFFFFFFFF, a high half of 0 and a low half of all ones.
    const std::int64_t lowAllOnes = 4 * GIB - 1;
    EXPECT_EQ(lowAllOnes, FileSeek(file, lowAllOnes, SEEK_FROM_START));
    EXPECT_EQ(lowAllOnes, FileTell(file));
    // The size is far + 4, so two back from the end is far + 2, and three back from there is far -
    // 1, the last byte in front of "tail".
    EXPECT_EQ(far + 2, FileSeek(file, -2, SEEK_FROM_END));
    EXPECT_EQ(far - 1, FileSeek(file, -3, SEEK_FROM_CURRENT));
    char bytes[8] = {};
    EXPECT_EQ(5, FileRead(file, bytes, sizeof bytes));
    // The skipped range reads as zeros, so the five bytes are one zero and "tail". That leading
    // zero rules out a string comparison.
    EXPECT_EQ(0, std::memcmp(bytes, "\0tail", 5));

    // Positioned reads take the full 64-bit offset, end short at the end of
    // the file and give 0 past it.
    std::memset(bytes, 0, sizeof bytes);
    EXPECT_EQ(4, FileReadAt(file, far, bytes, sizeof bytes));
    EXPECT_EQ(0, std::memcmp(bytes, "tail", 4));
    EXPECT_EQ(2, FileReadAt(file, far + 1, bytes, 2));
    EXPECT_EQ(0, std::memcmp(bytes, "ai", 2));
    EXPECT_EQ(0, FileReadAt(file, far + 4, bytes, sizeof bytes));
    EXPECT_EQ(0, FileReadAt(file, far + 100, bytes, sizeof bytes));
    EXPECT_EQ(-1, FileReadAt(file, -1, bytes, sizeof bytes));
    EXPECT_EQ(-1, FileReadAt(INVALID_FILE_HANDLE, 0, bytes, sizeof bytes));
    // Sets a known position, so that the check after the failing seeks does not depend on where
    // the positioned reads left it.
    FileSeek(file, far + 4, SEEK_FROM_START);

    // Before the start of the file is a failure; the position stays.
    EXPECT_EQ(-1, FileSeek(file, -1, SEEK_FROM_START));
    // Counted from the end at far + 4, this would be position -6.
    EXPECT_EQ(-1, FileSeek(file, -(far + 10), SEEK_FROM_END));
    EXPECT_EQ(far + 4, FileTell(file));
    EXPECT_EQ(-1, FileSeek(file, 0, 3));
    EXPECT_EQ(1, FileClose(file));

    // A size whose low half is all ones.
    file = FileOpen(folder.Join("just-below-4GiB.bin").c_str(), "wb");
    ASSERT_NE(INVALID_FILE_HANDLE, file);
    // Seeking past the end does not set the size; the single byte written there does, which makes
    // it 4 GiB - 1.
    EXPECT_EQ(lowAllOnes - 1, FileSeek(file, lowAllOnes - 1, SEEK_FROM_START));
    ASSERT_EQ(1, FileWrite(file, "x", 1));
    EXPECT_EQ(lowAllOnes, FileSize(file));
    EXPECT_EQ(1, FileClose(file));
}

TEST(FileRead, GivesShortCountNearEndAndZeroAtEnd) {
    TempFolder folder;
    std::string name = folder.Join("ten.bin");
    WriteHostFile(name, "0123456789");
    FileHandle file = FileOpen(name.c_str(), "rb");
    ASSERT_NE(INVALID_FILE_HANDLE, file);
    EXPECT_EQ(10, FileSize(file));
    char buffer[16];
    EXPECT_EQ(7, FileSeek(file, 7, SEEK_FROM_START));
    EXPECT_EQ(3, FileRead(file, buffer, sizeof buffer));
    EXPECT_EQ(0, std::memcmp(buffer, "789", 3));
    EXPECT_EQ(0, FileRead(file, buffer, sizeof buffer));
    // A request for no bytes gives 0 too, so 0 tells a caller that the file has ended only if it
    // asked for at least one byte.
    EXPECT_EQ(0, FileRead(file, buffer, 0));
    // Past the end is a position too; reading there is the end of the file.
    EXPECT_EQ(20, FileSeek(file, 20, SEEK_FROM_START));
    EXPECT_EQ(0, FileRead(file, buffer, sizeof buffer));
    EXPECT_EQ(1, FileClose(file));
}

TEST(FileDelete, DeletesOnceAndReportsMissing) {
    TempFolder folder;
    std::string name = folder.Join("gone.txt");
    WriteHostFile(name, "x");
    EXPECT_EQ(1, FileDelete(name.c_str()));
    EXPECT_FALSE(HostExists(name));
    EXPECT_EQ(0, FileDelete(name.c_str()));
    EXPECT_EQ(0, FileDelete(nullptr));
}

TEST(FileAttributes, ReadOnlyIsSetAndCleared) {
    TempFolder folder;
    std::string name = folder.Join("locked.txt");
    WriteHostFile(name, "x");
    FileInfo info;
    // The attribute calls return 0 for success and something else for failure, the reverse of
    // FindFileInfo, which returns 1 when it finds the file.
    EXPECT_EQ(0u, SetFileAttributesTo(name.c_str(), FILE_ATTRIBUTE_BIT_READONLY | FILE_ATTRIBUTE_BIT_ARCHIVE));
    ASSERT_EQ(1, FindFileInfo(name.c_str(), &info));
    EXPECT_NE(0u, info.attributes & FILE_ATTRIBUTE_BIT_READONLY);
    EXPECT_EQ(0u, ClearFileAttributes(name.c_str()));
    ASSERT_EQ(1, FindFileInfo(name.c_str(), &info));
    EXPECT_EQ(0u, info.attributes & FILE_ATTRIBUTE_BIT_READONLY);
    EXPECT_NE(0u, SetFileAttributesTo(folder.Join("missing.txt").c_str(), FILE_ATTRIBUTE_BIT_ARCHIVE));
    EXPECT_NE(0u, SetFileAttributesTo(nullptr, FILE_ATTRIBUTE_BIT_ARCHIVE));
}

// The machine's current offset from UTC in seconds (local minus UTC), from the
// C library, independently of the layer's own conversion.
std::int64_t CurrentUtcOffset() {
    std::time_t now = std::time(nullptr);
    // gmtime and localtime may return the same static buffer, so each result is copied before the
    // next call.
    std::tm utc = *std::gmtime(&now);
    std::tm local = *std::localtime(&now);
    std::int64_t dayShift = local.tm_yday - utc.tm_yday;
    // Around New Year the day of the year jumps: 31 December against 1 January would look like a
    // shift of some 364 days. When the years differ, the later year alone decides the sign, and
    // the shift is one day.
    if (local.tm_year != utc.tm_year) dayShift = local.tm_year > utc.tm_year ? 1 : -1;
    // With local time 01:30 on the day after UTC 23:30, the hours are 24 + 1 - 23 = 2, which gives
    // 7200 seconds.
    return ((dayShift * 24 + local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min) * 60 +
           (local.tm_sec - utc.tm_sec);
}

// 100-nanosecond count of 1970-01-01 (from 1601-01-01).
constexpr std::uint64_t UNIX_EPOCH_COUNT = 116444736000000000ULL;
constexpr std::uint64_t UNITS_PER_SECOND = 10000000ULL;

// A negative number of seconds works as well: the unsigned product wraps, and adding the epoch
// count wraps it back.
std::uint64_t CountOfUnixSeconds(std::int64_t seconds) {
    return UNIX_EPOCH_COUNT + static_cast<std::uint64_t>(seconds) * UNITS_PER_SECOND;
}

// Packs years since 1980 from bit 9, the month from bit 5 and the day below. For 2013-03-14 that
// is 33, 3 and 14, or 0x426E. Nothing is checked, which lets the table of bad times build month 0
// or 13.
constexpr std::uint16_t DosDate(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are stored in steps of two, so an odd second is rounded down. 07:36:52 becomes 7, 36 and
// 26, or 0x3C9A. Second 60 is stored as 30, which still fits the five bits and therefore has to be
// refused by the conversion.
constexpr std::uint16_t DosTime(int hour, int minute, int second) {
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// DOS times carry no time zone. Keeping the expected value as if the fields were UTC makes the
// table independent of the machine, and the tests subtract the local offset.
struct DosTimeCase {
    std::uint16_t date;
    std::uint16_t time;
    std::int64_t unixSecondsAsUtc;  // the fields read as UTC (Python's calendar.timegm)
};

const DosTimeCase GOOD_DOS_TIMES[] = {
    {0x426E, 0x3C9A, 1363246612},                                // 2013-03-14 07:36:52
    {DosDate(1980, 1, 1), DosTime(0, 0, 0), 315532800},          // the first DOS date
    {DosDate(2024, 2, 29), DosTime(23, 59, 58), 1709251198},     // leap day, last even second
    {DosDate(2000, 2, 29), DosTime(12, 0, 0), 951825600},        // leap by the 400-year rule
    {DosDate(2107, 12, 31), DosTime(23, 59, 58), 4354819198LL},  // the last DOS date
};

struct BadDosTimeCase {
    const char* what;
    std::uint16_t date;
    std::uint16_t time;
};

// Each row has a single fault, so a missing check cannot be hidden by another one. 2100 is
// divisible by 4 but is no leap year, unlike 2000 in the table above.
const BadDosTimeCase BAD_DOS_TIMES[] = {
    {"month 0", DosDate(2013, 0, 14), DosTime(7, 36, 52)},
    {"month 13", DosDate(2013, 13, 14), DosTime(7, 36, 52)},
    {"day 0", DosDate(2013, 3, 0), DosTime(7, 36, 52)},
    {"29 February of a common year", DosDate(2013, 2, 29), DosTime(0, 0, 0)},
    {"29 February 2100", DosDate(2100, 2, 29), DosTime(0, 0, 0)},
    {"31 April", DosDate(2013, 4, 31), DosTime(0, 0, 0)},
    {"hour 24", DosDate(2013, 3, 14), DosTime(24, 0, 0)},
    {"minute 60", DosDate(2013, 3, 14), DosTime(7, 60, 0)},
    {"second 60", DosDate(2013, 3, 14), DosTime(7, 36, 60)},
};

TEST(DosDateTime, ConvertsLocalTimeWithTheCurrentOffset) {
    const std::int64_t offset = CurrentUtcOffset();
    for (const DosTimeCase& c : GOOD_DOS_TIMES) {
        SCOPED_TRACE(c.unixSecondsAsUtc);
        FileTime utc{};
        ASSERT_TRUE(DosDateTimeToUtc(c.date, c.time, &utc));
        // The offset is local minus UTC, so it is subtracted: on a machine one hour ahead,
        // 07:36:52 is 06:36:52 UTC. Today's offset applies to every date, even one in the other
        // half of the year when daylight saving differs.
        EXPECT_EQ(CountOfUnixSeconds(c.unixSecondsAsUtc - offset), Count(utc));
    }
    for (const BadDosTimeCase& c : BAD_DOS_TIMES) {
        SCOPED_TRACE(c.what);
        FileTime utc{};
        EXPECT_FALSE(DosDateTimeToUtc(c.date, c.time, &utc));
    }
}

TEST(SetFileTimesFromDos, SetsAllTimesAndFailsOnImpossibleDates) {
    TempFolder folder;
    std::string name = folder.Join("stamped.txt");
    FileHandle file = FileOpen(name.c_str(), "wb");
    ASSERT_NE(INVALID_FILE_HANDLE, file);
    ASSERT_EQ(0u, SetFileTimesFromDos(file, 0x426E, 0x3C9A));
    // The bad times come after the good one on the same open file, so the checks at the end also
    // show that a failed call changes no time.
    for (const BadDosTimeCase& c : BAD_DOS_TIMES) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(0u, SetFileTimesFromDos(file, c.date, c.time));
    }
    EXPECT_EQ(1, FileClose(file));
    EXPECT_NE(0u, SetFileTimesFromDos(INVALID_FILE_HANDLE, 0x426E, 0x3C9A));

    FileInfo info;
    ASSERT_EQ(1, FindFileInfo(name.c_str(), &info));
    std::uint64_t expected = CountOfUnixSeconds(1363246612 - CurrentUtcOffset());
    EXPECT_EQ(expected, Count(info.lastWriteTime));
    EXPECT_EQ(expected, Count(info.lastAccessTime));
#ifdef _WIN32
    // Posix file systems keep no creation time to set.
    EXPECT_EQ(expected, Count(info.creationTime));
#endif
}

TEST(SetFileTimes, LeavesAbsentTimesUnchanged) {
    TempFolder folder;
    std::string name = folder.Join("times.txt");
    FileHandle file = FileOpen(name.c_str(), "wb");
    ASSERT_NE(INVALID_FILE_HANDLE, file);
    const std::uint64_t first = CountOfUnixSeconds(1000000000);   // 2001-09-09
    const std::uint64_t second = CountOfUnixSeconds(1500000000);  // 2017-07-14
    // FileTime takes the low half first. The cast keeps the lower 32 bits and the shift supplies
    // the upper ones.
    FileTime a{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first >> 32)};
    FileTime b{static_cast<std::uint32_t>(second), static_cast<std::uint32_t>(second >> 32)};
    ASSERT_EQ(0u, SetFileTimes(file, &a, &a, &a));
    // Only the third argument, the last write time, is given; the access time must still be the
    // first value afterwards.
    ASSERT_EQ(0u, SetFileTimes(file, nullptr, nullptr, &b));
    EXPECT_EQ(1, FileClose(file));
    FileInfo info;
    ASSERT_EQ(1, FindFileInfo(name.c_str(), &info));
    EXPECT_EQ(second, Count(info.lastWriteTime));
    EXPECT_EQ(first, Count(info.lastAccessTime));
}

// Each pattern fits at most one of the three names, so the results do not depend on the order in
// which the file system lists them. A '?' stands for exactly one character here: five of them find
// "alpha.txt", four find nothing.
TEST(FindFileInfo, FindsTheFirstMatchOfWildcards) {
    TempFolder folder;
    WriteHostFile(folder.Join("alpha.txt"), "12345");
    WriteHostFile(folder.Join("beta.dat"), "1234567");
    fs::create_directory(HostOf(folder.Join("gamma.dir")));

    struct Case {
        const char* pattern;
        const char* found;  // nullptr: no match
    };
    const Case cases[] = {
        {"*.dat", "beta.dat"},      {"b?ta.*", "beta.dat"}, {"alpha.txt", "alpha.txt"},
        {"?????.txt", "alpha.txt"}, {"*.dir", "gamma.dir"}, {"*.none", nullptr},
        {"missing.txt", nullptr},   {"????.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        FileInfo info;
        // Filling the record with a non-zero byte makes sure that the name and its terminating
        // zero really come from the call.
        std::memset(&info, 0x55, sizeof info);
        int found = FindFileInfo(folder.Join(c.pattern).c_str(), &info);
        ASSERT_EQ(c.found != nullptr ? 1 : 0, found);
        if (found) EXPECT_STREQ(c.found, info.name);
    }

    FileInfo info;
    ASSERT_EQ(1, FindFileInfo(folder.Join("b*").c_str(), &info));
    EXPECT_EQ(0u, info.sizeHigh);
    EXPECT_EQ(7u, info.sizeLow);
    EXPECT_EQ(0u, info.attributes & FILE_ATTRIBUTE_BIT_FOLDER);
    ASSERT_EQ(1, FindFileInfo(folder.Join("gamma.dir").c_str(), &info));
    EXPECT_NE(0u, info.attributes & FILE_ATTRIBUTE_BIT_FOLDER);

    EXPECT_EQ(0, FindFileInfo(folder.Join("no-folder\\*.txt").c_str(), &info));
    // With a trailing backslash there is no name left to search for, so the folder is not found
    // although it exists.
    EXPECT_EQ(0, FindFileInfo(folder.Join("gamma.dir\\").c_str(), &info));
    EXPECT_EQ(0, FindFileInfo(nullptr, &info));
    EXPECT_EQ(0, FindFileInfo(folder.Join("alpha.txt").c_str(), nullptr));
}

}  // namespace
