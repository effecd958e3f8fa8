// Path operations on Windows-style paths in PATH_CAPACITY buffers of UTF-8.
// Scans step by whole characters; UTF-8 never puts '\\', ':' or '.' inside a
// multi-byte character, so byte scans for them are as good.
#include "paths/path_utils.h"

#include <cstring>

#include "paths/utf8_text.h"

namespace {

constexpr char DRIVE_MARK = ':';
constexpr char EXTENSION_MARK = '.';
// 'C:\' is the longest path whose final backslash is part of its root.
constexpr std::size_t DRIVE_ROOT_LENGTH = 3;

// Copies count bytes of source (which may lie inside out) into out.
char* MoveText(char* out, std::size_t capacity, const char* source, std::size_t count) {
    // The move must allow overlap: callers such as GetFileName may be given an out that is path
    // itself, with the name further along in it. A count that does not fit is cut to leave one
    // byte for the terminator, so '.html' with capacity 4 becomes '.ht'.
    if (out == nullptr || capacity == 0) return out;
    if (count > capacity - 1) count = capacity - 1;
    std::memmove(out, source, count);
    out[count] = '\0';
    return out;
}

// The last position in [path, end) holding mark, stepping back by character.
const char* FindLastByCharacter(const char* path, char mark) {
    // Starts on the terminator and steps before testing, so the first character is tested too and
    // an empty path gives nullptr.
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
        // Tested again at each step, so a pattern that merely ends in '*.*' also takes names
        // without a dot: 'r*.*' matches 'readme'.
        if (std::strcmp(pattern, ALL_ENTRIES_PATTERN) == 0) return true;
        if (std::strcmp(pattern, "*") == 0) return true;
        if (pattern[0] == '\0') return name[0] == '\0';
        if (pattern[0] == '*') {
            // The character after the star is taken literally or as '?'.
            // '?' stands for one whole character.
            char c = pattern[1];
            // Tries each place where the character after the star could stand and recurses on the
            // rest. For '*.txt' against 'a.b.txt' the first dot fails ('b' is not 't') and the
            // second succeeds. The lone '*' has returned above, so c is never the terminator and
            // pattern + 2 stays within the text.
            for (const char* at = name; *at != '\0'; at = NextCharacter(at)) {
                if (c == '?' && Matches(NextCharacter(at), pattern + 2)) return true;
                // One byte, not one character: c may be the first byte of a longer character,
                // whose remaining bytes are then compared one by one.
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

// Letters are compared with case, so '*.TXT' does not match 'a.txt'; a caller that wants otherwise
// must bring both to one case first.
bool WildcardMatch(const char* name, const char* pattern) {
    if (name == nullptr || pattern == nullptr) return false;
    return Matches(name, pattern);
}

char* AppendSeparator(char* path) {
    if (path == nullptr) return nullptr;
    std::size_t length = std::strlen(path);
    // An empty path stays empty, since a lone backslash would turn the current folder into a root.
    if (length == 0) return path;
    if (length >= PATH_CAPACITY - 1) return nullptr;
    if (path[length - 1] != PATH_SEPARATOR) {
        path[length] = PATH_SEPARATOR;
        path[length + 1] = '\0';
    }
    return path;
}

char* StripSeparator(char* path) {
    if (path == nullptr) return nullptr;
    std::size_t length = std::strlen(path);
    // Goes by length: 'C:\' keeps its backslash, while 'C:\a\' becomes 'C:\a'. At most one
    // backslash is removed.
    if (length > DRIVE_ROOT_LENGTH && path[length - 1] == PATH_SEPARATOR) path[length - 1] = '\0';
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
        // When out is path itself, a path without a dot is left as it was instead of being
        // emptied.
        if (out != path) out[0] = '\0';
        return nullptr;
    }
    return MoveText(out, capacity, dot, std::strlen(dot));
}

bool ReplaceExtension(char* path, const char* extension) {
    if (path == nullptr) return false;
    char* dot = FindExtension(path);
    // The extension brings its own dot: 'a.txt' with '.bak' becomes 'a.bak'. With nullptr the old
    // extension is just cut off.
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
    // A backslash takes precedence over the colon, which matters only for forms like 'C:b.txt'. A
    // path ending in a backslash gives the empty text, not nullptr.
    if (const char* separator = FindLastByCharacter(path, PATH_SEPARATOR)) return separator + 1;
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
    // The split is where GetFileName starts, so the separator stays with the folder: 'C:\a\b.txt'
    // gives 'C:\a\'.
    return MoveText(out, capacity, path, static_cast<std::size_t>(FindFileNamePart(path) - path));
}

// A leading '\' or '\\' is never cut, nor the backslash of 'C:\'.
bool RemoveLastComponent(char* path) {
    if (path == nullptr) return false;
    char* cut = path;
    char* scan = path;
    if (*scan == PATH_SEPARATOR) {
        cut = ++scan;
        if (*scan == PATH_SEPARATOR) cut = ++scan;
    }
    // cut trails the scan at the last place the path may be ended. 'C:\a\b' is cut at index 4 to
    // 'C:\a', then at index 3 to 'C:\', because the colon branch puts cut behind the root's
    // backslash.
    while (*scan != '\0') {
        if (*scan == PATH_SEPARATOR) {
            cut = scan;
        } else if (*scan == DRIVE_MARK) {
            cut = ++scan;
            if (*cut == PATH_SEPARATOR) ++cut;
        }
        // After a colon this steps over the character that follows it.
        scan = const_cast<char*>(NextCharacter(scan));
    }
    // Nothing is left behind the root. GetRootPath relies on this false to end its loop.
    if (*cut == '\0') return false;
    *cut = '\0';
    return true;
}

bool IsRootPath(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    std::size_t length = std::strlen(path);
    if (length == DRIVE_ROOT_LENGTH && path[1] == DRIVE_MARK && path[2] == PATH_SEPARATOR) return true;
    if (length == 1 && path[0] == PATH_SEPARATOR) return true;
    if (path[0] == PATH_SEPARATOR && path[1] == PATH_SEPARATOR) {
        // A UNC root holds at most one backslash after the leading two.
        int further = 0;
        for (const char* c = path + 2; *c != '\0'; c = NextCharacter(c))
            if (*c == PATH_SEPARATOR) ++further;
        // '\\server\share' is a root, '\\server\share\' is not.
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
    // Shortens the copy from the end until a root remains: '\\srv\sh\dir\f' goes through
    // '\\srv\sh\dir' to '\\srv\sh'. A relative 'a\b' shrinks to the empty text and gives false.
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
    // The result can be ignored: without a root the buffer is empty and the whole path is copied.
    // The root is otherwise a prefix of path, so its length is the offset of the rest: 'C:\f'
    // gives 'f', '\\srv\sh\f' gives '\f'.
    GetRootPath(path, root, sizeof root);
    const char* rest = path + std::strlen(root);
    return MoveText(out, capacity, rest, std::strlen(rest));
}

std::size_t SeparatorIndex(const char* path, int n) {
    if (path == nullptr) return 0;
    std::size_t index = 0;
    // n counts from 1 and drops only at a separator: in 'C:\a\b' n = 2 gives 4. With fewer
    // separators, or n below 1, the result is the length of the path.
    for (; path[index] != '\0'; ++index)
        if (path[index] == PATH_SEPARATOR && --n == 0) return index;
    return index;
}

void ConvertSlashes(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        if (*text == '/') *text = PATH_SEPARATOR;
}
