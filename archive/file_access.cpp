// The file layer's rules, written once over the thin platform calls of
// file_access_platform.h: the mode table, joining 64-bit halves, the byte
// counts of reads and writes, and the DOS time conversion. The layer keeps
// no state and records no ResultCode.
#include "archive/file_access.h"

#include <cstring>

#include "archive/file_access_platform.h"

namespace {

// Only the first character of a mode string counts.
constexpr FileOpenRule OPEN_RULES[] = {
    // mode, access, others may, existing file / missing file
    {'r', FILE_ACCESS_READ, FILE_SHARE_WITH_READERS | FILE_SHARE_WITH_WRITERS,
     FileCreation::OPEN_EXISTING_ONLY},
    {'w', FILE_ACCESS_WRITE, FILE_SHARE_WITH_READERS, FileCreation::CREATE_OR_EMPTY},
    {'a', FILE_ACCESS_READ | FILE_ACCESS_WRITE, FILE_SHARE_WITH_READERS | FILE_SHARE_WITH_WRITERS,
     FileCreation::OPEN_EXISTING_ONLY},
    {'b', FILE_ACCESS_READ | FILE_ACCESS_WRITE, FILE_SHARE_WITH_READERS | FILE_SHARE_WITH_WRITERS,
     FileCreation::CREATE_OR_EMPTY},
    {'v', FILE_ACCESS_WRITE, FILE_SHARE_WITH_READERS, FileCreation::OPEN_EXISTING_ONLY},
    {'n', FILE_ACCESS_WRITE, FILE_SHARE_WITH_READERS, FileCreation::CREATE_NEW_ONLY},
};

constexpr std::uint32_t LOW_HALF_ALL_BITS = 0xFFFFFFFFu;
// A single read or write reports its count as a signed 32-bit value.
constexpr std::uint32_t LARGEST_TRANSFER = 0x7FFFFFFFu;

const FileOpenRule* FindOpenRule(const char* mode) {
    if (mode == nullptr) return nullptr;
    for (const FileOpenRule& rule : OPEN_RULES)
        if (rule.modeCharacter == mode[0]) return &rule;
    return nullptr;
}

// The platform gives the low half as its result; all bits set there is a
// failure only when the platform also reports an error.
std::int64_t JoinHalves(std::uint32_t low, std::uint32_t high) {
    if (low == LOW_HALF_ALL_BITS && PlatformLastError() != 0) return -1;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

}  // namespace

FileHandle FileOpen(const char* name, const char* mode) {
    const FileOpenRule* rule = FindOpenRule(mode);
    if (rule == nullptr || name == nullptr) return INVALID_FILE_HANDLE;
    return PlatformOpenFile(name, *rule);
}

FileHandle FileCreateNew(const char* name, NewFileOutcome* outcome) {
    PlatformClearLastError();
    FileHandle file = FileOpen(name, "n");
    if (file != INVALID_FILE_HANDLE) {
        *outcome = NewFileOutcome::CREATED;
        return file;
    }
    std::uint32_t error = PlatformLastError();
    if (error == PLATFORM_NAME_TAKEN_ERROR || error == PLATFORM_NAME_TAKEN_ERROR_TOO)
        *outcome = NewFileOutcome::EXISTS;
    else if (error == PLATFORM_PATH_MISSING_ERROR)
        *outcome = NewFileOutcome::PATH_MISSING;
    else
        *outcome = NewFileOutcome::FAILED;
    return INVALID_FILE_HANDLE;
}

bool FileReplace(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    return PlatformReplaceFile(from, to);
}

int FileClose(FileHandle file) {
    if (file == INVALID_FILE_HANDLE) return 0;
    return PlatformCloseFile(file) ? 1 : 0;
}

std::int64_t FileSeek(FileHandle file, std::int64_t distance, int origin) {
    if (file == INVALID_FILE_HANDLE) return -1;
    if (origin != SEEK_FROM_START && origin != SEEK_FROM_CURRENT && origin != SEEK_FROM_END) return -1;
    std::uint64_t bits = static_cast<std::uint64_t>(distance);
    std::int32_t high = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
    PlatformClearLastError();
    std::uint32_t low = PlatformSetFilePointer(file, static_cast<std::uint32_t>(bits), &high, origin);
    return JoinHalves(low, static_cast<std::uint32_t>(high));
}

std::int64_t FileTell(FileHandle file) { return FileSeek(file, 0, SEEK_FROM_CURRENT); }

std::int64_t FileSize(FileHandle file) {
    if (file == INVALID_FILE_HANDLE) return -1;
    std::uint32_t high = 0;
    PlatformClearLastError();
    std::uint32_t low = PlatformGetFileSize(file, &high);
    return JoinHalves(low, high);
}

std::int32_t FileRead(FileHandle file, void* buffer, std::uint32_t count) {
    if (file == INVALID_FILE_HANDLE || (buffer == nullptr && count != 0)) return -1;
    if (count > LARGEST_TRANSFER) count = LARGEST_TRANSFER;
    std::uint32_t done = 0;
    if (!PlatformReadFile(file, buffer, count, &done)) return -1;
    return static_cast<std::int32_t>(done);
}

std::int32_t FileReadAt(FileHandle file, std::int64_t offset, void* buffer, std::uint32_t count) {
    if (file == INVALID_FILE_HANDLE || offset < 0 || (buffer == nullptr && count != 0)) return -1;
    if (count > LARGEST_TRANSFER) count = LARGEST_TRANSFER;
    std::uint32_t done = 0;
    if (!PlatformReadFileAt(file, static_cast<std::uint64_t>(offset), buffer, count, &done)) return -1;
    return static_cast<std::int32_t>(done);
}

std::int32_t FileWrite(FileHandle file, const void* buffer, std::uint32_t count) {
    if (file == INVALID_FILE_HANDLE || (buffer == nullptr && count != 0)) return -1;
    // A larger count is written in part, and the caller sees fewer bytes than asked.
    if (count > LARGEST_TRANSFER) count = LARGEST_TRANSFER;
    std::uint32_t done = 0;
    if (!PlatformWriteFile(file, buffer, count, &done)) return -1;
    return static_cast<std::int32_t>(done);
}

int FileDelete(const char* name) {
    if (name == nullptr) return 0;
    return PlatformDeleteFile(name) ? 1 : 0;
}

std::uint32_t SetFileAttributesTo(const char* name, std::uint32_t attributes) {
    if (name == nullptr) return PLATFORM_BAD_ARGUMENT_ERROR;
    if (PlatformSetFileAttributes(name, attributes)) return 0;
    std::uint32_t error = PlatformLastError();
    return error != 0 ? error : PLATFORM_BAD_ARGUMENT_ERROR;
}

std::uint32_t ClearFileAttributes(const char* name) {
    // The archive bit alone clears read-only, hidden and system.
    return SetFileAttributesTo(name, FILE_ATTRIBUTE_BIT_ARCHIVE);
}

bool DosDateTimeToUtc(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out) {
    if (out == nullptr) return false;
    // Checked here as well, so that every platform refuses the same dates
    // (wine's conversion takes 29 February of any year, for one).
    if (!DecodeDosDateTime(dosDate, dosTime, nullptr)) {
        PlatformSetLastError(PLATFORM_BAD_ARGUMENT_ERROR);
        return false;
    }
    return PlatformDosDateTimeToUtc(dosDate, dosTime, out);
}

std::uint32_t SetFileTimesFromDos(FileHandle file, std::uint16_t dosDate, std::uint16_t dosTime) {
    PlatformClearLastError();
    FileTime utc;
    if (!DosDateTimeToUtc(dosDate, dosTime, &utc)) {
        std::uint32_t error = PlatformLastError();
        return error != 0 ? error : PLATFORM_BAD_ARGUMENT_ERROR;
    }
    return SetFileTimes(file, &utc, &utc, &utc);
}

std::uint32_t SetFileTimes(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                           const FileTime* lastWrite) {
    if (file == INVALID_FILE_HANDLE) return PLATFORM_BAD_ARGUMENT_ERROR;
    PlatformClearLastError();
    if (PlatformSetFileTime(file, creation, lastAccess, lastWrite)) return 0;
    std::uint32_t error = PlatformLastError();
    return error != 0 ? error : PLATFORM_BAD_ARGUMENT_ERROR;
}

int FindFileInfo(const char* name, FileInfo* info) {
    if (name == nullptr || info == nullptr) return 0;
    // The first entry is all the callers need, so the search ends at once.
    FindSearch search = PlatformFindFirstFile(name, info);
    if (search == INVALID_FIND_SEARCH) return 0;
    PlatformFindClose(search);
    return 1;
}

namespace {

constexpr int DOS_YEAR_BASE = 1980;
constexpr int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool DecodeDosDateTime(std::uint16_t dosDate, std::uint16_t dosTime, DosFields* out) {
    DosFields f;
    f.day = dosDate & 0x1F;
    f.month = (dosDate >> 5) & 0x0F;
    f.year = DOS_YEAR_BASE + (dosDate >> 9);
    f.second = (dosTime & 0x1F) * 2;
    f.minute = (dosTime >> 5) & 0x3F;
    f.hour = dosTime >> 11;
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    int monthDays = DAYS_IN_MONTH[f.month - 1] + (f.month == 2 && IsLeapYear(f.year) ? 1 : 0);
    if (f.day > monthDays) return false;
    if (f.hour > 23 || f.minute > 59 || f.second > 59) return false;
    if (out != nullptr) *out = f;
    return true;
}
