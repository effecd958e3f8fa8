// The central directory, header by header with direct reads: 46 bytes, then
// the name, the extra field and the comment. Entries are built in a local
// record and copied to the heap only when selected.
#include "archive/central_directory.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_state.h"
#include "archive/entry_names.h"
#include "archive/volumes.h"
#include "archive/zip_format.h"
#include "crypto/decryption.h"
#include "extract/crc32.h"
#include "paths/path_utils.h"

namespace {

constexpr std::uint32_t SKIP_CHUNK = 256;
constexpr std::uint32_t CRC_INITIAL = 0xFFFFFFFF;

// The directory's figures from the end record, or from the Zip64 end record.
struct DirectoryFigures {
    std::uint64_t entriesExpected;
    std::uint32_t firstVolume;
    std::uint32_t lastVolume;
    std::uint64_t offset;
};

DirectoryFigures TakeFigures(const ArchiveContext* a) {
    DirectoryFigures f;
    if (a->zip64) {
        f.entriesExpected = ReadLE64(a->zip64EndRecord + ZIP64_END_TOTAL_ENTRIES);
        f.firstVolume = ReadLE32(a->zip64EndRecord + ZIP64_END_DIRECTORY_DISK);
        f.lastVolume = ReadLE32(a->zip64EndRecord + ZIP64_END_THIS_DISK);
        f.offset = ReadLE64(a->zip64EndRecord + ZIP64_END_DIRECTORY_OFFSET);
    } else {
        f.entriesExpected = ReadLE16(a->endRecord + END_TOTAL_ENTRIES);
        f.firstVolume = ReadLE16(a->endRecord + END_DIRECTORY_DISK);
        f.lastVolume = ReadLE16(a->endRecord + END_THIS_DISK);
        f.offset = ReadLE32(a->endRecord + END_DIRECTORY_OFFSET);
    }
    return f;
}

// Reads exactly count bytes. A read failure records RC_ACCESS_DENIED; the
// file ending first means the record is cut short: RC_BAD_DATA.
bool ReadRecordBytes(ArchiveContext* a, void* out, std::uint32_t count) {
    if (count == 0) return true;
    std::int32_t got = FileRead(a->archiveFile, out, count);
    if (got == static_cast<std::int32_t>(count)) return true;
    RecordFirstResult(a, got < 0 ? RC_ACCESS_DENIED : RC_BAD_DATA);
    return false;
}

// Reads and drops count bytes, running them through the CRC when crc is given.
bool SkipRecordBytes(ArchiveContext* a, std::uint32_t count, std::uint32_t* crc) {
    std::uint8_t chunk[SKIP_CHUNK];
    while (count > 0) {
        std::uint32_t n = count < SKIP_CHUNK ? count : SKIP_CHUNK;
        if (!ReadRecordBytes(a, chunk, n)) return false;
        if (crc != nullptr) *crc = Crc32Update(*crc, chunk, n);
        count -= n;
    }
    return true;
}

// Values of the Zip64 extended-information block. A block with all four
// values (28 data bytes) is read at its fixed places; a shorter one holds,
// in order, only the values whose header fields carry the marker
// (APPNOTE 4.5.3), as far as the block reaches.
void ApplyZip64Block(EntryRecord* e, const std::uint8_t* extra, std::uint32_t extraLength) {
    bool offsetMarked = e->localHeaderOffset == ZIP64_MARKER_32;
    bool compressedMarked = e->compressedSize == ZIP64_MARKER_32;
    bool uncompressedMarked = e->uncompressedSize == ZIP64_MARKER_32;
    bool diskMarked = e->diskNumber == ZIP64_MARKER_16;
    if (!offsetMarked && !compressedMarked && !uncompressedMarked && !diskMarked) return;
    const std::uint8_t* block =
        FindExtraBlock(extra, extraLength, EXTRA_ID_ZIP64, ZIP64_BLOCK_FULL_SIZE);
    if (block != nullptr) {
        if (uncompressedMarked) e->uncompressedSize = ReadLE64(block + ZIP64_BLOCK_UNCOMPRESSED);
        if (compressedMarked) e->compressedSize = ReadLE64(block + ZIP64_BLOCK_COMPRESSED);
        if (offsetMarked) e->localHeaderOffset = ReadLE64(block + ZIP64_BLOCK_OFFSET);
        if (diskMarked) e->diskNumber = ReadLE32(block + ZIP64_BLOCK_DISK);
        return;
    }
    block = FindExtraBlock(extra, extraLength, EXTRA_ID_ZIP64, EXTRA_BLOCK_HEADER_SIZE);
    if (block == nullptr) return;
    std::uint32_t available = static_cast<std::uint32_t>(extra + extraLength - block);
    std::uint32_t end = EXTRA_BLOCK_HEADER_SIZE + ReadLE16(block + 2);
    if (end > available) end = available;
    std::uint32_t at = EXTRA_BLOCK_HEADER_SIZE;
    if (uncompressedMarked && at + 8 <= end) {
        e->uncompressedSize = ReadLE64(block + at);
        at += 8;
    }
    if (compressedMarked && at + 8 <= end) {
        e->compressedSize = ReadLE64(block + at);
        at += 8;
    }
    if (offsetMarked && at + 8 <= end) {
        e->localHeaderOffset = ReadLE64(block + at);
        at += 8;
    }
    if (diskMarked && at + 4 <= end) e->diskNumber = ReadLE32(block + at);
}

// One entry whose 46-byte header is in header; the file stands at its name.
// Gives false with the code recorded when the part must end.
bool ReadOneEntry(ArchiveContext* a, const std::uint8_t* header, const PatternList* include,
                  const PatternList* exclude, EntryList* entries, std::int64_t correction,
                  std::uint32_t correctedVolume) {
    ++a->entriesRead;
    std::uint16_t flags = ReadLE16(header + CH_FLAGS);
    std::uint32_t nameLength = ReadLE16(header + CH_NAME_LENGTH);
    std::uint32_t extraLength = ReadLE16(header + CH_EXTRA_LENGTH);
    std::uint32_t commentLength = ReadLE16(header + CH_COMMENT_LENGTH);

    char stored[PATH_CAPACITY];
    static_assert(STORED_NAME_LIMIT < PATH_CAPACITY, "a kept name leaves room for its end");
    std::memset(stored, 0, sizeof stored);
    std::uint32_t kept = nameLength < STORED_NAME_LIMIT ? nameLength : STORED_NAME_LIMIT;
    if (!ReadRecordBytes(a, stored, kept)) return false;
    std::uint32_t nameCrc = Crc32Update(CRC_INITIAL, reinterpret_cast<std::uint8_t*>(stored), kept);
    if (!SkipRecordBytes(a, nameLength - kept, &nameCrc)) return false;
    nameCrc = ~nameCrc;

    std::uint8_t* extra = nullptr;
    if (extraLength != 0) {
        extra = static_cast<std::uint8_t*>(std::malloc(extraLength));
        if (extra == nullptr) {
            RecordFirstResult(a, RC_NO_MEMORY);
            return false;
        }
        if (!ReadRecordBytes(a, extra, extraLength)) {
            std::free(extra);
            return false;
        }
    }
    // The entry comment is not used; it is read past so that a cut one shows.
    if (!SkipRecordBytes(a, commentLength, nullptr)) {
        std::free(extra);
        return false;
    }

    char name[PATH_CAPACITY];
    StoredName source = {stored, kept, nameLength, flags, extra, extraLength, nameCrc};
    bool storedFolderName = ConvertEntryName(source, name);

    EntryRecord e;
    std::memset(&e, 0, sizeof e);
    e.name = name;
    e.compressedSize = ReadLE32(header + CH_COMPRESSED_SIZE);
    e.uncompressedSize = ReadLE32(header + CH_UNCOMPRESSED_SIZE);
    e.dosDateTime = (static_cast<std::uint32_t>(ReadLE16(header + CH_DOS_DATE)) << 16) |
                    ReadLE16(header + CH_DOS_TIME);
    e.attributes = ReadLE32(header + CH_EXTERNAL_ATTRIBUTES);
    e.crc32 = ReadLE32(header + CH_CRC32);
    e.method = ReadLE16(header + CH_METHOD);
    e.localHeaderOffset = ReadLE32(header + CH_LOCAL_HEADER_OFFSET);
    e.diskNumber = ReadLE16(header + CH_DISK_NUMBER);
    e.storedNameLength = nameLength;
    if (e.attributes & FILE_ATTRIBUTE_BIT_FOLDER) AppendSeparator(name);
    e.encryption = flags & FLAG_ENCRYPTED;
    // External attributes are MS-DOS attributes only on an MS-DOS host.
    if ((ReadLE16(header + CH_VERSION_MADE_BY) >> 8) != HOST_MS_DOS) e.attributes = 0;
    if (e.uncompressedSize == 0 && storedFolderName) e.attributes |= FILE_ATTRIBUTE_BIT_FOLDER;
    if (e.method == METHOD_WINZIP_AES) {
        const std::uint8_t* aes =
            FindExtraBlock(extra, extraLength, EXTRA_ID_AES, AES_BLOCK_MIN_SIZE);
        if (aes != nullptr) {
            const std::uint8_t strength = aes[AES_BLOCK_STRENGTH];
            e.encryption = strength >= AES_STRENGTH_FIRST && strength <= AES_STRENGTH_LAST
                               ? strength + 1u
                               : ENCRYPTION_UNSUPPORTED;
            e.method = ReadLE16(aes + AES_BLOCK_METHOD);
        } else if (e.encryption != ENCRYPTION_NONE) {
            e.encryption = ENCRYPTION_UNSUPPORTED;  // AES without its parameters
        }
    }
    // Strong encryption is a format of its own; the traditional keys would
    // only turn it into noise.
    if ((flags & FLAG_ENCRYPTED) && (flags & FLAG_STRONG_ENCRYPTION)) e.encryption = ENCRYPTION_UNSUPPORTED;
    ApplyZip64Block(&e, extra, extraLength);
    // The correction belongs to the file this part is read from: entries whose
    // local headers lie on other volume files keep their offsets.
    if (correctedVolume == ALL_VOLUMES || e.diskNumber == correctedVolume)
        e.localHeaderOffset += static_cast<std::uint64_t>(correction);
    std::free(extra);

    if (!SelectEntry(a, &e, include, exclude)) return true;
    EntryRecord* copy = CopyEntry(&e);
    if (copy == nullptr || AppendRecord(entries, copy) == nullptr) {
        FreeEntry(copy);
        RecordFirstResult(a, RC_NO_MEMORY);
        return false;
    }
    return true;
}

// How a part ends at an unknown signature: well only after as many entries
// as the end record announced.
int CountCheck(ArchiveContext* a) {
    if (a->entriesRead == a->entriesExpected) return 1;
    RecordFirstResult(a, RC_BAD_DATA);
    return 0;
}

// The directory is where the end record says when it ends right where the
// (Zip64) end record begins.
bool StoredOffsetsConsistent(const ArchiveContext* a) {
    if (a->zip64) {
        std::uint64_t end = ReadLE64(a->zip64EndRecord + ZIP64_END_DIRECTORY_OFFSET) +
                            ReadLE64(a->zip64EndRecord + ZIP64_END_DIRECTORY_SIZE);
        return a->endRecordPos >= 0 && static_cast<std::uint64_t>(a->endRecordPos) == end;
    }
    std::int64_t endStart = a->endRecordPos - SIGNATURE_SIZE;
    std::uint32_t end = ReadLE32(a->endRecord + END_DIRECTORY_OFFSET) +
                        ReadLE32(a->endRecord + END_DIRECTORY_SIZE);
    return endStart >= 0 && endStart <= 0xFFFFFFFFll && static_cast<std::uint32_t>(endStart) == end;
}

// Takes the directory to end where the (Zip64) end record begins, stores
// that offset in the record and gives the correction for the entries' offsets.
std::int64_t CorrectDirectoryOffset(ArchiveContext* a, std::uint64_t* newOffset) {
    if (a->zip64) {
        std::uint64_t size = ReadLE64(a->zip64EndRecord + ZIP64_END_DIRECTORY_SIZE);
        std::uint64_t stored = ReadLE64(a->zip64EndRecord + ZIP64_END_DIRECTORY_OFFSET);
        *newOffset = static_cast<std::uint64_t>(a->endRecordPos) - size;
        for (int i = 0; i < 8; ++i)
            a->zip64EndRecord[ZIP64_END_DIRECTORY_OFFSET + i] =
                static_cast<std::uint8_t>(*newOffset >> (8 * i));
        return static_cast<std::int64_t>(*newOffset - stored);
    }
    std::uint32_t size = ReadLE32(a->endRecord + END_DIRECTORY_SIZE);
    std::uint32_t stored = ReadLE32(a->endRecord + END_DIRECTORY_OFFSET);
    std::uint32_t offset = static_cast<std::uint32_t>(a->endRecordPos - SIGNATURE_SIZE) - size;
    WriteLE32(a->endRecord + END_DIRECTORY_OFFSET, offset);
    *newOffset = offset;
    return static_cast<std::int32_t>(offset - stored);
}

int ReadHeaders(ArchiveContext* a, const PatternList* include, const PatternList* exclude,
                EntryList* entries, std::uint64_t startOffset, std::uint32_t correctedVolume) {
    std::int64_t start = static_cast<std::int64_t>(startOffset);
    if (start < 0 || FileSeek(a->archiveFile, start, SEEK_FROM_START) != start) {
        RecordFirstResult(a, RC_ACCESS_DENIED);
        return 0;
    }
    bool seen = false;
    bool corrected = false;
    std::int64_t correction = 0;
    for (;;) {
        std::uint8_t header[CENTRAL_HEADER_SIZE];
        std::memset(header, 0, sizeof header);
        std::int32_t got = FileRead(a->archiveFile, header, CENTRAL_HEADER_SIZE);
        if (got < 0) {
            RecordFirstResult(a, RC_ACCESS_DENIED);
            return 0;
        }
        if (got == 0) {
            // The end of a volume ends its part of the directory. A corrected
            // offset that leads past the end finds no directory at all.
            if (corrected && !seen) return CountCheck(a);
            return 1;
        }
        std::uint32_t signature =
            got >= static_cast<std::int32_t>(SIGNATURE_SIZE) ? ReadLE32(header) : 0;
        if (signature == CENTRAL_HEADER_SIGNATURE) {
            if (got != static_cast<std::int32_t>(CENTRAL_HEADER_SIZE)) {
                RecordFirstResult(a, RC_BAD_DATA);  // header cut short by the end of the file
                return 0;
            }
            seen = true;
            if (!ReadOneEntry(a, header, include, exclude, entries, correction, correctedVolume))
                return 0;
            continue;
        }
        if (signature == END_RECORD_SIGNATURE) return 1;
        if (seen || corrected || StoredOffsetsConsistent(a)) return CountCheck(a);
        std::uint64_t newOffset = 0;
        correction = CorrectDirectoryOffset(a, &newOffset);
        corrected = true;
        if (correctedVolume != ALL_VOLUMES && correction > 0) {
            // Data that runs on into this volume continues behind what is in front of it.
            a->offsetVolume = correctedVolume;
            a->volumeDataStart = correction;
        }
        std::int64_t position = static_cast<std::int64_t>(newOffset);
        if (position < 0) {
            RecordFirstResult(a, RC_BAD_DATA);  // a directory larger than what precedes its end
            return 0;
        }
        if (FileSeek(a->archiveFile, position, SEEK_FROM_START) != position) {
            RecordFirstResult(a, RC_ACCESS_DENIED);
            return 0;
        }
    }
}

}  // namespace

const std::uint8_t* FindExtraBlock(const std::uint8_t* extra, std::uint32_t length,
                                   std::uint16_t id, std::uint32_t minLength) {
    if (extra == nullptr || length < 1) return nullptr;
    std::uint32_t at = 0;
    while (at + EXTRA_BLOCK_HEADER_SIZE <= length) {
        const std::uint8_t* block = extra + at;
        std::uint32_t blockLength = EXTRA_BLOCK_HEADER_SIZE + ReadLE16(block + 2);
        // The block itself must be long enough: a short block's values would
        // otherwise be read from the block behind it.
        if (ReadLE16(block) == id && minLength <= blockLength && at + minLength <= length)
            return block;
        at += blockLength;
    }
    return nullptr;
}

int ReadDirectoryPart(ArchiveContext* a, const PatternList* include, const PatternList* exclude,
                      EntryList* entries, std::uint64_t startOffset, const char* path) {
    return ReadVolumeDirectoryPart(a, include, exclude, entries, startOffset, path, ALL_VOLUMES);
}

int ReadVolumeDirectoryPart(ArchiveContext* a, const PatternList* include,
                            const PatternList* exclude, EntryList* entries,
                            std::uint64_t startOffset, const char* path, std::uint32_t volume) {
    a->archiveFile = FileOpen(path, "rb");
    if (a->archiveFile == INVALID_FILE_HANDLE) {
        RecordFirstResult(a, RC_ACCESS_DENIED);
        return 0;
    }
    int ok = ReadHeaders(a, include, exclude, entries, startOffset, volume);
    FileClose(a->archiveFile);
    a->archiveFile = INVALID_FILE_HANDLE;
    return ok;
}

int ReadCentralDirectory(ArchiveContext* a, const PatternList* include, const PatternList* exclude,
                         EntryList* entries) {
    DirectoryFigures f = TakeFigures(a);
    a->entriesExpected = f.entriesExpected;
    // Counted per reading, so that the directory can be read again after one Open.
    a->entriesRead = 0;
    a->lastVolume = f.lastVolume;
    int ok;
    if (a->multiVolume) {
        ok = ReadMultiVolumeDirectory(a, include, exclude, entries, f.firstVolume, f.lastVolume,
                                      f.offset);
    } else {
        ok = ReadDirectoryPart(a, include, exclude, entries, f.offset, a->archivePath);
        a->currentVolume = f.lastVolume;
    }
    // However the directory ended (the end of the file, the end record, an
    // unknown signature), it must have held every entry announced: fewer
    // would pass a damaged archive off as a complete one.
    if (ok && a->result == RC_OK) ok = CountCheck(a);
    return ok;
}
