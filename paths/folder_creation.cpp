// Folder creation and the existence tests it rests on, for Windows-style
// paths in PATH_CAPACITY buffers; the platform calls behind them are in
// path_platform_*.cpp.
#include "paths/folder_creation.h"

#include <cstring>

#include "paths/path_platform.h"
#include "paths/path_utils.h"

namespace {

// The level at which CreatePath starts: the first level below 'C:\' (the
// second backslash ends it), or below '\\server\share' (the fifth does).
constexpr int FIRST_LEVEL_BELOW_DRIVE = 2;
constexpr int FIRST_LEVEL_BELOW_SHARE = 5;

}  // namespace

bool DirectoryExists(const char* path) {
    if (path == nullptr) return false;
    std::uint32_t attributes = PlatformGetFileAttributes(path);
    return attributes != PLATFORM_NO_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_BIT_FOLDER) != 0;
}

bool FileExists(const char* name) {
    FileInfo info;
    if (FindFileInfo(name, &info) == 0) return false;
    return (info.attributes & FILE_ATTRIBUTE_BIT_FOLDER) == 0;
}

bool CreateOneDirectory(const char* path) {
    if (path == nullptr) return false;
    return PlatformCreateDirectory(path);
}

// Levels are created from the top down; the drive root and a UNC server and
// share are never created, and levels made before a failure stay.
bool CreatePath(const char* path) {
    if (path == nullptr) return false;
    if (DirectoryExists(path)) return true;
    std::size_t length = std::strlen(path);
    // A longer path would be cut in the prefix buffer and name another folder.
    if (length >= PATH_CAPACITY) return false;
    int level = std::strstr(path, "\\\\") != nullptr ? FIRST_LEVEL_BELOW_SHARE : FIRST_LEVEL_BELOW_DRIVE;
    for (;; ++level) {
        std::size_t end = SeparatorIndex(path, level);
        char prefix[PATH_CAPACITY];
        CopyTextN(prefix, sizeof prefix, path, end);
        if (!DirectoryExists(prefix) && !CreateOneDirectory(prefix)) return false;
        if (end >= length) return true;
    }
}

bool CreateFolderPath(const char* path) {
    if (path == nullptr) return false;
    char work[PATH_CAPACITY];
    CopyText(work, sizeof work, path);
    StripSeparator(work);
    return CreatePath(work);
}

namespace {

// Length of the leading part of path that names known or one of its
// parents, in whole components: a folder "ab" shares nothing with "a".
std::size_t SharedFolderLength(const char* path, const KnownFolder* known) {
    if (known == nullptr || known->path[0] == '\0') return 0;
    std::size_t shared = 0;
    std::size_t i = 0;
    for (;; ++i) {
        char a = path[i];
        char b = known->path[i];
        bool endA = a == '\0' || a == PATH_SEPARATOR;
        bool endB = b == '\0' || b == PATH_SEPARATOR;
        if (endA && endB) {
            shared = i;
            if (a == '\0' || b == '\0') return shared;
            continue;
        }
        if (a != b) return shared;
    }
}

}  // namespace

bool CreateFolderPathFrom(const char* path, KnownFolder* known) {
    if (path == nullptr) return false;
    std::size_t length = std::strlen(path);
    if (length >= PATH_CAPACITY) return false;
    std::size_t shared = SharedFolderLength(path, known);
    bool made = false;
    if (shared > 0 && shared < length) {
        // Every level below the shared part is missing or newly made by
        // someone else: create each, probing only when a create is refused.
        made = true;
        for (std::size_t end = shared + 1; made; ++end) {
            while (end < length && path[end] != PATH_SEPARATOR) ++end;
            char prefix[PATH_CAPACITY];
            CopyTextN(prefix, sizeof prefix, path, end);
            if (!CreateOneDirectory(prefix) && !DirectoryExists(prefix)) made = false;
            if (end >= length) break;
        }
    }
    // Nothing known to share, or the memory was stale: probe from the top.
    if (!made && !CreatePath(path)) return false;
    if (known != nullptr) CopyText(known->path, sizeof known->path, path);
    return true;
}

FileHandle CreateNewFileWithFolders(const char* path, KnownFolder* known, NewFileOutcome* outcome) {
    *outcome = NewFileOutcome::FAILED;
    if (path == nullptr) return INVALID_FILE_HANDLE;
    char folder[PATH_CAPACITY];
    GetDirectoryPart(path, folder, sizeof folder);
    // A bare name would land in whatever the current folder happens to be.
    if (folder[0] == '\0') return INVALID_FILE_HANDLE;
    FileHandle file = FileCreateNew(path, outcome);
    if (*outcome != NewFileOutcome::PATH_MISSING) return file;
    StripSeparator(folder);
    if (!CreateFolderPathFrom(folder, known)) {
        *outcome = NewFileOutcome::FAILED;
        return INVALID_FILE_HANDLE;
    }
    file = FileCreateNew(path, outcome);
    // Missing again right after its folders were made: something is in the way.
    if (*outcome == NewFileOutcome::PATH_MISSING) *outcome = NewFileOutcome::FAILED;
    return file;
}

FileHandle CreateFileWithFolders(const char* path) {
    NewFileOutcome outcome;
    FileHandle file = CreateNewFileWithFolders(path, nullptr, &outcome);
    if (outcome != NewFileOutcome::EXISTS) return file;
    // A read-only, hidden or system file could not be replaced otherwise.
    if (FileExists(path)) ClearFileAttributes(path);
    return FileOpen(path, "wb");
}

bool IsRemovableDrive(const char* path) {
    char root[PATH_CAPACITY];
    // Without a root there is no drive to ask about.
    if (!GetRootPath(path, root, sizeof root)) return false;
    return PlatformGetDriveType(root) == DRIVE_TYPE_REMOVABLE;
}
