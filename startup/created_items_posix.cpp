// Removing a folder on posix, where an open folder can always be removed.
#include <time.h>
#include <unistd.h>

#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "startup/created_items.h"

FolderRemoval RemoveEmptyFolder(const char* path) {
    char host[PATH_CAPACITY];
    bool removed = ToWholeHostPath(path, host, sizeof host) && rmdir(host) == 0;
    return removed ? FolderRemoval::removed : FolderRemoval::refused;
}

void PauseMilliseconds(unsigned milliseconds) {
    struct timespec pause = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}
