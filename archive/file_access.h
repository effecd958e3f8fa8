// The file layer: every file the program touches goes through these free
// functions. They keep no state and never record a ResultCode; callers turn
// the failure values (-1, the invalid handle, 0) into codes.
#pragma once
#include <cstdint>

#include "paths/bounded_text.h"

// Opaque handle of an open file; all bits set marks "no file".
using FileHandle = std::uintptr_t;
constexpr FileHandle INVALID_FILE_HANDLE = ~static_cast<FileHandle>(0);

// A 100-nanosecond count since 1601-01-01 UTC, low half first.
struct FileTime {
    std::uint32_t low;
    std::uint32_t high;
};

// Attribute bits the program uses.
constexpr std::uint32_t FILE_ATTRIBUTE_BIT_READONLY = 0x01;
constexpr std::uint32_t FILE_ATTRIBUTE_BIT_HIDDEN = 0x02;
constexpr std::uint32_t FILE_ATTRIBUTE_BIT_SYSTEM = 0x04;
constexpr std::uint32_t FILE_ATTRIBUTE_BIT_FOLDER = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_BIT_ARCHIVE = 0x20;

// A name in UTF-8: a whole path fits, so does the 8.3 name (at most 12
// characters of up to three bytes each).
constexpr std::uint32_t FILE_INFO_NAME_CAPACITY = PATH_CAPACITY;
constexpr std::uint32_t FILE_INFO_SHORT_NAME_CAPACITY = 37;

// One directory entry; the same record describes a zip entry in the replace
// question. The fields of the platform's find-data record, names in UTF-8.
struct FileInfo {
    std::uint32_t attributes;
    FileTime creationTime;
    FileTime lastAccessTime;
    FileTime lastWriteTime;
    std::uint32_t sizeHigh;
    std::uint32_t sizeLow;
    std::uint32_t reserved0;
    std::uint32_t reserved1;
    char name[FILE_INFO_NAME_CAPACITY];
    char shortName[FILE_INFO_SHORT_NAME_CAPACITY];
};

constexpr int SEEK_FROM_START = 0;
constexpr int SEEK_FROM_CURRENT = 1;
constexpr int SEEK_FROM_END = 2;

// Only the first character of mode counts: r w a b v n (see file_access.cpp).
FileHandle FileOpen(const char* name, const char* mode);

// How an attempt to create a file that must not exist yet came out.
enum class NewFileOutcome {
    CREATED,       // the handle is open for writing
    EXISTS,        // something of that name is there already; nothing was touched
    PATH_MISSING,  // a folder on the way is missing
    FAILED,        // refused for any other reason
};
// Creates name for writing only when nothing of that name exists, in one
// platform call: the answer itself says whether the name was taken, so a
// new file needs no look-up first.
FileHandle FileCreateNew(const char* name, NewFileOutcome* outcome);
// Renames from to to, replacing a file there; false when refused.
bool FileReplace(const char* from, const char* to);
int FileClose(FileHandle file);
std::int64_t FileSeek(FileHandle file, std::int64_t distance, int origin);
std::int64_t FileTell(FileHandle file);
std::int64_t FileSize(FileHandle file);
// Bytes read; 0 at end of file; -1 on failure.
std::int32_t FileRead(FileHandle file, void* buffer, std::uint32_t count);
std::int32_t FileWrite(FileHandle file, const void* buffer, std::uint32_t count);
// A read at offset, with no seek before it: each worker thread reads the
// archive through its own handle this way. As FileRead otherwise (fewer
// bytes only at the end of the file, 0 at or past it); where the handle's
// own position stands afterwards is the platform's (Win32 moves it).
std::int32_t FileReadAt(FileHandle file, std::int64_t offset, void* buffer, std::uint32_t count);
int FileDelete(const char* name);
// 0, or the platform's error number.
std::uint32_t SetFileAttributesTo(const char* name, std::uint32_t attributes);
std::uint32_t ClearFileAttributes(const char* name);
std::uint32_t SetFileTimesFromDos(FileHandle file, std::uint16_t dosDate, std::uint16_t dosTime);
std::uint32_t SetFileTimes(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                           const FileTime* lastWrite);
// 1 and the record filled for the first match ('*' and '?' allowed), else 0.
int FindFileInfo(const char* name, FileInfo* info);

// DOS date and time as local time to a UTC 100-nanosecond count; false for an
// impossible date or time. Shared by SetFileTimesFromDos and the replace question.
bool DosDateTimeToUtc(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out);
