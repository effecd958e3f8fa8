// The archive object through which the whole engine works: ArchiveBase holds
// the engine state, options, per-entry counters and the callback table;
// ArchiveContext adds the end-record state and the decoding buffers.
#pragma once
#include <cstdint>

#include "archive/entry_list.h"
#include "archive/file_access.h"
#include "archive/zip_format.h"
#include "extract/callbacks.h"
#include "extract/entry_reader.h"
#include "extract/inflate.h"
#include "paths/bounded_text.h"
#include "startup/result_codes.h"

constexpr std::uint32_t WORK_BUFFER_SIZE = 65536;
constexpr std::uint32_t OPTIONS_KIND_NONE = 0;
constexpr std::uint32_t OPTIONS_KIND_EXTRACT = 2;
// 1432 with the classic 272-byte destination; it grows with the path buffer.
constexpr std::uint32_t EXTRACT_OPTIONS_SIZE = 1160 + PATH_CAPACITY;

// Option record of kind 2. Reserved stretches are zero and never read.
struct ExtractOptions {
    std::uint32_t size;  // EXTRACT_OPTIONS_SIZE
    std::uint32_t continueAfterErrors;
    std::uint32_t keepFolders;
    std::uint8_t reserved1[1104];
    char destination[PATH_CAPACITY];
    std::uint32_t restoreAttributes;
    std::uint32_t noOverwriteQuestion;
    std::uint32_t reserved2[2];
    std::uint32_t restoreTimes;
    std::uint32_t reserved3[2];
    std::uint32_t collectFolders;
    std::uint32_t overwriteMode;
    std::uint8_t reserved4[8];
};
static_assert(sizeof(ExtractOptions) == EXTRACT_OPTIONS_SIZE, "option record of kind 2");

class ArchiveBase {
public:
    ArchiveBase();
    virtual ~ArchiveBase();
    virtual void Reset();
    virtual ResultCode Open(const char* path);
    virtual void Close();
    virtual void SetOptions(std::uint32_t kind, const void* record);
    virtual int ReadDirectory(const PatternList* include, const PatternList* exclude,
                              const void* filter, EntryList* entries, void* summary);
    virtual void Extract(const PatternList* include, const PatternList* exclude,
                         const void* filter);
    virtual void Test();

    ResultCode GetResult() const { return result; }
    void SetUiCallbacks(const UiCallbacks* table);
    bool Prepare();

    // Engine state, cleared by Close (from destination to encryptionKind).
    char destination[PATH_CAPACITY];
    FileHandle archiveFile;
    FileHandle outputFile;
    char archivePath[PATH_CAPACITY];
    ResultCode result;
    std::uint32_t operation;
    std::uint32_t testOnly;
    std::uint32_t currentVolume;
    std::uint32_t lastVolume;
    std::uint32_t passwordCheck;
    // With a data descriptor: the local header's DOS time in the check's
    // place, a hint to which form of a password the entry takes (0: none).
    std::uint32_t passwordTimeCheck;
    std::uint32_t multiVolume;
    char* comment;
    std::uint32_t commentLength;
    char passwordAnswer[PATH_CAPACITY];
    char password[PATH_CAPACITY];
    std::uint32_t encryptionKind;

    ExtractOptions options;
    EntryState entryState;
    std::uint8_t* workBuffer;
    UiCallbacks callbacks;
    // Told each target just before anything is created for it (its folders
    // included), in entry order; absent: nobody is told. Installed like the
    // callbacks and kept by Close.
    void (*beforeWrite)(const char* targetPath);
};

// How the engine records a failure: the first code stays (later failures are
// often its consequences), so the driver and the caller see what went wrong first.
inline void RecordFirstResult(ArchiveBase* archive, ResultCode code) {
    if (archive->result == RC_OK) archive->result = code;
}

class ArchiveContext : public ArchiveBase {
public:
    ArchiveContext();
    ~ArchiveContext() override;
    ResultCode Open(const char* path) override;
    void Close() override;
    void SetOptions(std::uint32_t kind, const void* record) override;
    int ReadDirectory(const PatternList* include, const PatternList* exclude, const void* filter,
                      EntryList* entries, void* summary) override;
    void Extract(const PatternList* include, const PatternList* exclude,
                 const void* filter) override;
    void Test() override;

    // End-record search (internal, named because the volume code uses them).
    bool LocateEndRecord();
    bool ReadEndRecord();
    void CheckZip64();

    std::int64_t endRecordPos;
    std::uint8_t endRecord[END_RECORD_SIZE];
    std::uint8_t zip64Locator[ZIP64_LOCATOR_SIZE];
    std::uint8_t zip64EndRecord[ZIP64_END_RECORD_READ_SIZE];
    std::uint64_t entriesRead;
    std::uint64_t entriesExpected;
    std::uint32_t endRecordLoaded;
    std::uint32_t zip64;
    // Where the ZIP data begins in the file of a volume that carries something
    // in front of it (the last volume glued behind the stub); 0 elsewhere.
    std::uint32_t offsetVolume;
    std::int64_t volumeDataStart;
    std::uint8_t* inflateWindow;
    EntryReader* entryReader;
    InflateState inflateState;
};

// The process-wide archive object.
ArchiveContext& TheArchive();
