// One extraction run: the run's buffers, the walk over the selected entries
// in central-directory order, and the rule that the run stops at the first
// entry that fails, deleting that entry's file and keeping earlier ones.
// Test is the same run with testOnly set: everything is read and decoded,
// and nothing on disk is created, replaced, asked about or deleted.
#include "extract/extraction_driver.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/entry_names.h"
#include "archive/volumes.h"
#include "extract/archive_guard.h"
#include "extract/data_limits.h"
#include "extract/entry_extraction.h"
#include "extract/entry_output.h"
#include "extract/parallel_extraction.h"
#include "extract/record_result.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"

namespace {

// Values of the operation field; nothing in this program reads them.
constexpr std::uint32_t OPERATION_EXTRACT = 5;
constexpr std::uint32_t OPERATION_TEST = 7;


void CloseArchiveFile(ArchiveContext* archive) {
    if (archive->archiveFile != INVALID_FILE_HANDLE) FileClose(archive->archiveFile);
    archive->archiveFile = INVALID_FILE_HANDLE;
}

// The whole run behind Extract and Test; operation says which.
void RunExtraction(ArchiveContext* archive, std::uint32_t operation, const PatternList* include,
                   const PatternList* exclude, const void* filter) {
    archive->operation = operation;
    if (!PrepareEngine(archive)) return;
    ExtractEntries(archive, include, exclude, filter);
    ReleaseEngine(archive);
}

}  // namespace

bool PrepareEngine(ArchiveContext* archive) {
    archive->inflateWindow = static_cast<std::uint8_t*>(std::calloc(INFLATE_BUFFER_SIZE, 1));
    archive->entryReader = static_cast<EntryReader*>(std::calloc(1, sizeof(EntryReader)));
    if (archive->inflateWindow == nullptr || archive->entryReader == nullptr ||
        !AttachReader(archive->entryReader, archive, &archive->entryState, &archive->callbacks,
                      archive)) {
        ReleaseEngine(archive);
        archive->result = RC_NO_MEMORY;
        return false;
    }
    archive->inflateState.Attach(archive->inflateWindow);
    return true;
}

void ReleaseEngine(ArchiveContext* archive) {
    if (archive->entryReader != nullptr) DetachReader(archive->entryReader);
    std::free(archive->entryReader);
    std::free(archive->inflateWindow);
    archive->entryReader = nullptr;
    archive->inflateWindow = nullptr;
    // No dangling links into the freed buffers between runs.
    archive->inflateState.Attach(nullptr);
}

void CreateFolderEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath,
                       KnownFolder* known) {
    if (archive->testOnly) return;
    char folder[PATH_CAPACITY];
    CopyText(folder, sizeof folder, targetPath);
    StripSeparator(folder);
    // Folders usually come after their parent: one create then does, and
    // only a refused one needs the walk from the top.
    if (CreateOneDirectory(folder) || DirectoryExists(folder)) {
        CopyText(known->path, sizeof known->path, folder);
    } else if (!CreateFolderPathFrom(folder, known)) {
        RecordFirstResult(archive, RC_ACCESS_DENIED);
        return;
    }
    SetFileAttributesTo(targetPath, entry->attributes & ~FILE_ATTRIBUTE_BIT_FOLDER);
}

void NoteBeforeWrite(ArchiveContext* archive, const char* targetPath) {
    if (archive->beforeWrite != nullptr) archive->beforeWrite(targetPath);
}

void ExtractListedEntry(ArchiveContext* archive, const EntryRecord* entry, std::uint64_t dataLimit,
                        ArchiveGuard* guard, KnownFolder* known) {
    const bool writing = !archive->testOnly;
    char targetPath[PATH_CAPACITY];
    targetPath[0] = '\0';
    BuildTargetPath(archive, entry->name, targetPath, sizeof targetPath);

    const bool contained = ResolveEntryTarget(archive, entry, targetPath, sizeof targetPath);
    // Stops before anything is written; the archive file stays as it is.
    if (contained && writing && TargetIsArchive(guard, targetPath)) {
        RecordFirstResult(archive, RC_TARGET_IS_ARCHIVE);
        return;
    }
    if (NotifyFileStart(archive, entry->name, targetPath) != 1) {
        RecordFirstResult(archive, RC_ABORTED);
        return;
    }
    // Announced, so that the user learns which entry it is, and refused
    // before anything exists for it: the failure path below, which
    // deletes the target, is never reached, as the target may name a
    // file outside the destination.
    if (!contained) {
        RecordFirstResult(archive, RC_BAD_DATA);
        return;
    }
    if (writing) NoteBeforeWrite(archive, targetPath);

    if (IsFolderEntry(entry)) {
        // A folder is never asked about; an existing one keeps its contents.
        CreateFolderEntry(archive, entry, targetPath, known);
        return;
    }
    // Testing touches no file on disk, so there is nothing to replace.
    EntryOutput output = {};
    if (writing && OpenEntryOutput(archive, entry, targetPath, guard, known, &output) != OutputAnswer::READY)
        return;  // skipped, or ended with its code recorded
    ExtractEntry(archive, entry, targetPath, dataLimit);
    // The new file of a failed entry is deleted, a replaced file stays as
    // it was: only a whole, verified entry takes the target's place.
    if (writing) FinishEntryOutput(archive, targetPath, &output);
}

void ExtractEntries(ArchiveContext* archive, const PatternList* include, const PatternList* exclude,
                    const void* filter) {
    EntryList* entries = NewList(archive, LIST_KIND_ENTRY);
    if (entries == nullptr) {
        RecordFirstResult(archive, RC_NO_MEMORY);
        return;
    }
    archive->ReadDirectory(include, exclude, filter, entries, nullptr);
    if (archive->result != RC_OK) {
        FreeList(archive, entries);
        return;
    }
    DataLimits limits;
    if (!BuildDataLimits(entries, &limits)) {
        RecordFirstResult(archive, RC_NO_MEMORY);
        FreeList(archive, entries);
        return;
    }

    const bool writing = !archive->testOnly;
    archive->archiveFile = INVALID_FILE_HANDLE;
    if (!archive->multiVolume) {
        archive->archiveFile = FileOpen(archive->archivePath, "rb");
        if (archive->archiveFile == INVALID_FILE_HANDLE) {
            RecordFirstResult(archive, RC_ACCESS_DENIED);
            FreeDataLimits(&limits);
            FreeList(archive, entries);
            return;
        }
    }

    // By identity, not by name: the platform opens the archive under aliases
    // ('setup.exe.', 'setup.exe ', its short name) that no text comparison sees.
    ArchiveGuard guard = {};
    if (writing) StartArchiveGuard(&guard, archive->archivePath);
    KnownFolder known = {};
    // A split or spanned set is read volume after volume, by one thread.
    const std::uint32_t workers = archive->multiVolume ? 0 : ExtractionWorkerCount(archive, entries);
    if (workers < 2 || !ExtractInParallel(archive, entries, &limits, &guard, &known, workers)) {
        std::uint32_t index = 0;
        for (RecordNode* node = entries->first; node != nullptr && archive->result == RC_OK;
             node = node->next, ++index) {
            const EntryRecord* entry = static_cast<const EntryRecord*>(node->record);
            if (archive->archiveFile == INVALID_FILE_HANDLE || entry->diskNumber != archive->currentVolume) {
                if (!OpenVolume(archive, entry->diskNumber)) {
                    RecordFirstResult(archive, RC_VOLUME_MISSING);  // never a silent success
                    break;
                }
            }
            ExtractListedEntry(archive, entry, limits.limits[index], &guard, &known);
        }
    }

    FreeDataLimits(&limits);
    FreeList(archive, entries);
    CloseArchiveFile(archive);
}

void ArchiveContext::Extract(const PatternList* include, const PatternList* exclude,
                             const void* filter) {
    RunExtraction(this, OPERATION_EXTRACT, include, exclude, filter);
}

void ArchiveContext::Test() {
    PatternList* everything = NewList(this, LIST_KIND_PATTERN);
    if (everything == nullptr) {
        RecordFirstResult(this, RC_NO_MEMORY);
        return;
    }
    if (AddPattern(this, everything, ALL_ENTRIES_PATTERN) == RC_OK) {
        testOnly = 1;
        RunExtraction(this, OPERATION_TEST, everything, nullptr, nullptr);
        testOnly = 0;
    }
    FreeList(this, everything);
}
