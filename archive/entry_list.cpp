// The record lists (selection patterns, entries) and what the driver does
// with an entry before it writes it: selection by patterns, the target path,
// the FileStarting announcement and the question before a file is replaced.
#include "archive/entry_list.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/archive_state.h"
#include "archive/entry_names.h"
#include "paths/path_utils.h"

namespace {

// '\..' at the end of a target path.
constexpr std::size_t PARENT_TAIL_LENGTH = 3;

// The cut at PATH_CAPACITY - 1 bytes keeps each copied name or pattern within the PATH_CAPACITY
// stack buffers it is later copied into. The caller owns the result; nullptr means no memory.
char* DuplicateText(const char* text) {
    std::size_t length = std::strlen(text);
    if (length > PATH_CAPACITY - 1) length = PATH_CAPACITY - 1;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Splits a name (or pattern) into its file part and its folder part without
// any root: 'DOCS\SUB\A.TXT' gives 'A.TXT' and 'DOCS\SUB\'.
void SplitName(const char* name, char* filePart, char* folderPart) {
    char directory[PATH_CAPACITY];
    // No sizes are passed in, so filePart and folderPart must both be buffers of PATH_CAPACITY
    // bytes.
    GetFileName(name, filePart, PATH_CAPACITY);
    GetDirectoryPart(name, directory, sizeof directory);
    StripRootPath(directory, folderPart, PATH_CAPACITY);
}

// Only the pattern is upper-cased here and the folder comparisons are case-sensitive, so filePart
// and folderPart must arrive in upper case. 'docs\*.txt' becomes '*.TXT' and 'DOCS\'; an entry in
// 'DOCS\SUB\' passes the folder test because its folder begins with 'DOCS\'.
bool PatternMatches(const char* filePart, const char* folderPart, const char* pattern) {
    char upper[PATH_CAPACITY];
    CopyText(upper, sizeof upper, pattern);
    UpperCase(upper);
    char filePattern[PATH_CAPACITY];
    char folderPattern[PATH_CAPACITY];
    SplitName(upper, filePattern, folderPattern);
    if (!WildcardMatch(filePart, filePattern)) return false;
    // A pattern starting with '*' reaches into every folder below its folder.
    if (filePattern[0] == '*')
        return folderPattern[0] == '\0' ||
               std::strncmp(folderPart, folderPattern, std::strlen(folderPattern)) == 0;
    // Without a leading '*' the folder must be the same: 'DOCS\A*.TXT' takes nothing from
    // 'DOCS\SUB\', and 'A*.TXT' only names without a folder.
    return std::strcmp(folderPattern, folderPart) == 0;
}

// The FileInfo that describes an entry in the replace question.
void DescribeEntry(const EntryRecord* entry, FileInfo* info) {
    // The times stay zero when the entry's DOS date does not convert.
    std::memset(info, 0, sizeof *info);
    info->attributes = entry->attributes;
    FileTime time = {0, 0};
    if (DosDateTimeToUtc(static_cast<std::uint16_t>(entry->dosDateTime >> 16),
                         static_cast<std::uint16_t>(entry->dosDateTime & 0xFFFF), &time)) {
        // An entry record holds a single time, so it stands for all three.
        info->creationTime = time;
        info->lastAccessTime = time;
        info->lastWriteTime = time;
    }
    // A 5 GiB entry (0x140000000 bytes) gives sizeHigh 1 and sizeLow 0x40000000.
    info->sizeHigh = static_cast<std::uint32_t>(entry->uncompressedSize >> 32);
    info->sizeLow = static_cast<std::uint32_t>(entry->uncompressedSize);
    CopyText(info->name, sizeof info->name, entry->name);
}

}  // namespace

// The kind only chooses how records are released; the list does not store it, so the caller must
// append records of the matching type. archive may be null, and a failure then shows only as the
// nullptr result.
RecordList* NewList(ArchiveContext* archive, int kind) {
    if (kind != LIST_KIND_PATTERN && kind != LIST_KIND_ENTRY) {
        if (archive != nullptr) RecordFirstResult(archive, RC_INVALID_REQUEST);
        return nullptr;
    }
    // Zeroed memory is already a valid empty list: AppendRecord relies on last being null to set
    // first.
    RecordList* list = static_cast<RecordList*>(std::calloc(1, sizeof(RecordList)));
    if (list == nullptr) {
        if (archive != nullptr) RecordFirstResult(archive, RC_NO_MEMORY);
        return nullptr;
    }
    list->release = kind == LIST_KIND_PATTERN ? FreePattern : FreeEntry;
    return list;
}

void FreeList(ArchiveContext*, RecordList* list) {
    if (list == nullptr) return;
    RecordNode* node = list->first;
    while (node != nullptr) {
        // The successor is read before the node is freed.
        RecordNode* next = node->next;
        if (list->release != nullptr) list->release(node->record);
        std::free(node);
        node = next;
    }
    std::free(list);
}

// The list takes ownership of the record only on success. On nullptr it stays with the caller, who
// must free it, as AddPattern does.
RecordNode* AppendRecord(RecordList* list, void* record) {
    if (list == nullptr) return nullptr;
    RecordNode* node = static_cast<RecordNode*>(std::malloc(sizeof(RecordNode)));
    if (node == nullptr) return nullptr;
    node->next = nullptr;
    node->record = record;
    // Keeping last makes an append independent of the list's length and preserves insertion order.
    if (list->last != nullptr)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    ++list->count;
    return node;
}

// A null text is stored as an empty pattern. A null list ends in RC_NO_MEMORY too, because
// AppendRecord then returns nullptr.
int AddPattern(ArchiveContext* archive, PatternList* list, const char* text) {
    PatternRecord* record = static_cast<PatternRecord*>(std::malloc(sizeof(PatternRecord)));
    if (record != nullptr) {
        // The field is set before it is tested, so FreePattern below finds either an owned string
        // or null, never an uninitialised pointer.
        record->pattern = DuplicateText(text != nullptr ? text : "");
        if (record->pattern != nullptr && AppendRecord(list, record) != nullptr) return RC_OK;
        FreePattern(record);
    }
    if (archive != nullptr) RecordFirstResult(archive, RC_NO_MEMORY);
    return RC_NO_MEMORY;
}

EntryRecord* CopyEntry(const EntryRecord* entry) {
    if (entry == nullptr) return nullptr;
    EntryRecord* copy = static_cast<EntryRecord*>(std::malloc(sizeof(EntryRecord)));
    if (copy == nullptr) return nullptr;
    *copy = *entry;
    // The structure copy above left both records pointing at one name. The copy needs its own, or
    // FreeEntry on both would free the same string twice.
    copy->name = DuplicateText(entry->name != nullptr ? entry->name : "");
    if (copy->name == nullptr) {
        std::free(copy);
        return nullptr;
    }
    return copy;
}

void FreeEntry(void* record) {
    EntryRecord* entry = static_cast<EntryRecord*>(record);
    if (entry == nullptr) return;
    std::free(entry->name);
    std::free(entry);
}

void FreePattern(void* record) {
    PatternRecord* pattern = static_cast<PatternRecord*>(record);
    if (pattern == nullptr) return;
    std::free(pattern->pattern);
    std::free(pattern);
}

// upperName must already be in upper case. It is split once for all patterns, and the first match
// ends the walk. A null or empty list matches nothing.
int MatchPatternList(const char* upperName, const PatternList* list) {
    if (upperName == nullptr || list == nullptr) return 0;
    char filePart[PATH_CAPACITY];
    char folderPart[PATH_CAPACITY];
    SplitName(upperName, filePart, folderPart);
    for (const RecordNode* node = list->first; node != nullptr; node = node->next) {
        const PatternRecord* record = static_cast<const PatternRecord*>(node->record);
        if (record != nullptr && record->pattern != nullptr &&
            PatternMatches(filePart, folderPart, record->pattern))
            return 1;
    }
    return 0;
}

// An entry needs a match in include, so a null or empty include list selects nothing; a match in
// exclude then overrides it.
int SelectEntry(ArchiveContext*, const EntryRecord* entry, const PatternList* include,
                const PatternList* exclude) {
    char upper[PATH_CAPACITY];
    // Matching works on an upper-case copy, so the entry keeps its spelling for the target path.
    CopyText(upper, sizeof upper, entry->name);
    UpperCase(upper);
    if (!MatchPatternList(upper, include)) return 0;
    if (exclude != nullptr && MatchPatternList(upper, exclude)) return 0;
    return 1;
}

// With destination 'C:\OUT', 'DOCS/A.TXT' gives 'C:\OUT\DOCS\A.TXT', or 'C:\OUT\A.TXT' when
// keepFolders is 0.
char* BuildTargetPath(ArchiveContext* archive, const char* name, char* out,
                      std::uint32_t capacity) {
    if (out == nullptr || capacity == 0) return out;
    char copy[PATH_CAPACITY];
    CopyText(copy, sizeof copy, name);
    ConvertSlashes(copy);
    const char* part = copy;
    if (archive->options.keepFolders == 0)
        part = FindFileNamePart(copy);
    else if (copy[0] == '\\')
        part = copy + 1;
    CopyText(out, capacity, archive->destination);
    std::size_t length = std::strlen(out);
    if (length > 0 && out[length - 1] != '\\') AppendText(out, capacity, "\\");
    AppendText(out, capacity, part);
    // A cleaned name can still begin with ".." ('..abc' is a file name); cut
    // right behind those dots, the target would be the destination's parent.
    std::size_t end = std::strlen(out);
    // 'C:\OUT\..' is 9 characters long, so the terminator goes to index 7 and leaves 'C:\OUT\'.
    if (end >= PARENT_TAIL_LENGTH && std::strcmp(out + end - PARENT_TAIL_LENGTH, "\\..") == 0)
        out[end - PARENT_TAIL_LENGTH + 1] = '\0';
    // This runs over the destination as well; ':' and '\' are not in the replaced set, so drive
    // and separators survive.
    ReplaceForbiddenCharacters(out);
    return out;
}

// Without a callback the answer is 1, go on. Any other answer records RC_ABORTED and is returned
// unchanged for the caller to act on.
int NotifyFileStart(ArchiveContext* archive, const char* name, const char* targetPath) {
    const UiCallbackEntry<FileStartingFn>& starting = archive->callbacks.fileStarting;
    if (starting.function == nullptr) return 1;
    char shown[PATH_CAPACITY];
    // The callback sees the name with a leading separator: 'DOCS\A.TXT' is shown as '\DOCS\A.TXT'.
    CopyText(shown, sizeof shown, "\\");
    AppendText(shown, sizeof shown, name);
    int answer = starting.function(starting.userValue, shown, targetPath);
    if (answer != 1) RecordFirstResult(archive, RC_ABORTED);
    return answer;
}

ReplaceAnswer CheckExistingTarget(ArchiveContext* archive, const EntryRecord* entry,
                                  const char* targetPath) {
    const UiCallbackEntry<ConfirmOverwriteFn>& confirm = archive->callbacks.confirmOverwrite;
    if (confirm.function == nullptr) return ReplaceAnswer::REPLACE;
    FileInfo existing;
    if (!FindFileInfo(targetPath, &existing)) return ReplaceAnswer::REPLACE;
    ReplaceAnswer answer = ReplaceAnswer::REPLACE;
    // Folder entries are not asked about, and noOverwriteQuestion silences the question for files;
    // REPLACE stands in both cases.
    if (archive->options.noOverwriteQuestion == 0 &&
        (entry->attributes & FILE_ATTRIBUTE_BIT_FOLDER) == 0) {
        // Both descriptions live on this stack, so the callback may use them only during the call.
        FileInfo described;
        DescribeEntry(entry, &described);
        answer = confirm.function(confirm.userValue, &existing, &described);
    }
    // Attributes are cleared only when the new file is ready to take the
    // old one's place, so a failed entry leaves them too.
    return answer;
}
