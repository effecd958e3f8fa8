// The survey goes through the engine so that it sees exactly what the stub
// will, split sets and data in front of the archive included.
#include "tools/pack/archive_survey.h"

#include <cstring>

#include "archive/archive_context.h"
#include "archive/entry_names.h"
#include "archive/zip_format.h"
#include "paths/host_path.h"
#include "paths/path_utils.h"
#include "startup/result_codes.h"
#include "tools/pack/zip_records.h"

// Opens the archive in the engine's shared object, lists the entries under ALL_ENTRIES_PATTERN and
// copies each into survey. The totals are added to what survey already holds, so it should come in
// fresh.
std::string SurveyArchive(const std::string& path, ArchiveSurvey* survey) {
    // An equal size is refused too, since the terminator needs the last byte of enginePath.
    if (path.size() >= PATH_CAPACITY) return "the path " + path + " is too long";
    char enginePath[PATH_CAPACITY];
    ToEnginePath(path.c_str(), enginePath, sizeof enginePath);
    UiCallbacks table;
    // Every callback is null during the survey; table stays alive until after Close.
    std::memset(&table, 0, sizeof table);
    ArchiveContext& archive = TheArchive();
    archive.SetUiCallbacks(&table);
    ResultCode code = archive.Open(enginePath);
    if (code == RC_OK) {
        PatternList* include = NewList(&archive, LIST_KIND_PATTERN);
        EntryList* entries = NewList(&archive, LIST_KIND_ENTRY);
        if (include != nullptr && entries != nullptr && AddPattern(&archive, include, ALL_ENTRIES_PATTERN) == RC_OK &&
            archive.ReadDirectory(include, nullptr, nullptr, entries, nullptr) && archive.GetResult() == RC_OK) {
            for (const RecordNode* node = entries->first; node != nullptr; node = node->next) {
                // The name goes into a std::string of its own, so the entry survives the freeing
                // of the lists below.
                const EntryRecord* e = static_cast<const EntryRecord*>(node->record);
                SurveyEntry entry;
                entry.name = e->name;
                entry.method = e->method;
                entry.encryption = e->encryption;
                entry.size = e->uncompressedSize;
                entry.packed = e->compressedSize;
                entry.storedNameLength = e->storedNameLength;
                survey->size += entry.size;
                survey->packed += entry.packed;
                survey->entries.push_back(entry);
            }
        }
        FreeList(&archive, entries);
        FreeList(&archive, include);
    }
    // Asked again because reading the directory can fail after a good Open, and asked before Close
    // so that closing has no part in the answer.
    code = archive.GetResult();
    archive.Close();
    if (code != RC_OK) {
        const char* name = ResultCodeName(code);
        return "cannot read the archive " + path + " (" + (name ? name : "unknown problem") + ")";
    }
    return "";
}

void SurveyFolderItems(const std::vector<ZipItem>& items, ArchiveSurvey* survey, std::vector<std::string>* problems) {
    for (const ZipItem& item : items) {
        bool utf8 = false;
        // A bad name adds a problem and the loop goes on, so one call gathers them all.
        if (!pack::EntryNameIsUtf8(item.name, &utf8)) {
            problems->push_back("the name " + item.name + " is not valid UTF-8");
            continue;
        }
        // As the central directory's reader takes a stored name: its first
        // STORED_NAME_LIMIT bytes, converted and cleaned.
        const std::uint32_t length = static_cast<std::uint32_t>(item.name.size());
        // The second field is the length cut to the limit and the third the full one;
        // storedNameLength below takes the full one, so a name over the limit can still be told
        // from one that fits.
        const StoredName stored = {item.name.data(), length < STORED_NAME_LIMIT ? length : STORED_NAME_LIMIT, length,
                                   static_cast<std::uint16_t>(utf8 ? FLAG_UTF8_NAME : 0), nullptr, 0, 0};
        char name[PATH_CAPACITY];
        ConvertEntryName(stored, name);
        if (item.folder) AppendSeparator(name);
        SurveyEntry entry;
        entry.name = name;
        entry.storedNameLength = length;
        survey->entries.push_back(entry);
    }
}
