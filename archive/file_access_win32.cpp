// The file layer's platform calls on win32, through the wide API: names are
// UTF-8 in the engine and UTF-16 here.
#include <windows.h>

#include <cstring>

#include "archive/file_access_platform.h"
#include "paths/wide_text.h"

namespace {

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// A rule with neither bit gives 0, which CreateFileW accepts: such a handle can query the file but
// not read or write it.
DWORD AccessOf(const FileOpenRule& rule) {
    DWORD access = 0;
    if (rule.access & FILE_ACCESS_READ) access |= GENERIC_READ;
    if (rule.access & FILE_ACCESS_WRITE) access |= GENERIC_WRITE;
    return access;
}

// A result of 0 makes the open exclusive. FILE_SHARE_DELETE is never requested, so while the
// handle is open others cannot delete or rename the file either.
DWORD SharingOf(const FileOpenRule& rule) {
    DWORD sharing = 0;
    if (rule.sharing & FILE_SHARE_WITH_READERS) sharing |= FILE_SHARE_READ;
    if (rule.sharing & FILE_SHARE_WITH_WRITERS) sharing |= FILE_SHARE_WRITE;
    return sharing;
}

FILETIME AsFiletime(const FileTime& time) { return FILETIME{time.low, time.high}; }

}  // namespace

const std::uint32_t PLATFORM_BAD_ARGUMENT_ERROR = ERROR_INVALID_PARAMETER;
const std::uint32_t PLATFORM_NAME_TAKEN_ERROR = ERROR_FILE_EXISTS;
// Win32 reports a taken name in two ways: CreateFileW with CREATE_NEW gives ERROR_FILE_EXISTS,
// while calls such as CreateDirectoryW give ERROR_ALREADY_EXISTS.
const std::uint32_t PLATFORM_NAME_TAKEN_ERROR_TOO = ERROR_ALREADY_EXISTS;
const std::uint32_t PLATFORM_PATH_MISSING_ERROR = ERROR_PATH_NOT_FOUND;

// The value is kept per thread and a later system call may overwrite it, so read it directly after
// the call that failed.
std::uint32_t PlatformLastError() { return GetLastError(); }
void PlatformClearLastError() { SetLastError(NO_ERROR); }
void PlatformSetLastError(std::uint32_t error) { SetLastError(error); }

FileHandle PlatformOpenFile(const char* name, const FileOpenRule& rule) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (!ToWidePath(name, wide, WIDE_PATH_CAPACITY)) return INVALID_FILE_HANDLE;
    // Any value other than the two tested falls through to OPEN_EXISTING, which never creates a
    // file. CREATE_ALWAYS empties a file that is already there.
    DWORD creation = rule.creation == FileCreation::CREATE_OR_EMPTY   ? CREATE_ALWAYS
                     : rule.creation == FileCreation::CREATE_NEW_ONLY ? CREATE_NEW
                                                                      : OPEN_EXISTING;
    // Without FILE_FLAG_OVERLAPPED the handle is synchronous and keeps a file pointer, which the
    // reads and writes below depend on.
    HANDLE file = CreateFileW(wide, AccessOf(rule), SharingOf(rule), nullptr, creation,
                              FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return INVALID_FILE_HANDLE;
    return reinterpret_cast<FileHandle>(file);
}

bool PlatformCloseFile(FileHandle file) { return CloseHandle(AsHandle(file)) != 0; }

// The origins are FILE_BEGIN, FILE_CURRENT and FILE_END by value.
std::uint32_t PlatformSetFilePointer(FileHandle file, std::uint32_t low, std::int32_t* high, int origin) {
    // low and high together are one signed 64-bit distance: one byte back is low 0xFFFFFFFF with
    // high -1. On return high holds the upper half of the new position.
    LONG highPart = *high;
    DWORD result = SetFilePointer(AsHandle(file), static_cast<LONG>(low), &highPart,
                                  static_cast<DWORD>(origin));
    *high = highPart;
    // 0xFFFFFFFF marks failure but is also a valid low half, for instance of position 0x1FFFFFFFF;
    // only the last error tells the two apart.
    return result;
}

std::uint32_t PlatformGetFileSize(FileHandle file, std::uint32_t* high) {
    DWORD highPart = 0;
    // A file of 4 GiB + 5 bytes gives high 1 and low 5. As with the file pointer, a low half of
    // 0xFFFFFFFF needs the last error to be understood.
    DWORD low = GetFileSize(AsHandle(file), &highPart);
    *high = highPart;
    return low;
}

bool PlatformReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the end shows in done and not in
    // the return value.
    BOOL ok = ReadFile(AsHandle(file), buffer, count, &read, nullptr);
    *done = read;
    return ok != 0;
}

// A synchronous handle takes the offset from the OVERLAPPED record; reading
// at or past the end fails with ERROR_HANDLE_EOF, which is a read of 0 here.
bool PlatformReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::uint32_t count,
                        std::uint32_t* done) {
    OVERLAPPED at = {};
    // The offset is split into halves: 0x123456789 becomes Offset 0x23456789 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    // On a synchronous handle this also moves the file pointer behind the bytes read, so a
    // following PlatformReadFile continues from there.
    BOOL ok = ReadFile(AsHandle(file), buffer, count, &read, &at);
    *done = read;
    return ok != 0 || GetLastError() == ERROR_HANDLE_EOF;
}

bool PlatformWriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
    DWORD written = 0;
    BOOL ok = WriteFile(AsHandle(file), buffer, count, &written, nullptr);
    *done = written;
    return ok != 0;
}

bool PlatformDeleteFile(const char* name) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    // The && keeps DeleteFileW from seeing a buffer that the conversion did not fill.
    return ToWidePath(name, wide, WIDE_PATH_CAPACITY) && DeleteFileW(wide) != 0;
}

bool PlatformReplaceFile(const char* from, const char* to) {
    wchar_t wideFrom[WIDE_PATH_CAPACITY];
    wchar_t wideTo[WIDE_PATH_CAPACITY];
    // MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails instead of turning
    // into a copy and a delete.
    return ToWidePath(from, wideFrom, WIDE_PATH_CAPACITY) && ToWidePath(to, wideTo, WIDE_PATH_CAPACITY) &&
           MoveFileExW(wideFrom, wideTo, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool PlatformSetFileAttributes(const char* name, std::uint32_t attributes) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    return ToWidePath(name, wide, WIDE_PATH_CAPACITY) && SetFileAttributesW(wide, attributes) != 0;
}

bool PlatformDosDateTimeToUtc(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out) {
    FILETIME local;
    FILETIME utc;
    // Fails on fields that form no date, such as month 0, and leaves out untouched. Date 0x5821
    // with time 0x6000 is 2024-01-01 12:00:00.
    if (!DosDateTimeToFileTime(dosDate, dosTime, &local)) return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    *out = FileTime{utc.dwLowDateTime, utc.dwHighDateTime};
    return true;
}

bool PlatformSetFileTime(FileHandle file, const FileTime* creation, const FileTime* lastAccess,
                         const FileTime* lastWrite) {
    // Each record is filled only when its time is given; otherwise SetFileTime gets nullptr for it
    // and leaves that time of the file as it is.
    FILETIME c, a, w;
    if (creation) c = AsFiletime(*creation);
    if (lastAccess) a = AsFiletime(*lastAccess);
    if (lastWrite) w = AsFiletime(*lastWrite);
    return SetFileTime(AsHandle(file), creation ? &c : nullptr, lastAccess ? &a : nullptr,
                       lastWrite ? &w : nullptr) != 0;
}

// Reports the first match only. On success the search stays open and the caller must end it with
// PlatformFindClose; on failure info is not written.
FindSearch PlatformFindFirstFile(const char* name, FileInfo* info) {
    wchar_t wide[WIDE_PATH_CAPACITY];
    if (!ToWidePath(name, wide, WIDE_PATH_CAPACITY)) return INVALID_FIND_SEARCH;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide, &found);
    if (search == INVALID_HANDLE_VALUE) return INVALID_FIND_SEARCH;
    *info = FileInfo{};
    info->attributes = found.dwFileAttributes;
    info->creationTime = FileTime{found.ftCreationTime.dwLowDateTime, found.ftCreationTime.dwHighDateTime};
    info->lastAccessTime = FileTime{found.ftLastAccessTime.dwLowDateTime, found.ftLastAccessTime.dwHighDateTime};
    info->lastWriteTime = FileTime{found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime};
    info->sizeHigh = found.nFileSizeHigh;
    info->sizeLow = found.nFileSizeLow;
    // The capacities are in bytes of UTF-8, where one UTF-16 unit can take up to three.
    FromWide(found.cFileName, info->name, sizeof info->name);
    FromWide(found.cAlternateFileName, info->shortName, sizeof info->shortName);
    return reinterpret_cast<FindSearch>(search);
}

// Search handles must go to FindClose; CloseHandle does not accept them.
void PlatformFindClose(FindSearch search) { FindClose(reinterpret_cast<HANDLE>(search)); }
