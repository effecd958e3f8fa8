// The archive object: construction, the default operations of the base
// class, and Open/Close/SetOptions of the ZIP archive. The end-record search
// is in end_record.cpp, the directory in central_directory.cpp and the
// volume search in volumes.cpp.
#include "archive/archive_context.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_state.h"
#include "archive/central_directory.h"
#include "archive/volumes.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"

namespace {

// The engine-state block runs from destination to encryptionKind.
void ClearEngineState(ArchiveBase* a) {
    std::memset(a->destination, 0, sizeof a->destination);
    // No file counts as open: Close calls FileClose only for handles that differ from this value.
    a->archiveFile = INVALID_FILE_HANDLE;
    a->outputFile = INVALID_FILE_HANDLE;
    std::memset(a->archivePath, 0, sizeof a->archivePath);
    // RecordFirstResult writes only while result is RC_OK, so this line is what lets the next
    // failure be recorded.
    a->result = RC_OK;
    a->operation = 0;
    a->testOnly = 0;
    a->currentVolume = 0;
    a->lastVolume = 0;
    a->passwordCheck = 0;
    a->passwordTimeCheck = 0;
    a->multiVolume = 0;
    a->comment = nullptr;
    a->commentLength = 0;
    std::memset(a->passwordAnswer, 0, sizeof a->passwordAnswer);
    // The whole buffer is zeroed, so no tail of a longer password stays behind.
    std::memset(a->password, 0, sizeof a->password);
    a->encryptionKind = 0;
}

// Options last only until Close or Reset; SetOptions has to be called again after either.
void ClearOptionsAndEntryState(ArchiveBase* a) {
    std::memset(&a->options, 0, sizeof a->options);
    std::memset(&a->entryState, 0, sizeof a->entryState);
}

}  // namespace

void ResetEndRecordState(ArchiveContext* a) {
    // Not 0, which is a valid file position. With -1, StoredOffsetsConsistent fails in both its
    // Zip64 and its plain branch.
    a->endRecordPos = END_RECORD_POS_UNKNOWN;
    std::memset(a->endRecord, 0, sizeof a->endRecord);
    std::memset(a->zip64Locator, 0, sizeof a->zip64Locator);
    std::memset(a->zip64EndRecord, 0, sizeof a->zip64EndRecord);
    a->entriesRead = 0;
    a->entriesExpected = 0;
    a->endRecordLoaded = 0;
    a->zip64 = 0;
    // ReadHeaders sets this pair when it finds data in front of a volume's ZIP part; left over, it
    // would describe the previous archive.
    a->offsetVolume = 0;
    a->volumeDataStart = 0;
}

// --- ArchiveBase -------------------------------------------------------------

ArchiveBase::ArchiveBase() {
    ClearEngineState(this);
    ClearOptionsAndEntryState(this);
    workBuffer = nullptr;
    std::memset(&callbacks, 0, sizeof callbacks);
    beforeWrite = nullptr;
}

// Buffers are released by Close; a context destroyed while still open gives
// back what it holds rather than leak it.
ArchiveBase::~ArchiveBase() {
    // Close leaves both pointers null, and free ignores null, so destruction after Close frees
    // nothing twice.
    std::free(comment);
    std::free(workBuffer);
}

// Unlike Close, this also removes the callbacks and beforeWrite, which must then be installed
// again. The work buffer stays for the next Prepare.
void ArchiveBase::Reset() {
    ClearEngineState(this);
    ClearOptionsAndEntryState(this);
    std::memset(&callbacks, 0, sizeof callbacks);
    beforeWrite = nullptr;
}

// Allocates the work buffer on first use and keeps it until Close, so repeated calls cost nothing.
bool ArchiveBase::Prepare() {
    if (workBuffer == nullptr)
        workBuffer = static_cast<std::uint8_t*>(std::malloc(WORK_BUFFER_SIZE));
    if (workBuffer == nullptr) {
        RecordFirstResult(this, RC_NO_MEMORY);
        return false;
    }
    return true;
}

ResultCode ArchiveBase::Open(const char*) {
    if (!Prepare()) return result;
    return RC_OK;
}

// Clears result as well, so a caller that wants the code must call GetResult first.
void ArchiveBase::Close() {
    std::free(comment);
    std::free(workBuffer);
    // Needed because ClearEngineState does not cover workBuffer; Prepare would otherwise take the
    // freed pointer for a usable buffer.
    workBuffer = nullptr;
    if (archiveFile != INVALID_FILE_HANDLE) FileClose(archiveFile);
    if (outputFile != INVALID_FILE_HANDLE) FileClose(outputFile);
    // Must follow the releases above, since it overwrites the comment pointer and both handles.
    ClearEngineState(this);
    ClearOptionsAndEntryState(this);
}

void ArchiveBase::SetOptions(std::uint32_t kind, const void* record) {
    if (record == nullptr || kind == OPTIONS_KIND_NONE) return;
    const ExtractOptions* given = static_cast<const ExtractOptions*>(record);
    // The kind is tested first, so size is read only from a record of kind 2. A matching size also
    // makes the fixed-length copy below fit.
    if (kind != OPTIONS_KIND_EXTRACT || given->size != EXTRACT_OPTIONS_SIZE) {
        RecordFirstResult(this, RC_INVALID_REQUEST);
        return;
    }
    std::memcpy(&options, given, sizeof options);
    // The caller's text may fill the whole array; AppendSeparator needs a terminated string.
    options.destination[PATH_CAPACITY - 1] = '\0';
    AppendSeparator(options.destination);
}

int ArchiveBase::ReadDirectory(const PatternList*, const PatternList*, const void*, EntryList*,
                               void*) {
    // The base class reads no format itself; 0 means failure, as in ReadCentralDirectory.
    RecordFirstResult(this, RC_NOT_IMPLEMENTED);
    return 0;
}

void ArchiveBase::Extract(const PatternList*, const PatternList*, const void*) {
    RecordFirstResult(this, RC_NOT_IMPLEMENTED);
}

void ArchiveBase::Test() { RecordFirstResult(this, RC_NOT_IMPLEMENTED); }

void ArchiveBase::SetUiCallbacks(const UiCallbacks* table) {
    // A null table keeps the callbacks already installed.
    if (table != nullptr) std::memcpy(&callbacks, table, sizeof callbacks);
}

// --- ArchiveContext ----------------------------------------------------------

ArchiveContext::ArchiveContext() {
    ResetEndRecordState(this);
    inflateWindow = nullptr;
    entryReader = nullptr;
}

ArchiveContext::~ArchiveContext() = default;

ResultCode ArchiveContext::Open(const char* path) {
    if (!Prepare()) return result;
    // Close leaves the end-record fields alone, so those of an earlier archive are dropped here.
    ResetEndRecordState(this);
    if (path == nullptr) path = "";
    if (!FileExists(path)) {
        // A missing archive shows when the directory is read.
        CopyText(archivePath, sizeof archivePath, path);
        return RC_OK;
    }
    archiveFile = FileOpen(path, "rb");
    if (archiveFile == INVALID_FILE_HANDLE) {
        RecordFirstResult(this, RC_ACCESS_DENIED);
        return result;
    }
    bool found = LocateEndRecord();
    FileClose(archiveFile);
    // The directory reader opens the file again by path; a stale handle here would make Close
    // close it twice.
    archiveFile = INVALID_FILE_HANDLE;
    CopyText(archivePath, sizeof archivePath, path);
    if (found) return RC_OK;
    // Without a callback to ask for another volume the search ends here, and result is returned as
    // it stands.
    if (callbacks.askForVolume.function == nullptr) return result;
    FindLastVolume(this);
    return result;
}

void ArchiveContext::Close() { ArchiveBase::Close(); }

void ArchiveContext::SetOptions(std::uint32_t kind, const void* record) {
    ArchiveBase::SetOptions(kind, record);
    // An earlier failure still in result also keeps the old destination, even when this record was
    // accepted.
    if (record != nullptr && result == RC_OK && kind == OPTIONS_KIND_EXTRACT)
        CopyText(destination, sizeof destination, options.destination);
}

int ArchiveContext::ReadDirectory(const PatternList* include, const PatternList* exclude,
                                  const void*, EntryList* entries, void*) {
    // Works from the end record and archivePath that Open left, so Open must come first; the
    // filter and summary arguments are ignored.
    return ReadCentralDirectory(this, include, exclude, entries);
}

ArchiveContext& TheArchive() {
    // Constructed on the first call and destroyed at program exit.
    static ArchiveContext archive;
    return archive;
}
