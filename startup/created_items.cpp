// The record of what a run created: a list, newest first, of the paths
// noted. Newest first is deepest first, because a folder is always noted
// before anything inside it. A path that cannot be noted (no memory) is
// simply left after the run: nothing is ever deleted that was not noted.
#include "startup/created_items.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "archive/file_access.h"
#include "paths/path_utils.h"

namespace {

constexpr char SEPARATOR = '\\';

struct CreatedItem {
    CreatedItem* next;
    char path[1];  // as long as the path needs
};

CreatedItem* newest = nullptr;

bool Exists(const char* path) {
    FileInfo info;
    return DirectoryExists(path) || FindFileInfo(path, &info) != 0;
}

void NoteIfMissing(const char* path) {
    if (path[0] == '\0' || IsRootPath(path) || Exists(path)) return;
    std::size_t length = std::strlen(path);
    CreatedItem* item = static_cast<CreatedItem*>(std::malloc(offsetof(CreatedItem, path) + length + 1));
    if (item == nullptr) return;
    std::memcpy(item->path, path, length + 1);
    item->next = newest;
    newest = item;
}

}  // namespace

void NoteTargetBeforeWrite(const char* targetPath) {
    char path[PATH_CAPACITY];
    CopyText(path, sizeof path, targetPath);
    StripSeparator(path);
    char root[PATH_CAPACITY] = "";
    GetRootPath(path, root, sizeof root);
    // Every folder on the way, from the top down, then the target itself.
    for (std::size_t at = std::strlen(root); path[at] != '\0'; ++at) {
        if (path[at] != SEPARATOR || at == 0) continue;
        path[at] = '\0';
        NoteIfMissing(path);
        path[at] = SEPARATOR;
    }
    NoteIfMissing(path);
}

void RemoveCreatedItems() {
    while (newest != nullptr) {
        CreatedItem* item = newest;
        newest = item->next;
        // An attribute such as read-only would keep the item.
        ClearFileAttributes(item->path);
        if (DirectoryExists(item->path)) {
            RemoveEmptyFolder(item->path);
        } else {
            FileDelete(item->path);
        }
        std::free(item);
    }
}

void ForgetCreatedItems() {
    while (newest != nullptr) {
        CreatedItem* item = newest;
        newest = item->next;
        std::free(item);
    }
}
