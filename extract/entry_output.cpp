// The output file of one file entry: created new, or a temporary file beside
// the file it is to replace.
#include "extract/entry_output.h"

#include <cstring>

#include "archive/archive_context.h"
#include "extract/record_result.h"

namespace {

// Temporary names are "~zt" and four hex digits, short so that they fit
// wherever the target's own name does. A name left by an earlier run that
// was killed is stepped over; this many taken names in a row mean the folder
// refuses new files for another reason.
constexpr char TEMP_PREFIX[] = "~zt";
constexpr std::uint32_t TEMP_DIGITS = 4;
constexpr std::uint32_t TEMP_ATTEMPTS = 64;

// Numbers go on across entries and runs of the process, so a run seldom
// meets its own leftovers twice.
std::uint32_t g_nextTempNumber = 0;

void CloseOutput(ArchiveContext* archive) {
    if (archive->outputFile != INVALID_FILE_HANDLE) FileClose(archive->outputFile);
    archive->outputFile = INVALID_FILE_HANDLE;
}

// The temporary file in targetPath's folder, created new; false when none
// could be made (the folder exists: it holds the target).
bool CreateTempBeside(ArchiveContext* archive, const char* targetPath, EntryOutput* output) {
    char folder[PATH_CAPACITY];
    GetDirectoryPart(targetPath, folder, sizeof folder);
    static const char HEX[] = "0123456789ABCDEF";
    for (std::uint32_t attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        std::uint32_t number = g_nextTempNumber++;
        char name[sizeof TEMP_PREFIX + TEMP_DIGITS];
        std::memcpy(name, TEMP_PREFIX, sizeof TEMP_PREFIX - 1);
        for (std::uint32_t d = 0; d < TEMP_DIGITS; ++d)
            name[sizeof TEMP_PREFIX - 1 + d] = HEX[(number >> (4 * (TEMP_DIGITS - 1 - d))) & 0xF];
        name[sizeof TEMP_PREFIX - 1 + TEMP_DIGITS] = '\0';
        // A name cut to the capacity would be another file's.
        if (std::strlen(folder) + std::strlen(name) >= PATH_CAPACITY) return false;
        CopyText(output->writePath, sizeof output->writePath, folder);
        AppendText(output->writePath, sizeof output->writePath, name);
        NewFileOutcome outcome;
        archive->outputFile = FileCreateNew(output->writePath, &outcome);
        if (outcome == NewFileOutcome::CREATED) return true;
        if (outcome != NewFileOutcome::EXISTS) return false;
    }
    return false;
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
    // A folder of the target's name cannot be replaced by a file.
    if (DirectoryExists(targetPath) || !CreateTempBeside(archive, targetPath, output)) {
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
