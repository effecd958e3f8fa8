// The rule that a run never writes over the archive it reads, asked for
// every target. The exact answer opens the target, and for a new file that
// is a lookup of a missing name: on some file systems a scan of the whole
// folder. A file with one link is reached only through its own folder (under
// aliases of its name there), so for such an archive a target in another
// folder is answered from one open of that folder, remembered for the
// targets after it. A target that exists is checked exactly once more
// before anything is written, which covers what the folder rule cannot see
// (a link planted in another folder).
#pragma once
#include "archive/file_identity.h"
#include "paths/bounded_text.h"

struct ArchiveGuard {
    bool known;         // the archive's identity; without it nothing is refused
    bool folderSettles; // one link, and its folder's identity is known
    FileIdentity archive;
    FileIdentity folder;
    char otherFolder[PATH_CAPACITY];  // the last folder found not to be the archive's
};

void StartArchiveGuard(ArchiveGuard* guard, const char* archivePath);
// Whether targetPath opens the archive, from the folder where that settles it.
bool TargetIsArchive(ArchiveGuard* guard, const char* targetPath);
// The same, always by opening the target: for a target known to exist.
bool TargetIsArchiveExactly(const ArchiveGuard* guard, const char* targetPath);
