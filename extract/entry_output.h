// The output file of one file entry. A new target is created in place with
// one create-new call; an existing one that the user lets go is never opened:
// the entry is decoded into a temporary file beside it, which replaces it
// only once the entry has passed every check, so a damaged, cancelled or
// failed entry leaves the old file as it was.
#pragma once
#include "archive/entry_list.h"
#include "extract/archive_guard.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"

class ArchiveContext;

// The suffix of the temporary file a replacing entry is decoded into: its
// name is the digits of paths/temp_name.h, then this, beside the target.
constexpr char REPLACING_FILE_SUFFIX[] = ".~zt";

enum class OutputAnswer {
    READY,   // outputFile is open; ExtractEntry may run
    SKIP,    // the user keeps the existing file; nothing was created
    CANCEL,  // the user ended the run at the question (RC_ABORTED recorded)
    FAILED,  // nothing was created (RC_ACCESS_DENIED, RC_TARGET_IS_ARCHIVE or RC_REPLACE_REFUSED recorded)
};

struct EntryOutput {
    char writePath[PATH_CAPACITY];  // the target itself, or the temporary file
    bool replacing;                 // writePath is a temporary file beside the target
};

// Opens archive->outputFile for the entry: creates targetPath new (its
// folders too, when the platform says they are missing, starting below
// known); when it exists and is not the archive (RC_TARGET_IS_ARCHIVE, FAILED),
// asks CheckExistingTarget and, on a replace, creates the temporary file instead.
OutputAnswer OpenEntryOutput(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath,
                             const ArchiveGuard* guard, KnownFolder* known, EntryOutput* output);
// After ExtractEntry: with no code recorded, the temporary file (if any)
// replaces the target, attributes cleared first (RC_ACCESS_DENIED when that
// is refused); with a code recorded, what this entry wrote is deleted and
// an existing target stays untouched. Closes outputFile in every case.
void FinishEntryOutput(ArchiveContext* archive, const char* targetPath, EntryOutput* output);
