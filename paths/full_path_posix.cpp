// Path resolution on posix: a path without a root of its own ('\\srv\share',
// 'C:\', '\') is taken from the current folder, then the
// platform-independent rules apply. A drive root stays, as Windows keeps it,
// so that the builder can resolve the targets of a Windows destination here.
#include <unistd.h>

#include <cstring>

#include "paths/bounded_text.h"
#include "paths/full_path.h"
#include "paths/host_path.h"
#include "paths/path_utils.h"

std::size_t PlatformFullPath(const char* path, char* out, std::size_t capacity) {
    char whole[PATH_CAPACITY] = "";
    char root[PATH_CAPACITY];
    if (!GetRootPath(path, root, sizeof root)) {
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
