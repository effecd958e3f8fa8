// Removing a folder on posix.
#include <unistd.h>

#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "startup/created_items.h"

bool RemoveEmptyFolder(const char* path) {
    char host[PATH_CAPACITY];
    return ToWholeHostPath(path, host, sizeof host) && rmdir(host) == 0;
}
