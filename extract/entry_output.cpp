// The output file of one file entry: created new, or a temporary file beside
// the file it is to replace.
#include "extract/entry_output.h"

#include "archive/archive_context.h"
#include "extract/record_result.h"
#include "paths/temp_name.h"

namespace {

void CloseOutput(ArchiveContext* archive) {
    if (archive->outputFile != INVALID_FILE_HANDLE) FileClose(archive->outputFile);
    archive->outputFile = INVALID_FILE_HANDLE;
}

}  // namespace

OutputAnswer OpenEntryOutput(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath,
                             const ArchiveGuard* guard, KnownFolder* known, EntryOutput* output) {
    archive->outputFile = INVALID_FILE_HANDLE;
    output->replacing = false;
    CopyText(output->writePath, sizeof output->writePath, targetPath);

    NewFileOutcome outcome;
    archive->outputFile = CreateNewFileWithFolders(targetPath, known, &outcome);
    if (outcome == NewFileOutcome::CREATED) return OutputAnswer::READY;
    if (outcome != NewFileOutcome::EXISTS) {
        output->writePath[0] = '\0';  // nothing of this entry to delete
        RecordFirstResult(archive, RC_ACCESS_DENIED);
        return OutputAnswer::FAILED;
    }

    output->writePath[0] = '\0';
    if (TargetIsArchiveExactly(guard, targetPath)) {
        RecordFirstResult(archive, RC_TARGET_IS_ARCHIVE);
        return OutputAnswer::FAILED;
    }
    ReplaceAnswer answer = CheckExistingTarget(archive, entry, targetPath);
    if (answer == ReplaceAnswer::SKIP) return OutputAnswer::SKIP;
    if (answer == ReplaceAnswer::CANCEL) {
        RecordFirstResult(archive, RC_ABORTED);
        return OutputAnswer::CANCEL;
    }
    if (answer == ReplaceAnswer::REFUSE) {
        RecordFirstResult(archive, RC_REPLACE_REFUSED);
        return OutputAnswer::FAILED;
    }
    // A folder of the target's name cannot be replaced by a file.
    if (!DirectoryExists(targetPath))
        archive->outputFile = CreateTempFile(targetPath, REPLACING_FILE_SUFFIX, output->writePath, sizeof output->writePath);
    if (archive->outputFile == INVALID_FILE_HANDLE) {
        output->writePath[0] = '\0';
        RecordFirstResult(archive, RC_ACCESS_DENIED);
        return OutputAnswer::FAILED;
    }
    output->replacing = true;
    return OutputAnswer::READY;
}

void FinishEntryOutput(ArchiveContext* archive, const char* targetPath, EntryOutput* output) {
    CloseOutput(archive);
    if (output->writePath[0] == '\0') return;
    if (archive->result == RC_OK && output->replacing) {
        // A read-only, hidden or system file could not be replaced otherwise.
        ClearFileAttributes(targetPath);
        if (!FileReplace(output->writePath, targetPath)) RecordFirstResult(archive, RC_ACCESS_DENIED);
    }
    if (archive->result != RC_OK) FileDelete(output->writePath);
    output->writePath[0] = '\0';
}
