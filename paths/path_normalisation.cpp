// Normalisation and containment of paths. Paths are UTF-8, where no byte of
// a multi-byte character is a '\', '.' or ' ', so scans go byte by byte;
// engine paths hold '\' only (names have had their '/' turned already).
#include "paths/path_normalisation.h"

#include <cstring>

#include "paths/bounded_text.h"
#include "paths/full_path.h"
#include "paths/path_utils.h"

namespace {

constexpr char SEPARATOR = '\\';
constexpr char DRIVE_MARK = ':';

// Three letters each; COM and LPT take a port number behind them.
constexpr char PLAIN_DEVICES[] = "CONPRNAUXNUL";
constexpr char PORT_DEVICES[] = "COMLPT";
constexpr std::size_t DEVICE_LETTERS = 3;

// The end of the component that starts at position.
const char* ComponentEnd(const char* position) {
    while (*position != '\0' && *position != SEPARATOR) ++position;
    return position;
}

// Length of the root: 'C:\' 3, '\' 1, '\\server\share\' (which covers
// '\\?\C:\' too); 0 for a relative path.
std::size_t RootLength(const char* path) {
    if (path[0] == SEPARATOR && path[1] == SEPARATOR) {
        const char* p = path + 2;
        for (int i = 0; i < 2 && *p != '\0'; ++i) {
            p = ComponentEnd(p);
            if (*p == SEPARATOR) ++p;
        }
        return static_cast<std::size_t>(p - path);
    }
    if (path[0] != '\0' && path[1] == DRIVE_MARK) return path[2] == SEPARATOR ? 3 : 2;
    return path[0] == SEPARATOR ? 1 : 0;
}

// The first three letters of text are one of the devices in table, by case.
bool StartsWithDevice(const char* text, const char* table) {
    for (; *table != '\0'; table += DEVICE_LETTERS) {
        std::size_t i = 0;
        while (i < DEVICE_LETTERS && (text[i] & ~0x20) == table[i]) ++i;
        if (i == DEVICE_LETTERS) return true;
    }
    return false;
}

// A port number of COMn and LPTn: '1' to '9' or a superscript 1, 2 or 3
// (U+00B9, U+00B2, U+00B3 in UTF-8).
bool IsPortNumber(const unsigned char* u, std::size_t length) {
    if (length == 1) return u[0] >= '1' && u[0] <= '9';
    return length == 2 && u[0] == 0xC2 && (u[1] == 0xB9 || u[1] == 0xB2 || u[1] == 0xB3);
}

}  // namespace

bool NormalisePath(const char* path, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    if (path == nullptr) return false;
    const std::size_t root = RootLength(path);
    if (root >= capacity) return false;
    CopyTextN(out, capacity, path, root);
    std::size_t used = root;
    for (const char* position = path + root; *position != '\0';) {
        const char* end = ComponentEnd(position);
        std::size_t length = static_cast<std::size_t>(end - position);
        const char* component = position;
        position = *end != '\0' ? end + 1 : end;
        if (length == 0 || (length == 1 && component[0] == '.')) continue;
        if (length == 2 && component[0] == '.' && component[1] == '.') {
            while (used > root && out[used - 1] != SEPARATOR) --used;
            if (used > root) --used;  // the separator before the component
            out[used] = '\0';
            continue;
        }
        while (length > 0 && (component[length - 1] == '.' || component[length - 1] == ' ')) --length;
        const bool separate = used > 0 && out[used - 1] != SEPARATOR;
        if (length == 0 || used + separate + length >= capacity) {
            out[0] = '\0';
            return false;
        }
        if (separate) out[used++] = SEPARATOR;
        std::memcpy(out + used, component, length);
        used += length;
        out[used] = '\0';
    }
    return true;
}

bool ResolvePath(const char* path, char* out, std::size_t capacity) {
    char full[PATH_CAPACITY];
    if (!ResolveFullPath(path[0] != '\0' ? path : ".", full, sizeof full)) {
        out[0] = '\0';
        return false;
    }
    return NormalisePath(full, out, capacity);
}

bool IsReservedDeviceName(const char* component, std::size_t length) {
    // The platform reads only the part before the first dot, without its
    // trailing spaces: 'NUL .txt' is NUL.
    std::size_t base = 0;
    while (base < length && component[base] != '.') ++base;
    while (base > 0 && component[base - 1] == ' ') --base;
    if (base < DEVICE_LETTERS) return false;
    if (base == DEVICE_LETTERS) return StartsWithDevice(component, PLAIN_DEVICES);
    return StartsWithDevice(component, PORT_DEVICES) &&
           IsPortNumber(reinterpret_cast<const unsigned char*>(component) + DEVICE_LETTERS, base - DEVICE_LETTERS);
}

bool ResolveContainedPath(const char* folder, const char* target, bool mayBeFolder, char* out,
                          std::size_t capacity) {
    out[0] = '\0';
    char resolvedFolder[PATH_CAPACITY];
    char resolvedTarget[PATH_CAPACITY];
    if (!ResolvePath(folder, resolvedFolder, sizeof resolvedFolder) ||
        !ResolvePath(target, resolvedTarget, sizeof resolvedTarget) || AppendSeparator(resolvedFolder) == nullptr)
        return false;
    // The folder and a separator as prefix; a root ('C:\') has its own.
    std::size_t prefix = std::strlen(resolvedFolder);
    const char* below = resolvedTarget + prefix;
    if (std::strncmp(resolvedTarget, resolvedFolder, prefix - 1) == 0 && resolvedTarget[prefix - 1] == '\0') {
        if (!mayBeFolder) return false;
        below = "";
    } else if (std::strncmp(resolvedTarget, resolvedFolder, prefix) != 0) {
        return false;
    }
    for (const char* position = below; *position != '\0';) {
        const char* end = ComponentEnd(position);
        std::size_t length = static_cast<std::size_t>(end - position);
        if (std::memchr(position, DRIVE_MARK, length) != nullptr || IsReservedDeviceName(position, length))
            return false;
        position = *end != '\0' ? end + 1 : end;
    }
    if (std::strlen(resolvedTarget) >= capacity) return false;
    CopyText(out, capacity, resolvedTarget);
    return true;
}
