// The platform calls the file layer stands on (file_access_win32.cpp,
// file_access_posix.cpp), shaped like the Win32 calls so that the rules for
// joining 64-bit halves and reading error numbers are written once in
// file_access.cpp. Below them, portable helpers the posix layer uses.
#pragma once
#include <cstdint>

#include "archive/file_access.h"

// What a mode character asks of the platform (see the mode table in file_access.cpp).
constexpr std::uint32_t FILE_ACCESS_READ = 0x1;
constexpr std::uint32_t FILE_ACCESS_WRITE = 0x2;
constexpr std::uint32_t FILE_SHARE_WITH_READERS = 0x1;
constexpr std::uint32_t FILE_SHARE_WITH_WRITERS = 0x2;

enum class FileCreation {
    OPEN_EXISTING_ONLY,  // fails when the file is missing
    CREATE_OR_EMPTY,     // created when missing, emptied when present
    CREATE_NEW_ONLY,     // fails when the file exists
};

struct FileOpenRule {
    char modeCharacter;
    std::uint32_t access;
    std::uint32_t sharing;
    FileCreation creation;
};

// Error number of the last failed call; ClearLastError sets it to 0.
// PLATFORM_BAD_ARGUMENT_ERROR is the platform's number for an invalid argument.
extern const std::uint32_t PLATFORM_BAD_ARGUMENT_ERROR;
// The error numbers of a create that found its name taken, and of a path
// whose folder is missing.
extern const std::uint32_t PLATFORM_NAME_TAKEN_ERROR;
extern const std::uint32_t PLATFORM_NAME_TAKEN_ERROR_TOO;
extern const std::uint32_t PLATFORM_PATH_MISSING_ERROR;
std::uint32_t PlatformLastError();
void PlatformClearLastError();
void PlatformSetLastError(std::uint32_t error);

// The invalid handle on failure. Created files get the archive attribute.
FileHandle PlatformOpenFile(const char* name, const FileOpenRule& rule);
bool PlatformCloseFile(FileHandle file);
// Moves by the 64-bit distance (low half, high half through *high); gives the
// low half of the new position and the high half through *high. All bits set
// in the result with a non-zero last error is a failure. Origins as
// SEEK_FROM_START, SEEK_FROM_CURRENT, SEEK_FROM_END.
std::uint32_t PlatformSetFilePointer(FileHandle file, std::uint32_t low, std::int32_t* high, int origin);
// Low half of the size; the high half through *high. Failure as above.
std::uint32_t PlatformGetFileSize(FileHandle file, std::uint32_t* high);
// Synchronous; the count done through *done.
bool PlatformReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done);
// Synchronous read at a 64-bit offset, until count or the end of the file.
bool PlatformReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::uint32_t count,
                        std::uint32_t* done);
bool PlatformWriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done);
bool PlatformDeleteFile(const char* name);
// Renames, replacing an existing file of the new name.
bool PlatformReplaceFile(const char* from, const char* to);
bool PlatformSetFileAttributes(const char* name, std::uint32_t attributes);
// DOS date and time, read as local time, to a UTC count; false for values
// that name no real moment (the last error then says why).
bool PlatformDosDateTimeToUtc(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out);
// Absent times are left unchanged.
bool PlatformSetFileTime(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                         const FileTime* lastWrite);
// Opens a search for name ('*' and '?' in its last component) and fills info
// with the first entry; the invalid search on no match.
using FindSearch = std::uintptr_t;
constexpr FindSearch INVALID_FIND_SEARCH = ~static_cast<FindSearch>(0);
FindSearch PlatformFindFirstFile(const char* name, FileInfo* info);
void PlatformFindClose(FindSearch search);

// Portable helpers for platforms without the Win32 calls.

// The fields of a DOS date and time, as in the ZIP application note 4.4.6
// (date: day bits 0-4, month 5-8, years since 1980 9-15; time: seconds / 2
// bits 0-4, minutes 5-10, hours 11-15).
struct DosFields {
    int year, month, day, hour, minute, second;
};
// False for a month outside 1-12, a day outside its month (leap years
// counted), an hour above 23, a minute above 59 or a second above 59.
bool DecodeDosDateTime(std::uint16_t dosDate, std::uint16_t dosTime, DosFields* out);
// Seconds from 1970-01-01 00:00:00 to the moment the fields name, the fields
// read as UTC.
std::int64_t UnixSecondsOfFields(const DosFields& fields);
// Seconds and nanoseconds since 1970-01-01 UTC to the 1601-based count, and back.
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
void FileTimeToUnix(const FileTime& time, std::int64_t* seconds, std::int64_t* nanoseconds);
// Attribute bits from what a posix file system keeps: the folder bit and the
// read-only bit (no write permission); the others have no counterpart.
std::uint32_t AttributesFromPermissions(bool isFolder, bool writable);
