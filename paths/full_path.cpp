// Resolving paths and the containment test on resolved paths.
#include "paths/full_path.h"

#include <cstring>

#include "paths/bounded_text.h"
#include "paths/path_utils.h"

namespace {


bool IsTrimmed(char c) { return c == '.' || c == ' '; }

}  // namespace

bool ResolveDotsInPlace(char* path, std::size_t capacity) {
    char root[PATH_CAPACITY];
    if (!GetRootPath(path, root, sizeof root)) return false;
    // One byte beyond a path buffer: each component is appended with a
    // separator, which the last one gives back at the end, so that a path
    // that fills its buffer still resolves (as the platform's own
    // resolution lets it).
    char out[PATH_CAPACITY + 1];
    CopyText(out, sizeof out, root);
    AppendSeparator(out);  // a UNC root reads '\\server\share'
    const std::size_t rootLength = std::strlen(out);
    const char* p = path + std::strlen(root);
    while (*p != '\0') {
        while (*p == PATH_SEPARATOR) ++p;
        const char* end = p;
        while (*end != '\0' && *end != PATH_SEPARATOR) ++end;
        std::size_t length = static_cast<std::size_t>(end - p);
        bool up = length == 2 && p[0] == '.' && p[1] == '.';
        bool dot = length == 1 && p[0] == '.';
        // The last component loses its trailing dots and spaces (which may
        // leave nothing of it); the ones before keep theirs.
        if (*end == '\0' && !up) {
            while (length > 0 && IsTrimmed(p[length - 1])) --length;
        }
        if (dot) length = 0;
        if (up) {
            std::size_t at = std::strlen(out);
            if (at > rootLength) {
                out[at - 1] = '\0';  // the separator behind the last component
                char* last = std::strrchr(out, PATH_SEPARATOR);
                last[1] = '\0';
                if (std::strlen(out) < rootLength) out[rootLength] = '\0';
            }
        } else if (length > 0) {
            std::size_t at = std::strlen(out);
            if (at + length + 1 >= sizeof out) return false;
            std::memcpy(out + at, p, length);
            out[at + length] = PATH_SEPARATOR;
            out[at + length + 1] = '\0';
        }
        p = end;
    }
    // A separator behind the last component only where the path ended with
    // one, as the platform gives it; a root keeps its own.
    std::size_t at = std::strlen(out);
    std::size_t given = std::strlen(path);
    if (at > rootLength && path[given - 1] != PATH_SEPARATOR) out[at - 1] = '\0';
    if (std::strlen(out) >= capacity) return false;
    CopyText(path, capacity, out);
    return true;
}

bool ResolveFullPath(const char* path, char* out, std::size_t capacity) {
    if (capacity == 0) return false;
    if (path == nullptr || path[0] == '\0' || PlatformFullPath(path, out, capacity) == 0) {
        out[0] = '\0';
        return false;
    }
    return true;
}
