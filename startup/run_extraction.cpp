// The run function; see run_extraction.h. The callback table is built and
// installed twice, before Open (which may ask for the last medium) and again
// before the extraction, so that both see a fresh table. The archive's
// options change the table: never asking replaces the questions, cleaning
// up notes what each entry is about to create.
#include "startup/run_extraction.h"

#include <cstring>

#include "archive/archive_context.h"
#include "archive/entry_list.h"
#include "paths/path_utils.h"
#include "startup/config_block.h"
#include "startup/created_items.h"
#include "startup/ui_format.h"
#include "ui/ui_callbacks.h"

namespace {

// Never asking: no window. A file that may not be replaced without asking
// is refused, naming the entry for the result message; nobody cancelled.
ReplaceAnswer RefuseOverwriteQuestion(std::uint32_t, const FileInfo*, const FileInfo* entry) {
    RunState& run = TheRunState();
    if (run.replaceWithoutAsking) return ReplaceAnswer::REPLACE;
    CopyText(run.refusedEntry, sizeof run.refusedEntry, entry->name);
    return ReplaceAnswer::REFUSE;
}
// The medium question's answer is a cancel's.

int CancelVolumeQuestion(std::uint32_t, char*, std::uint32_t, std::int32_t, std::int32_t) { return 0; }

void InstallUiCallbacks(ArchiveContext& archive) {
    UiCallbacks table;
    BuildUiCallbacks(&table);
    if (HasOption(OPTION_NEVER_ASK)) {
        // Without a password prompt the entry that needs one ends with
        // RC_BAD_PASSWORD: the archive cannot be opened without someone.
        table.askForPassword = {nullptr, 0};
        table.confirmOverwrite = {RefuseOverwriteQuestion, 0};
        table.askForVolume = {CancelVolumeQuestion, 0};
    }
    // With the clean-up option every target's new folders and file are
    // noted before the engine creates anything for it.
    archive.beforeWrite = HasOption(OPTION_CLEAN_UP) ? NoteTargetBeforeWrite : nullptr;
    archive.SetUiCallbacks(&table);
}

ResultCode ExtractAll(ArchiveContext& archive, const char* destination) {
    InstallUiCallbacks(archive);
    PatternList* patterns = NewList(&archive, LIST_KIND_PATTERN);
    if (patterns == nullptr) return RC_NO_MEMORY;
    // A pattern that could not be added would select nothing and pass as success.
    ResultCode result = AddPattern(&archive, patterns, ALL_ENTRIES_PATTERN);
    if (result == RC_OK) {
        ExtractOptions options;
        std::memset(&options, 0, sizeof options);
        options.size = EXTRACT_OPTIONS_SIZE;
        options.keepFolders = 1;
        CopyText(options.destination, sizeof options.destination, destination);
        StripSeparator(options.destination);
        archive.SetOptions(OPTIONS_KIND_EXTRACT, &options);
        archive.Extract(patterns, nullptr, nullptr);
        result = archive.GetResult();
    }
    FreeList(&archive, patterns);
    return result;
}

}  // namespace

ResultCode RunExtraction(const char* destination) {
    ArchiveContext& archive = TheArchive();
    ForgetCreatedItems();
    InstallUiCallbacks(archive);
    archive.Open(TheRunState().ownPath);
    ResultCode result = archive.GetResult();
    if (result == RC_OK) result = ExtractAll(archive, destination);
    archive.Close();
    return result;
}

void CleanUpAfterRun() {
    if (HasOption(OPTION_CLEAN_UP)) RemoveCreatedItems();
}
