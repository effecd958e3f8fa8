// The survey goes through the engine so that it sees exactly what the stub
// will; only the strong-encryption flag, which the engine's entry records do
// not keep, is read with libzip (which cannot read a split set: such a set
// is surveyed by the engine alone).
#include "tools/pack/archive_survey.h"

#include <zip.h>

#include <cstring>

#include "archive/archive_context.h"
#include "paths/host_path.h"
#include "startup/result_codes.h"

namespace {

// General purpose flag bit 6: strong encryption (APPNOTE 4.4.4).
void MarkStrongEncryption(const std::string& path, ArchiveSurvey* survey) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count == static_cast<zip_int64_t>(survey->entries.size())) {
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_UNCHANGED, &st) == 0 &&
                (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_UNKNOWN)
                survey->entries[static_cast<std::size_t>(i)].strongEncryption = true;
        }
    }
    zip_discard(archive);
}

}  // namespace

std::string SurveyArchive(const std::string& path, ArchiveSurvey* survey) {
    if (path.size() >= PATH_CAPACITY) return "the path " + path + " is too long";
    char enginePath[PATH_CAPACITY];
    ToEnginePath(path.c_str(), enginePath, sizeof enginePath);
    UiCallbacks table;
    std::memset(&table, 0, sizeof table);
    ArchiveContext& archive = TheArchive();
    archive.SetUiCallbacks(&table);
    ResultCode code = archive.Open(enginePath);
    if (code == RC_OK) {
        PatternList* include = NewList(&archive, LIST_KIND_PATTERN);
        EntryList* entries = NewList(&archive, LIST_KIND_ENTRY);
        if (include != nullptr && entries != nullptr && AddPattern(&archive, include, "*.*") == RC_OK &&
            archive.ReadDirectory(include, nullptr, nullptr, entries, nullptr) && archive.GetResult() == RC_OK) {
            for (const RecordNode* node = entries->first; node != nullptr; node = node->next) {
                const EntryRecord* e = static_cast<const EntryRecord*>(node->record);
                SurveyEntry entry;
                entry.name = e->name;
                entry.method = e->method;
                entry.encryption = e->encryption;
                entry.size = e->uncompressedSize;
                entry.packed = e->compressedSize;
                survey->size += entry.size;
                survey->packed += entry.packed;
                survey->entries.push_back(entry);
            }
        }
        FreeList(&archive, entries);
        FreeList(&archive, include);
    }
    code = archive.GetResult();
    archive.Close();
    if (code != RC_OK) {
        const char* name = ResultCodeName(code);
        return "cannot read the archive " + path + " (" + (name ? name : "unknown problem") + ")";
    }
    MarkStrongEncryption(path, survey);
    return "";
}
