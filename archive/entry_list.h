// Singly linked lists in insertion order that own their records: the
// selection patterns and the entries of the central directory.
#pragma once
#include <cstdint>

#include "archive/file_access.h"
#include "extract/callbacks.h"

class ArchiveContext;

struct EntryRecord {
    char* name;  // owned; converted and cleaned; a folder's name ends in '\'
    std::uint64_t compressedSize;
    std::uint64_t uncompressedSize;
    std::uint32_t dosDateTime;  // date in the high 16 bits, time in the low 16
    std::uint32_t attributes;   // 0x10 marks a folder
    std::uint32_t crc32;
    std::uint32_t method;
    std::uint32_t encryption;  // 0 none, 1 traditional, 2..4 WinZip AES
    std::uint64_t localHeaderOffset;  // corrected
    std::uint32_t diskNumber;
    // The name's length as stored; above STORED_NAME_LIMIT only the first
    // bytes made the name.
    std::uint32_t storedNameLength;
};

// The one test of whether an entry is a folder, for every walk over the list.
inline bool IsFolderEntry(const EntryRecord* entry) { return (entry->attributes & FILE_ATTRIBUTE_BIT_FOLDER) != 0; }

struct PatternRecord {
    char* pattern;  // owned
};

using ReleaseRecordFn = void (*)(void* record);

struct RecordNode {
    RecordNode* next;
    void* record;
};

struct RecordList {
    std::uint32_t count;
    RecordNode* first;
    RecordNode* last;
    ReleaseRecordFn release;
};

// Both kinds are RecordLists; the names say what they carry.
using EntryList = RecordList;
using PatternList = RecordList;

constexpr int LIST_KIND_PATTERN = 0;
constexpr int LIST_KIND_ENTRY = 1;

RecordList* NewList(ArchiveContext* archive, int kind);
void FreeList(ArchiveContext* archive, RecordList* list);
int AddPattern(ArchiveContext* archive, PatternList* list, const char* text);
RecordNode* AppendRecord(RecordList* list, void* record);
EntryRecord* CopyEntry(const EntryRecord* entry);
void FreeEntry(void* record);
void FreePattern(void* record);

int SelectEntry(ArchiveContext* archive, const EntryRecord* entry, const PatternList* include,
                const PatternList* exclude);
int MatchPatternList(const char* upperName, const PatternList* list);
void CleanEntryName(char* name, std::uint32_t capacity);
char* BuildTargetPath(ArchiveContext* archive, const char* name, char* out, std::uint32_t capacity);
int NotifyFileStart(ArchiveContext* archive, const char* name, const char* targetPath);
// REPLACE also when the target does not exist or nobody is asked.
ReplaceAnswer CheckExistingTarget(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath);
