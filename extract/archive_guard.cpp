#include "extract/archive_guard.h"

#include <cstring>

#include "paths/path_utils.h"

void StartArchiveGuard(ArchiveGuard* guard, const char* archivePath) {
    *guard = ArchiveGuard{};
    guard->known = GetPathIdentity(archivePath, &guard->archive);
    if (!guard->known) return;
    if (guard->archive.links != 1) return;  // a second name may lie in any folder
    char folder[PATH_CAPACITY];
    GetDirectoryPart(archivePath, folder, sizeof folder);
    guard->folderSettles = folder[0] != '\0' && GetPathIdentity(folder, &guard->folder);
}

bool TargetIsArchiveExactly(const ArchiveGuard* guard, const char* targetPath) {
    FileIdentity target;
    return guard->known && GetPathIdentity(targetPath, &target) && SameFile(target, guard->archive);
}

bool TargetIsArchive(ArchiveGuard* guard, const char* targetPath) {
    if (!guard->known) return false;
    if (guard->folderSettles) {
        char folder[PATH_CAPACITY];
        GetDirectoryPart(targetPath, folder, sizeof folder);
        if (folder[0] != '\0') {
            if (std::strcmp(folder, guard->otherFolder) == 0) return false;
            FileIdentity identity;
            // No folder yet, no file in it; a folder that exists but cannot
            // be queried is left to the check of an existing target.
            if (!GetPathIdentity(folder, &identity)) return false;
            if (!SameFile(identity, guard->folder)) {
                CopyText(guard->otherFolder, sizeof guard->otherFolder, folder);
                return false;
            }
        }
    }
    return TargetIsArchiveExactly(guard, targetPath);
}
