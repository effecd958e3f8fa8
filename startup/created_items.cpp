// The record of what a run created: a list, newest first, of the paths
// noted. Newest first is deepest first, because a folder is always noted
// before anything inside it. A path that cannot be noted (no memory) is
// simply left after the run: nothing is ever deleted that was not noted.
#include "startup/created_items.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "archive/file_access.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"

namespace {


// How long a folder in use is tried again: about two seconds in all, which
// covers the moments a just ended program takes to let go of its folder.
constexpr int FOLDER_IN_USE_TRIES = 100;
constexpr unsigned FOLDER_IN_USE_PAUSE_MS = 20;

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

void FreeItems(CreatedItem* item) {
    while (item != nullptr) {
        CreatedItem* next = item->next;
        std::free(item);
        item = next;
    }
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
        if (path[at] != PATH_SEPARATOR || at == 0) continue;
        path[at] = '\0';
        NoteIfMissing(path);
        path[at] = PATH_SEPARATOR;
    }
    NoteIfMissing(path);
}

void RemoveCreatedItems() {
    // Folders to try again, deepest first: those in use, and the ones above
    // them that could not go while those were there.
    CreatedItem* again = nullptr;
    CreatedItem** againEnd = &again;
    while (newest != nullptr) {
        CreatedItem* item = newest;
        newest = item->next;
        // An attribute such as read-only would keep the item.
        ClearFileAttributes(item->path);
        if (!DirectoryExists(item->path)) {
            FileDelete(item->path);
        } else {
            FolderRemoval removal = RemoveEmptyFolder(item->path);
            if (removal == FolderRemoval::inUse || (removal == FolderRemoval::refused && again != nullptr)) {
                item->next = nullptr;
                *againEnd = item;
                againEnd = &item->next;
                continue;
            }
        }
        std::free(item);
    }
    // Until no folder is in use any more, or the time is up.
    bool waiting = again != nullptr;
    for (int tries = 0; waiting && tries < FOLDER_IN_USE_TRIES; ++tries) {
        PauseMilliseconds(FOLDER_IN_USE_PAUSE_MS);
        waiting = false;
        for (CreatedItem** link = &again; *link != nullptr;) {
            CreatedItem* item = *link;
            FolderRemoval removal = RemoveEmptyFolder(item->path);
            if (removal == FolderRemoval::removed) {
                *link = item->next;
                std::free(item);
                continue;
            }
            if (removal == FolderRemoval::inUse) waiting = true;
            link = &item->next;
        }
    }
    FreeItems(again);
}

void ForgetCreatedItems() {
    FreeItems(newest);
    newest = nullptr;
}
