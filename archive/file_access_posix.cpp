// The file layer's platform calls on posix, standing in for the Win32 calls:
// open(2) flags for the creation rules (posix has no sharing modes, so they
// are not mapped), 64-bit lseek split into halves, timestamps through
// futimens, and a directory search over one folder with opendir/readdir.
// Engine paths are translated to host paths ('\' to '/') first; errno is the
// error number.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <time.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/file_access_platform.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "paths/path_utils.h"

namespace {

int AsDescriptor(FileHandle file) { return static_cast<int>(file); }

// Host form of an engine path; false (errno set) when it does not fit whole.
bool HostName(const char* name, char* out, std::size_t capacity) {
    if (ToWholeHostPath(name, out, capacity)) return true;
    errno = ENAMETOOLONG;
    return false;
}

// The part after the last '/', and the folder before it ("." when none).
const char* SplitHostName(char* host, const char** folder) {
    char* slash = std::strrchr(host, '/');
    if (slash == nullptr) {
        *folder = ".";
        return host;
    }
    if (slash == host) {
        *folder = "/";
        return slash + 1;
    }
    *slash = '\0';
    *folder = host;
    return slash + 1;
}

void FillInfo(const struct stat& status, const char* entryName, FileInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->attributes = AttributesFromPermissions(S_ISDIR(status.st_mode), (status.st_mode & S_IWUSR) != 0);
    // Posix keeps no creation time; the status-change time stands nearest.
    info->creationTime = FileTimeFromUnix(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    info->lastAccessTime = FileTimeFromUnix(status.st_atim.tv_sec, status.st_atim.tv_nsec);
    info->lastWriteTime = FileTimeFromUnix(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    std::uint64_t size = S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint64_t>(status.st_size);
    info->sizeHigh = static_cast<std::uint32_t>(size >> 32);
    info->sizeLow = static_cast<std::uint32_t>(size);
    CopyText(info->name, sizeof info->name, entryName);
}

timespec AsTimespec(const FileTime* time) {
    timespec result;
    if (time == nullptr) {
        result.tv_sec = 0;
        result.tv_nsec = UTIME_OMIT;
        return result;
    }
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    FileTimeToUnix(*time, &seconds, &nanoseconds);
    result.tv_sec = static_cast<time_t>(seconds);
    result.tv_nsec = static_cast<long>(nanoseconds);
    return result;
}

// A search needs no state after its first entry; this stands for an open one.
constexpr FindSearch FINISHED_SEARCH = 0;

}  // namespace

const std::uint32_t PLATFORM_BAD_ARGUMENT_ERROR = EINVAL;
const std::uint32_t PLATFORM_NAME_TAKEN_ERROR = EEXIST;
const std::uint32_t PLATFORM_NAME_TAKEN_ERROR_TOO = EEXIST;
const std::uint32_t PLATFORM_PATH_MISSING_ERROR = ENOENT;

std::uint32_t PlatformLastError() { return static_cast<std::uint32_t>(errno); }
void PlatformClearLastError() { errno = 0; }
void PlatformSetLastError(std::uint32_t error) { errno = static_cast<int>(error); }

FileHandle PlatformOpenFile(const char* name, const FileOpenRule& rule) {
    char host[PATH_CAPACITY];
    if (!HostName(name, host, sizeof host)) return INVALID_FILE_HANDLE;
    int flags = O_CLOEXEC;
    bool reads = (rule.access & FILE_ACCESS_READ) != 0;
    bool writes = (rule.access & FILE_ACCESS_WRITE) != 0;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (rule.creation == FileCreation::CREATE_OR_EMPTY) flags |= O_CREAT | O_TRUNC;
    if (rule.creation == FileCreation::CREATE_NEW_ONLY) flags |= O_CREAT | O_EXCL;
    int descriptor;
    do descriptor = open(host, flags, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return INVALID_FILE_HANDLE;
    // Windows does not open a folder as a file; neither do we.
    struct stat status;
    int error = 0;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    if (error != 0) {
        close(descriptor);
        errno = error;
        return INVALID_FILE_HANDLE;
    }
    return static_cast<FileHandle>(descriptor);
}

bool PlatformCloseFile(FileHandle file) { return close(AsDescriptor(file)) == 0; }

std::uint32_t PlatformSetFilePointer(FileHandle file, std::uint32_t low, std::int32_t* high, int origin) {
    static_assert(sizeof(off_t) == 8, "64-bit file offsets");
    off_t distance = static_cast<off_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*high)) << 32) | low);
    int whence = origin == SEEK_FROM_START ? SEEK_SET : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_END;
    off_t position = lseek(AsDescriptor(file), distance, whence);
    if (position < 0) return 0xFFFFFFFFu;
    std::uint64_t bits = static_cast<std::uint64_t>(position);
    *high = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
    return static_cast<std::uint32_t>(bits);
}

std::uint32_t PlatformGetFileSize(FileHandle file, std::uint32_t* high) {
    struct stat status;
    if (fstat(AsDescriptor(file), &status) != 0) return 0xFFFFFFFFu;
    std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    *high = static_cast<std::uint32_t>(size >> 32);
    return static_cast<std::uint32_t>(size);
}

// Like ReadFile on a file: reads until count or the end of the file.
// Reads until count bytes, the end of the file or an error, retrying an
// interrupted call; readSome(buffer, count, bytes before) is read or pread.
template <typename ReadSome>
static bool ReadFully(ReadSome readSome, void* buffer, std::uint32_t count, std::uint32_t* done) {
    std::uint32_t total = 0;
    while (total < count) {
        ssize_t n = readSome(static_cast<char*>(buffer) + total, count - total, total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *done = total;
            return false;
        }
        if (n == 0) break;
        total += static_cast<std::uint32_t>(n);
    }
    *done = total;
    return true;
}

bool PlatformReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
    return ReadFully([&](char* at, std::uint32_t n, std::uint32_t) { return read(AsDescriptor(file), at, n); },
                     buffer, count, done);
}

bool PlatformReadFileAt(FileHandle file, std::uint64_t offset, void* buffer, std::uint32_t count,
                        std::uint32_t* done) {
    return ReadFully([&](char* at, std::uint32_t n, std::uint32_t before) {
        return pread(AsDescriptor(file), at, n, static_cast<off_t>(offset + before));
    }, buffer, count, done);
}

// Like WriteFile: writes all of count; a full disk after some bytes is
// reported as the shorter count.
bool PlatformWriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
    std::uint32_t total = 0;
    while (total < count) {
        ssize_t n = write(AsDescriptor(file), static_cast<const char*>(buffer) + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *done = total;
            return total > 0;
        }
        total += static_cast<std::uint32_t>(n);
    }
    *done = total;
    return true;
}

bool PlatformDeleteFile(const char* name) {
    char host[PATH_CAPACITY];
    return HostName(name, host, sizeof host) && unlink(host) == 0;
}

bool PlatformReplaceFile(const char* from, const char* to) {
    char hostFrom[PATH_CAPACITY];
    char hostTo[PATH_CAPACITY];
    return HostName(from, hostFrom, sizeof hostFrom) && HostName(to, hostTo, sizeof hostTo) &&
           rename(hostFrom, hostTo) == 0;
}

// Only the read-only bit has a counterpart: it takes away every write
// permission; without it the owner may write again.
bool PlatformSetFileAttributes(const char* name, std::uint32_t attributes) {
    char host[PATH_CAPACITY];
    struct stat status;
    if (!HostName(name, host, sizeof host) || stat(host, &status) != 0) return false;
    mode_t mode = status.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_BIT_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return chmod(host, mode) == 0;
}

// As on Windows, the machine's current offset from UTC applies, not the one
// in force at the given date.
bool PlatformDosDateTimeToUtc(std::uint16_t dosDate, std::uint16_t dosTime, FileTime* out) {
    DosFields fields;
    if (!DecodeDosDateTime(dosDate, dosTime, &fields)) {
        errno = EINVAL;
        return false;
    }
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) return false;
    *out = FileTimeFromUnix(UnixSecondsOfFields(fields) - local.tm_gmtoff, 0);
    return true;
}

// Posix keeps no creation time to set.
bool PlatformSetFileTime(FileHandle file, const FileTime*, const FileTime* lastAccess,
                         const FileTime* lastWrite) {
    timespec times[2] = {AsTimespec(lastAccess), AsTimespec(lastWrite)};
    return futimens(AsDescriptor(file), times) == 0;
}

// Wildcards count in the last component only, matched by case as the file
// system itself compares; "." and ".." are never reported.
FindSearch PlatformFindFirstFile(const char* name, FileInfo* info) {
    char host[PATH_CAPACITY];
    if (!HostName(name, host, sizeof host)) return INVALID_FIND_SEARCH;
    struct stat status;
    bool hasWildcards = std::strpbrk(host, "*?") != nullptr;
    // stat() alone would accept a trailing '/', where a directory search finds nothing.
    if (!hasWildcards && stat(host, &status) != 0) return INVALID_FIND_SEARCH;
    const char* folder = nullptr;
    const char* pattern = SplitHostName(host, &folder);
    if (pattern[0] == '\0') {
        errno = ENOENT;
        return INVALID_FIND_SEARCH;
    }
    if (!hasWildcards) {
        FillInfo(status, pattern, info);
        return FINISHED_SEARCH;
    }
    DIR* directory = opendir(folder);
    if (directory == nullptr) return INVALID_FIND_SEARCH;
    FindSearch result = INVALID_FIND_SEARCH;
    while (dirent* entry = readdir(directory)) {
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
        if (!WildcardMatch(entryName, pattern)) continue;
        char full[PATH_CAPACITY];
        if (std::strlen(folder) + 1 + std::strlen(entryName) >= sizeof full) continue;
        FormatText(full, sizeof full, "%s/%s", folder, entryName);
        if (stat(full, &status) != 0) continue;
        FillInfo(status, entryName, info);
        result = FINISHED_SEARCH;
        break;
    }
    closedir(directory);
    if (result == INVALID_FIND_SEARCH) errno = ENOENT;
    return result;
}

void PlatformFindClose(FindSearch) {}
