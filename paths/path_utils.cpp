// Path operations on Windows-style paths in PATH_CAPACITY buffers of UTF-8.
// Scans step by whole characters; UTF-8 never puts '\\', ':' or '.' inside a
// multi-byte character, so byte scans for them are as good.
#include "paths/path_utils.h"

#include <cstring>

#include "paths/path_platform.h"
#include "paths/utf8_text.h"

namespace {

constexpr char SEPARATOR = '\\';
constexpr char DRIVE_MARK = ':';
constexpr char EXTENSION_MARK = '.';
// 'C:\' is the longest path whose final backslash is part of its root.
constexpr std::size_t DRIVE_ROOT_LENGTH = 3;
// The level at which CreatePath starts: the first level below 'C:\' (the
// second backslash ends it), or below '\\server\share' (the fifth does).
constexpr int FIRST_LEVEL_BELOW_DRIVE = 2;
constexpr int FIRST_LEVEL_BELOW_SHARE = 5;

// Copies count bytes of source (which may lie inside out) into out.
char* MoveText(char* out, std::size_t capacity, const char* source, std::size_t count) {
    if (out == nullptr || capacity == 0) return out;
    if (count > capacity - 1) count = capacity - 1;
    std::memmove(out, source, count);
    out[count] = '\0';
    return out;
}

// The last position in [path, end) holding mark, stepping back by character.
const char* FindLastByCharacter(const char* path, char mark) {
    const char* position = path + std::strlen(path);
    while (position > path) {
        position = PreviousCharacter(path, position);
        if (*position == mark) return position;
    }
    return nullptr;
}

const char* FindFirstByCharacter(const char* path, char mark) {
    for (const char* position = path; *position != '\0'; position = NextCharacter(position))
        if (*position == mark) return position;
    return nullptr;
}

bool Matches(const char* name, const char* pattern) {
    for (;;) {
        if (std::strcmp(pattern, "*.*") == 0) return true;
        if (std::strcmp(pattern, "*") == 0) return true;
        if (pattern[0] == '\0') return name[0] == '\0';
        if (pattern[0] == '*') {
            // The character after the star is taken literally or as '?'.
            // '?' stands for one whole character.
            char c = pattern[1];
            for (const char* at = name; *at != '\0'; at = NextCharacter(at)) {
                if (c == '?' && Matches(NextCharacter(at), pattern + 2)) return true;
                if (c != '?' && *at == c && Matches(at + 1, pattern + 2)) return true;
            }
            return false;
        }
        if (name[0] == '\0') return false;
        if (pattern[0] == '?') {
            name = NextCharacter(name);
        } else {
            if (pattern[0] != name[0]) return false;
            ++name;
        }
        ++pattern;
    }
}

}  // namespace

void UpperCase(char* text) {
    UpperCaseUtf8(text);
}

bool SamePathIgnoringCase(const char* a, const char* b) {
    char upperA[PATH_CAPACITY];
    char upperB[PATH_CAPACITY];
    CopyText(upperA, sizeof upperA, a);
    CopyText(upperB, sizeof upperB, b);
    UpperCase(upperA);
    UpperCase(upperB);
    return std::strcmp(upperA, upperB) == 0;
}

bool WildcardMatch(const char* name, const char* pattern) {
    if (name == nullptr || pattern == nullptr) return false;
    return Matches(name, pattern);
}

char* AppendSeparator(char* path) {
    if (path == nullptr) return nullptr;
    std::size_t length = std::strlen(path);
    if (length == 0) return path;
    if (length >= PATH_CAPACITY - 1) return nullptr;
    if (path[length - 1] != SEPARATOR) {
        path[length] = SEPARATOR;
        path[length + 1] = '\0';
    }
    return path;
}

char* StripSeparator(char* path) {
    if (path == nullptr) return nullptr;
    std::size_t length = std::strlen(path);
    if (length > DRIVE_ROOT_LENGTH && path[length - 1] == SEPARATOR) path[length - 1] = '\0';
    return path;
}

const char* FindExtension(const char* path) {
    if (path == nullptr) return nullptr;
    return FindLastByCharacter(path, EXTENSION_MARK);
}

char* FindExtension(char* path) { return const_cast<char*>(FindExtension(static_cast<const char*>(path))); }

char* GetExtension(const char* path, char* out, std::size_t capacity) {
    if (path == nullptr || out == nullptr || capacity == 0) return nullptr;
    const char* dot = FindExtension(path);
    if (dot == nullptr) {
        if (out != path) out[0] = '\0';
        return nullptr;
    }
    return MoveText(out, capacity, dot, std::strlen(dot));
}

bool ReplaceExtension(char* path, const char* extension) {
    if (path == nullptr) return false;
    char* dot = FindExtension(path);
    if (dot != nullptr) {
        *dot = '\0';
        if (extension != nullptr)
            CopyText(dot, PATH_CAPACITY - static_cast<std::size_t>(dot - path), extension);
        return true;
    }
    if (extension != nullptr) AppendText(path, PATH_CAPACITY, extension);
    return true;
}

const char* FindFileNamePart(const char* path) {
    if (path == nullptr) return nullptr;
    if (const char* separator = FindLastByCharacter(path, SEPARATOR)) return separator + 1;
    if (const char* colon = FindFirstByCharacter(path, DRIVE_MARK)) return colon + 1;
    return path;
}

char* FindFileNamePart(char* path) {
    return const_cast<char*>(FindFileNamePart(static_cast<const char*>(path)));
}

char* GetFileName(const char* path, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return out;
    if (path == nullptr) {
        out[0] = '\0';
        return out;
    }
    const char* name = FindFileNamePart(path);
    return MoveText(out, capacity, name, std::strlen(name));
}

char* GetDirectoryPart(const char* path, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return out;
    if (path == nullptr) {
        out[0] = '\0';
        return out;
    }
    return MoveText(out, capacity, path, static_cast<std::size_t>(FindFileNamePart(path) - path));
}

// A leading '\' or '\\' is never cut, nor the backslash of 'C:\'.
bool RemoveLastComponent(char* path) {
    if (path == nullptr) return false;
    char* cut = path;
    char* scan = path;
    if (*scan == SEPARATOR) {
        cut = ++scan;
        if (*scan == SEPARATOR) cut = ++scan;
    }
    while (*scan != '\0') {
        if (*scan == SEPARATOR) {
            cut = scan;
        } else if (*scan == DRIVE_MARK) {
            cut = ++scan;
            if (*cut == SEPARATOR) ++cut;
        }
        // After a colon this steps over the character that follows it.
        scan = const_cast<char*>(NextCharacter(scan));
    }
    if (*cut == '\0') return false;
    *cut = '\0';
    return true;
}

bool IsRootPath(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    std::size_t length = std::strlen(path);
    if (length == DRIVE_ROOT_LENGTH && path[1] == DRIVE_MARK && path[2] == SEPARATOR) return true;
    if (length == 1 && path[0] == SEPARATOR) return true;
    if (path[0] == SEPARATOR && path[1] == SEPARATOR) {
        // A UNC root holds at most one backslash after the leading two.
        int further = 0;
        for (const char* c = path + 2; *c != '\0'; c = NextCharacter(c))
            if (*c == SEPARATOR) ++further;
        return further <= 1;
    }
    return false;
}

bool GetRootPath(const char* path, char* out, std::size_t capacity) {
    if (path == nullptr) {
        if (out != nullptr && capacity != 0) out[0] = '\0';
        return false;
    }
    char work[PATH_CAPACITY];
    CopyText(work, sizeof work, path);
    for (;;) {
        if (IsRootPath(work)) {
            CopyText(out, capacity, work);
            return true;
        }
        if (!RemoveLastComponent(work)) {
            if (out != nullptr && capacity != 0) out[0] = '\0';
            return false;
        }
    }
}

char* StripRootPath(const char* path, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return out;
    if (path == nullptr) {
        out[0] = '\0';
        return out;
    }
    char root[PATH_CAPACITY];
    GetRootPath(path, root, sizeof root);
    const char* rest = path + std::strlen(root);
    return MoveText(out, capacity, rest, std::strlen(rest));
}

std::size_t SeparatorIndex(const char* path, int n) {
    if (path == nullptr) return 0;
    std::size_t index = 0;
    for (; path[index] != '\0'; ++index)
        if (path[index] == SEPARATOR && --n == 0) return index;
    return index;
}

void ConvertSlashes(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        if (*text == '/') *text = SEPARATOR;
}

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
        bool endA = a == '\0' || a == SEPARATOR;
        bool endB = b == '\0' || b == SEPARATOR;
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
            while (end < length && path[end] != SEPARATOR) ++end;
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
