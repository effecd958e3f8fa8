// The end-of-central-directory search. The record is found with one read of
// the last 16,384 bytes into the work buffer, scanned backwards, so the
// executable in front of an appended archive is never read. Zip64 records
// are recognised by their locator in the same window. A signed executable
// carries its certificate table behind the archive, of any size: the window
// then ends where that table begins.
#include <cstdlib>
#include <cstring>

#include "archive/archive_context.h"
#include "archive/archive_state.h"
#include "archive/code_page.h"
#include "archive/pe_image.h"
#include "archive/zip_format.h"

namespace {

// Where the search window ends: at the start of a certificate table that
// ends at the end of the file, else at the file's end. A file whose headers
// cannot be read is searched as a plain file; its reads fail there.
std::int64_t SearchEnd(ArchiveContext* a, std::int64_t fileSize) {
    if (FileSeek(a->archiveFile, 0, SEEK_FROM_START) != 0) return fileSize;
    std::int32_t got = FileRead(a->archiveFile, a->workBuffer, PE_HEADERS_READ_SIZE);
    PeLayout layout;
    if (got <= 0 || !ReadPeLayout(a->workBuffer, static_cast<std::size_t>(got), &layout)) return fileSize;
    if (layout.certificateSize == 0 ||
        static_cast<std::int64_t>(layout.certificateOffset) + layout.certificateSize != fileSize)
        return fileSize;
    return layout.certificateOffset;
}

// Reads the search window (the last END_RECORD_SEARCH_WINDOW bytes before
// searchEnd) into the work buffer. Records RC_ACCESS_DENIED on failure.
bool ReadSearchWindow(ArchiveContext* a, std::int64_t searchEnd, std::int64_t* windowStart,
                      std::uint32_t* windowLength) {
    *windowStart = searchEnd > END_RECORD_SEARCH_WINDOW ? searchEnd - END_RECORD_SEARCH_WINDOW : 0;
    if (FileSeek(a->archiveFile, *windowStart, SEEK_FROM_START) != *windowStart) {
        RecordFirstResult(a, RC_ACCESS_DENIED);
        return false;
    }
    std::int32_t got = FileRead(a->archiveFile, a->workBuffer,
                                static_cast<std::uint32_t>(searchEnd - *windowStart));
    if (got < 0) {
        RecordFirstResult(a, RC_ACCESS_DENIED);
        return false;
    }
    *windowLength = static_cast<std::uint32_t>(got);
    return true;
}

// The index of the last signature in the window whose record of recordSize
// bytes ends at or before index end (at most the window's length), or -1.
std::int64_t FindLastSignature(const std::uint8_t* window, std::uint32_t windowLength,
                               std::uint32_t end, std::uint32_t signature,
                               std::uint32_t recordSize) {
    if (end > windowLength) end = windowLength;
    std::int64_t start = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(recordSize);
    for (std::int64_t i = start; i >= 0; --i)
        if (ReadLE32(window + i) == signature) return i;
    return -1;
}

bool ReadExactly(FileHandle file, std::int64_t position, void* out, std::uint32_t count) {
    if (FileSeek(file, position, SEEK_FROM_START) != position) return false;
    return FileRead(file, out, count) == static_cast<std::int32_t>(count);
}

// A Zip64 end record ending right where the locator begins, found in the
// window: the place it has in this file when the archive's own offsets are
// counted from another origin (an archive glued behind an executable).
std::int64_t FindZip64EndBeforeLocator(const std::uint8_t* window, std::int64_t locatorIndex) {
    for (std::int64_t i = locatorIndex - ZIP64_END_RECORD_READ_SIZE; i >= 0; --i) {
        if (ReadLE32(window + i) != ZIP64_END_RECORD_SIGNATURE) continue;
        std::uint64_t rest = ReadLE64(window + i + ZIP64_END_RECORD_SIZE_FIELD);
        if (rest == static_cast<std::uint64_t>(locatorIndex - i - ZIP64_END_RECORD_LEADING_BYTES))
            return i;
    }
    return -1;
}

}  // namespace

// Entry: archiveFile open. Gives true with endRecordPos just behind the
// signature and the end record loaded; false with RC_NOT_AN_ARCHIVE,
// RC_ACCESS_DENIED, RC_BAD_DATA or RC_NO_MEMORY recorded.
bool ArchiveContext::LocateEndRecord() {
    if (endRecordPos != END_RECORD_POS_UNKNOWN) {
        if (FileSeek(archiveFile, endRecordPos, SEEK_FROM_START) != endRecordPos) {
            RecordFirstResult(this, RC_ACCESS_DENIED);
            return false;
        }
        return true;
    }
    std::int64_t size = FileSize(archiveFile);
    if (size < 0) {
        RecordFirstResult(this, RC_ACCESS_DENIED);
        return false;
    }
    if (size >= END_RECORD_SIZE) size = SearchEnd(this, size);
    if (size < END_RECORD_SIZE) {
        RecordFirstResult(this, RC_NOT_AN_ARCHIVE);
        return false;
    }
    std::int64_t windowStart = 0;
    std::uint32_t windowLength = 0;
    if (!ReadSearchWindow(this, size, &windowStart, &windowLength)) return false;
    // Only a signature with room for the whole 22-byte record behind it can
    // start the record: an end record followed by more than 16,362 bytes is
    // not found.
    std::int64_t index = FindLastSignature(workBuffer, windowLength, windowLength,
                                           END_RECORD_SIGNATURE, END_RECORD_SIZE);
    if (index < 0) {
        RecordFirstResult(this, RC_NOT_AN_ARCHIVE);
        return false;
    }
    endRecordPos = windowStart + index + SIGNATURE_SIZE;
    if (FileSeek(archiveFile, endRecordPos, SEEK_FROM_START) != endRecordPos) {
        RecordFirstResult(this, RC_ACCESS_DENIED);
        return false;
    }
    if (!ReadEndRecord()) return false;
    CheckZip64();
    return true;
}

bool ArchiveContext::ReadEndRecord() {
    if (endRecordLoaded) return true;
    if (FileSeek(archiveFile, endRecordPos - SIGNATURE_SIZE, SEEK_FROM_START) !=
        endRecordPos - SIGNATURE_SIZE) {
        RecordFirstResult(this, RC_ACCESS_DENIED);
        return false;
    }
    std::int32_t got = FileRead(archiveFile, endRecord, END_RECORD_SIZE);
    if (got < 0) {
        RecordFirstResult(this, RC_ACCESS_DENIED);
        return false;
    }
    if (got != static_cast<std::int32_t>(END_RECORD_SIZE) ||
        ReadLE32(endRecord) != END_RECORD_SIGNATURE) {
        RecordFirstResult(this, RC_BAD_DATA);
        return false;
    }
    std::uint32_t length = ReadLE16(endRecord + END_COMMENT_LENGTH);
    if (length == 0) {
        endRecordLoaded = 1;
        return true;
    }
    std::free(comment);
    comment = nullptr;
    commentLength = 0;
    // Room for the converted text: a UTF-8 host page may need more bytes
    // than the OEM page had.
    std::size_t capacity = static_cast<std::size_t>(length) * UTF8_BYTES_PER_OEM_BYTE + COMMENT_SLACK;
    comment = static_cast<char*>(std::calloc(capacity, 1));
    if (comment == nullptr) {
        RecordFirstResult(this, RC_NO_MEMORY);
        return false;
    }
    got = FileRead(archiveFile, comment, length);
    if (got < 0) {
        std::free(comment);
        comment = nullptr;
        RecordFirstResult(this, RC_ACCESS_DENIED);
        return false;
    }
    commentLength = static_cast<std::uint32_t>(got);
    comment[commentLength] = '\0';
    ConvertOemToUtf8InPlace(comment, capacity);
    endRecordLoaded = 1;
    return true;
}

namespace {

// Looks for the Zip64 locator in the search window and the Zip64 end record
// it names. Sets zip64, endRecordPos and the two records when found.
void FindZip64Records(ArchiveContext* a) {
    std::int64_t size = FileSize(a->archiveFile);
    if (size >= END_RECORD_SIZE) size = SearchEnd(a, size);
    std::int64_t windowStart = 0;
    std::uint32_t windowLength = 0;
    if (size < ZIP64_SMALLEST_FILE || !ReadSearchWindow(a, size, &windowStart, &windowLength))
        return;
    // The locator lies in front of the end record.
    std::uint32_t endIndex =
        static_cast<std::uint32_t>(a->endRecordPos - SIGNATURE_SIZE - windowStart);
    std::int64_t index = FindLastSignature(a->workBuffer, windowLength, endIndex,
                                           ZIP64_LOCATOR_SIGNATURE, ZIP64_LOCATOR_SIZE);
    if (index < 0) return;
    std::memcpy(a->zip64Locator, a->workBuffer + index, ZIP64_LOCATOR_SIZE);
    std::int64_t stored =
        static_cast<std::int64_t>(ReadLE64(a->zip64Locator + LOCATOR_END_RECORD_OFFSET));
    if (stored >= 0 &&
        ReadExactly(a->archiveFile, stored, a->zip64EndRecord, ZIP64_END_RECORD_READ_SIZE) &&
        ReadLE32(a->zip64EndRecord) == ZIP64_END_RECORD_SIGNATURE) {
        a->zip64 = 1;
        a->endRecordPos = stored;
        return;
    }
    // The stored offset misses the record: the archive sits behind other
    // data. Take the record where it lies; the directory reader derives the
    // offset correction from it.
    std::int64_t here = FindZip64EndBeforeLocator(a->workBuffer, index);
    if (here < 0) return;
    std::memcpy(a->zip64EndRecord, a->workBuffer + here, ZIP64_END_RECORD_READ_SIZE);
    a->zip64 = 1;
    a->endRecordPos = windowStart + here;
}

}  // namespace

void ArchiveContext::CheckZip64() {
    bool markers = ReadLE32(endRecord + END_DIRECTORY_OFFSET) == ZIP64_MARKER_32 ||
                   ReadLE32(endRecord + END_DIRECTORY_SIZE) == ZIP64_MARKER_32 ||
                   ReadLE16(endRecord + END_ENTRIES_ON_DISK) == ZIP64_MARKER_16 ||
                   ReadLE16(endRecord + END_TOTAL_ENTRIES) == ZIP64_MARKER_16;
    // Writers also add the Zip64 records when no classic field overflows
    // (Python's zipfile past 65,535 entries keeps the real values below the
    // limits); a locator right before the end record shows them, and their
    // values then place the directory when data sits in front of the archive.
    std::int64_t locatorAt =
        endRecordPos - static_cast<std::int64_t>(SIGNATURE_SIZE + ZIP64_LOCATOR_SIZE);
    std::uint8_t probe[SIGNATURE_SIZE];
    bool locatorBefore = !markers && locatorAt >= 0 &&
                         ReadExactly(archiveFile, locatorAt, probe, SIGNATURE_SIZE) &&
                         ReadLE32(probe) == ZIP64_LOCATOR_SIGNATURE;
    if (markers || locatorBefore) FindZip64Records(this);
    std::uint32_t firstDisk = zip64 ? ReadLE32(zip64EndRecord + ZIP64_END_DIRECTORY_DISK)
                                    : ReadLE16(endRecord + END_DIRECTORY_DISK);
    multiVolume = firstDisk != 0 ? 1 : 0;
}
