// Normalisation and containment of paths. Paths are UTF-8, where no byte of
// a multi-byte character is a '\', '.' or ' ', so scans go byte by byte.
#include "paths/path_normalisation.h"

#include <cstring>

#include "paths/bounded_text.h"
#include "paths/path_platform.h"

namespace {

constexpr char SEPARATOR = '\\';
constexpr char DRIVE_MARK = ':';
constexpr char CURRENT_FOLDER[] = ".";

// '\\?\' and '\\.\': the prefixes that hand a path to the platform as it is.
constexpr std::size_t LOCAL_DEVICE_PREFIX_LENGTH = 4;
constexpr char UNC_AFTER_PREFIX[] = "UNC\\";
constexpr std::size_t DRIVE_ROOT_LENGTH = 3;
constexpr std::size_t DRIVE_LENGTH = 2;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The end of the component that starts at position.
const char* ComponentEnd(const char* position) {
    while (*position != '\0' && !IsSeparator(*position)) ++position;
    return position;
}

// Past count components (and the separator after each) from position.
const char* SkipComponents(const char* position, int count) {
    for (int i = 0; i < count && *position != '\0'; ++i) {
        position = ComponentEnd(position);
        if (IsSeparator(*position)) ++position;
    }
    return position;
}

// Length without the trailing dots and spaces.
std::size_t TrimmedLength(const char* component, std::size_t length) {
    while (length > 0 && (component[length - 1] == '.' || component[length - 1] == ' ')) --length;
    return length;
}

bool EqualsIgnoringAsciiCase(const char* text, std::size_t length, const char* upper) {
    if (std::strlen(upper) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        if (c != upper[i]) return false;
    }
    return true;
}

// A port number of COMn and LPTn: '1' to '9' or a superscript 1, 2 or 3
// (U+00B9, U+00B2, U+00B3 in UTF-8).
bool IsPortDigits(const char* text, std::size_t length) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(text);
    if (length == 1) return u[0] >= '1' && u[0] <= '9';
    return length == 2 && u[0] == 0xC2 && (u[1] == 0xB9 || u[1] == 0xB2 || u[1] == 0xB3);
}

// Removes the last component of out, never its first root bytes.
void RemoveLastComponent(char* out, std::size_t root) {
    std::size_t length = std::strlen(out);
    while (length > root && out[length - 1] != SEPARATOR) --length;
    if (length > root) --length;  // the separator before the component
    out[length] = '\0';
}

}  // namespace

std::size_t RootLength(const char* path) {
    if (path == nullptr) return 0;
    const char* p = path;
    if (IsSeparator(p[0]) && IsSeparator(p[1]) && (p[2] == '?' || p[2] == '.') && IsSeparator(p[3])) {
        p += LOCAL_DEVICE_PREFIX_LENGTH;
        if (IsDriveLetter(p[0]) && p[1] == DRIVE_MARK)
            return static_cast<std::size_t>(p - path) + (IsSeparator(p[2]) ? DRIVE_ROOT_LENGTH : DRIVE_LENGTH);
        if (std::strncmp(p, UNC_AFTER_PREFIX, sizeof UNC_AFTER_PREFIX - 1) == 0)
            return static_cast<std::size_t>(SkipComponents(p + sizeof UNC_AFTER_PREFIX - 1, 2) - path);
        return static_cast<std::size_t>(SkipComponents(p, 1) - path);  // a device: '\\.\COM1\'
    }
    if (IsSeparator(p[0]) && IsSeparator(p[1])) return static_cast<std::size_t>(SkipComponents(p + 2, 2) - path);
    if (IsDriveLetter(p[0]) && p[1] == DRIVE_MARK) return IsSeparator(p[2]) ? DRIVE_ROOT_LENGTH : DRIVE_LENGTH;
    return IsSeparator(p[0]) ? 1 : 0;
}

bool NormalisePath(const char* path, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    if (path == nullptr) return false;
    std::size_t root = RootLength(path);
    if (root >= capacity) return false;
    CopyTextN(out, capacity, path, root);
    for (char* c = out; *c != '\0'; ++c)
        if (*c == '/') *c = SEPARATOR;
    const char* position = path + root;
    while (*position != '\0') {
        if (IsSeparator(*position)) {
            ++position;
            continue;
        }
        const char* end = ComponentEnd(position);
        std::size_t length = static_cast<std::size_t>(end - position);
        position = end;
        if (length == 1 && end[-1] == '.') continue;
        if (length == 2 && end[-1] == '.' && end[-2] == '.') {
            RemoveLastComponent(out, root);
            continue;
        }
        std::size_t kept = TrimmedLength(end - length, length);
        if (kept == 0) {
            out[0] = '\0';
            return false;
        }
        std::size_t used = std::strlen(out);
        bool needsSeparator = used > 0 && out[used - 1] != SEPARATOR;
        if (used + (needsSeparator ? 1 : 0) + kept >= capacity) {
            out[0] = '\0';
            return false;
        }
        if (needsSeparator) out[used++] = SEPARATOR;
        std::memcpy(out + used, end - length, kept);
        out[used + kept] = '\0';
    }
    return true;
}

bool ResolvePath(const char* path, char* out, std::size_t capacity) {
    char full[PATH_CAPACITY];
    if (path == nullptr || path[0] == '\0') path = CURRENT_FOLDER;
    if (!PlatformFullPathName(path, full, sizeof full)) {
        if (out != nullptr && capacity > 0) out[0] = '\0';
        return false;
    }
    return NormalisePath(full, out, capacity);
}

bool IsReservedDeviceName(const char* component, std::size_t length) {
    // The platform reads only the part before the first dot, without its
    // trailing spaces: 'NUL .txt' is NUL.
    const char* dot = static_cast<const char*>(std::memchr(component, '.', length));
    std::size_t base = dot != nullptr ? static_cast<std::size_t>(dot - component) : length;
    while (base > 0 && component[base - 1] == ' ') --base;
    static const char* const PLAIN_DEVICES[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : PLAIN_DEVICES)
        if (EqualsIgnoringAsciiCase(component, base, device)) return true;
    static const char* const PORT_DEVICES[] = {"COM", "LPT"};
    constexpr std::size_t PORT_PREFIX_LENGTH = 3;
    if (base <= PORT_PREFIX_LENGTH) return false;
    for (const char* port : PORT_DEVICES)
        if (EqualsIgnoringAsciiCase(component, PORT_PREFIX_LENGTH, port) &&
            IsPortDigits(component + PORT_PREFIX_LENGTH, base - PORT_PREFIX_LENGTH))
            return true;
    return false;
}

bool ResolveContainedPath(const char* folder, const char* target, bool mayBeFolder, char* out,
                          std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    char resolvedFolder[PATH_CAPACITY];
    char resolvedTarget[PATH_CAPACITY];
    if (!ResolvePath(folder, resolvedFolder, sizeof resolvedFolder) ||
        !ResolvePath(target, resolvedTarget, sizeof resolvedTarget))
        return false;
    std::size_t prefix = std::strlen(resolvedFolder);
    if (std::strncmp(resolvedTarget, resolvedFolder, prefix) != 0) return false;
    // Only a root ends in a separator: 'C:\' holds 'C:\x' as 'C:\dest' holds 'C:\dest\x'.
    const char* below = resolvedTarget + prefix;
    if (prefix > 0 && resolvedFolder[prefix - 1] != SEPARATOR) {
        if (*below == '\0') {
            if (!mayBeFolder) return false;
        } else if (*below != SEPARATOR) {
            return false;
        } else {
            ++below;
        }
    } else if (*below == '\0' && !mayBeFolder) {
        return false;
    }
    for (const char* position = below; *position != '\0';) {
        const char* end = ComponentEnd(position);
        std::size_t length = static_cast<std::size_t>(end - position);
        if (std::memchr(position, DRIVE_MARK, length) != nullptr) return false;
        if (IsReservedDeviceName(position, length)) return false;
        position = *end != '\0' ? end + 1 : end;
    }
    if (std::strlen(resolvedTarget) >= capacity) return false;
    CopyText(out, capacity, resolvedTarget);
    return true;
}
