// File identity from the device and inode numbers.
#include <sys/stat.h>

#include "archive/file_identity.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"

bool GetPathIdentity(const char* path, FileIdentity* out) {
    char host[PATH_CAPACITY];
    struct stat status;
    // stat follows symbolic links, so a link yields the identity of its target and a dangling link
    // yields false. On failure out is left unwritten.
    if (!ToWholeHostPath(path, host, sizeof host) || stat(host, &status) != 0) return false;
    out->volume = static_cast<std::uint64_t>(status.st_dev);
    out->index = static_cast<std::uint64_t>(status.st_ino);
    out->links = static_cast<std::uint32_t>(status.st_nlink);
    return true;
}
