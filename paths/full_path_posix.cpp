// Path resolution on posix: a relative path is taken from the current
// folder, then the platform-independent rules apply.
#include <unistd.h>

#include <cstring>

#include "paths/bounded_text.h"
#include "paths/full_path.h"
#include "paths/host_path.h"

std::size_t PlatformFullPath(const char* path, char* out, std::size_t capacity) {
    char whole[PATH_CAPACITY] = "";
    if (path[0] != '\\') {
        char host[PATH_CAPACITY];
        if (getcwd(host, sizeof host) == nullptr) return 0;
        ToEnginePath(host, whole, sizeof whole);
        AppendText(whole, sizeof whole, "\\");
    }
    if (std::strlen(whole) + std::strlen(path) >= sizeof whole) return 0;
    AppendText(whole, sizeof whole, path);
    if (!ResolveDotsInPlace(whole, sizeof whole) || std::strlen(whole) >= capacity) return 0;
    CopyText(out, capacity, whole);
    return std::strlen(out);
}
