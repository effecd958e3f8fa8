// Containment of resolved paths and device names. Paths are UTF-8, where no
// byte of a multi-byte character is a '\', ':', '.' or ' ', so scans go
// byte by byte.
#include "paths/path_containment.h"

#include <cstdint>
#include <cstring>

#include "paths/bounded_text.h"
#include "paths/full_path.h"
#include "paths/path_utils.h"

namespace {

constexpr char DRIVE_MARK = ':';

// The end of the component that starts at position.
const char* ComponentEnd(const char* position) {
    while (*position != '\0' && *position != PATH_SEPARATOR) ++position;
    return position;
}

bool OnlyDotsAndSpaces(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] != '.' && text[i] != ' ') return false;
    return true;
}

// The three letters of a device name, upper-cased, as one number; a byte
// that is no letter cannot make one.
constexpr std::uint32_t Letters(char a, char b, char c) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16;
}
constexpr std::size_t DEVICE_LETTERS = 3;

std::uint32_t LettersOf(const char* text) {
    return Letters(static_cast<char>(text[0] & ~0x20), static_cast<char>(text[1] & ~0x20),
                   static_cast<char>(text[2] & ~0x20));
}

// The one containment rule, on resolved paths: the part of target below
// folder, or nullptr when target does not lie inside it. The folder and a
// separator must be the target's prefix (a root has its own separator), so
// 'dest\' itself, as a folder entry's target ends, is inside with nothing
// below it, while 'destx' is not. The prefix is compared byte for byte, with
// case: a spelling that differs in case names the same folder on Windows but
// another one on a case-sensitive file system (the native tools' hosts, a
// case-sensitive Windows folder), and a target only ever reaches another
// spelling through '..', which no sound name needs. Both paths are resolved;
// false when either cannot be or the folder is too long for its separator.
const char* PartBelowFolder(const char* folder, const char* target, char* resolvedTarget) {
    char resolvedFolder[PATH_CAPACITY];
    const char here[] = {'.', '\0'};  // on the stack: the empty folder is the current one
    if (!ResolveFullPath(folder[0] != '\0' ? folder : here, resolvedFolder, sizeof resolvedFolder) ||
        !ResolveFullPath(target, resolvedTarget, PATH_CAPACITY) || AppendSeparator(resolvedFolder) == nullptr)
        return nullptr;
    std::size_t prefix = std::strlen(resolvedFolder);
    if (std::strncmp(resolvedTarget, resolvedFolder, prefix) != 0) return nullptr;
    return resolvedTarget + prefix;
}

}  // namespace

bool IsReservedDeviceName(const char* component, std::size_t length) {
    // The platform reads only the part before the first dot, without its
    // trailing spaces: 'NUL .txt' is NUL.
    std::size_t base = 0;
    while (base < length && component[base] != '.') ++base;
    while (base > 0 && component[base - 1] == ' ') --base;
    if (base < DEVICE_LETTERS) return false;
    const std::uint32_t letters = LettersOf(component);
    if (base == DEVICE_LETTERS)
        return letters == Letters('C', 'O', 'N') || letters == Letters('P', 'R', 'N') ||
               letters == Letters('A', 'U', 'X') || letters == Letters('N', 'U', 'L');
    // COM and LPT take a port number, '1' to '9'.
    const char digit = component[DEVICE_LETTERS];
    return base == DEVICE_LETTERS + 1 && digit >= '1' && digit <= '9' &&
           (letters == Letters('C', 'O', 'M') || letters == Letters('L', 'P', 'T'));
}

bool IsInsideFolder(const char* path, const char* folder) {
    char resolvedPath[PATH_CAPACITY];
    return PartBelowFolder(folder, path, resolvedPath) != nullptr;
}

bool ResolveContainedPath(const char* folder, const char* target, char* out, std::size_t capacity) {
    char resolvedTarget[PATH_CAPACITY];
    const char* below = PartBelowFolder(folder, target, resolvedTarget);
    if (below == nullptr) return false;
    for (const char* position = below; *position != '\0';) {
        const char* end = ComponentEnd(position);
        std::size_t length = static_cast<std::size_t>(end - position);
        // What the resolution left of '..' (the platform does not always
        // take it away: '...\' may become '..\') would climb out again.
        if (std::memchr(position, DRIVE_MARK, length) != nullptr || IsReservedDeviceName(position, length) ||
            OnlyDotsAndSpaces(position, length))
            return false;
        position = *end != '\0' ? end + 1 : end;
    }
    if (std::strlen(resolvedTarget) >= capacity) return false;
    CopyText(out, capacity, resolvedTarget);
    return true;
}
