// The run function; see run_extraction.h. The callback table is built and
// installed twice, before Open (which may ask for the last medium) and again
// before the extraction, so that both see a fresh table.
#include "startup/run_extraction.h"

#include <cstring>

#include "archive/archive_context.h"
#include "archive/entry_list.h"
#include "paths/path_utils.h"
#include "startup/config_block.h"
#include "ui/ui_callbacks.h"

namespace {

void InstallUiCallbacks(ArchiveContext& archive) {
    UiCallbacks table;
    BuildUiCallbacks(&table);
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
    InstallUiCallbacks(archive);
    archive.Open(TheRunState().ownPath);
    ResultCode result = archive.GetResult();
    if (result == RC_OK) result = ExtractAll(archive, destination);
    archive.Close();
    return result;
}
