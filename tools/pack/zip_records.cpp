// Record assembly. Each field is written at its named place; the extra
// field holds, in this order, the Zip64 block (only the values that need
// it), the extended timestamp and the WinZip AES block.
#include "tools/pack/zip_records.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "archive/code_page.h"
#include "archive/zip_format.h"
#include "tools/pack/host_files.h"

namespace pack {
namespace {

// "Version needed to extract" by feature (APPNOTE 4.4.3.2), and the version
// this writer implements, on MS-DOS (its attributes are DOS ones).
constexpr std::uint16_t VERSION_DEFAULT = 10;
constexpr std::uint16_t VERSION_DEFLATE = 20;  // also folders and traditional encryption
constexpr std::uint16_t VERSION_ZIP64 = 45;
constexpr std::uint16_t VERSION_BZIP2 = 46;
constexpr std::uint16_t VERSION_AES = 51;  // as the WinZip AES entries of 7-Zip and WinZip carry
constexpr std::uint16_t VERSION_LZMA = 63;
// The high byte names the host system, the low byte the highest version among the features above,
// so adding a feature with a higher number means raising this one too.
constexpr std::uint16_t VERSION_MADE_BY = (HOST_MS_DOS << 8) | VERSION_LZMA;

constexpr std::uint32_t DOS_ATTRIBUTE_FOLDER = 0x10;
constexpr std::uint32_t DOS_ATTRIBUTE_ARCHIVE = 0x20;

// Extended timestamp (Info-ZIP "UT"): a flag byte (bit 0: modification
// time follows), then the time as 32-bit Unix seconds; the central copy
// holds the modification time alone too.
constexpr std::uint16_t TIMESTAMP_DATA_SIZE = 5;
constexpr std::uint8_t TIMESTAMP_HAS_MODIFIED = 1;
constexpr std::int64_t TIMESTAMP_LAST = 0x7FFFFFFF;  // signed 32 bits, as Info-ZIP reads it

// WinZip AES block: vendor version 2 (AE-2), vendor "AE", strength, method.
constexpr std::uint16_t AES_DATA_SIZE = AES_BLOCK_MIN_SIZE - EXTRA_BLOCK_HEADER_SIZE;
constexpr std::uint16_t AES_VENDOR_VERSION_AE2 = 2;

constexpr std::uint16_t ZIP64_END_RECORD_VERSION = VERSION_ZIP64;

// CommonExtra and CommonExtraSize both ask this, so the block is counted exactly when it is
// written. A time below 0 or past the signed 32-bit range leaves the block out, and the entry
// keeps its DOS time alone.
bool HasTimestamp(const EntryFields& e) { return e.modified >= 0 && e.modified <= TIMESTAMP_LAST; }

// Writes one extra block's header at p; gives the place of its data.
std::uint8_t* ExtraBlock(std::uint8_t* p, std::uint16_t id, std::uint16_t dataSize) {
    WriteLE16(p, id);
    WriteLE16(p + 2, dataSize);
    // The caller moves on past the data itself, by the same dataSize it gave here.
    return p + EXTRA_BLOCK_HEADER_SIZE;
}

// The extra field's blocks after the Zip64 one.
std::uint8_t* CommonExtra(const EntryFields& e, std::uint8_t* p) {
    // The conditions here must stay those of CommonExtraSize: the header buffers are allocated
    // from that size, and a block written but not counted would run past their end.
    if (HasTimestamp(e)) {
        p = ExtraBlock(p, EXTRA_ID_EXTENDED_TIMESTAMP, TIMESTAMP_DATA_SIZE);
        p[0] = TIMESTAMP_HAS_MODIFIED;
        WriteLE32(p + 1, static_cast<std::uint32_t>(e.modified));
        p += TIMESTAMP_DATA_SIZE;
    }
    if (e.aesStrength != 0) {
        // The AES_BLOCK_ offsets count from the block's header, not from its data, so the block's
        // start is kept before p moves on.
        std::uint8_t* block = p;
        p = ExtraBlock(p, EXTRA_ID_AES, AES_DATA_SIZE);
        WriteLE16(block + AES_BLOCK_VENDOR_VERSION, AES_VENDOR_VERSION_AE2);
        block[AES_BLOCK_VENDOR_ID] = 'A';
        block[AES_BLOCK_VENDOR_ID + 1] = 'E';
        block[AES_BLOCK_STRENGTH] = e.aesStrength;
        // The method of the data inside the encryption. The headers' own method field is taken by
        // the AES code (StoredMethod), so a reader finds the real one only here.
        WriteLE16(block + AES_BLOCK_METHOD, e.method);
        p += AES_DATA_SIZE;
    }
    return p;
}

// The timestamp block comes to 4 + 5 = 9 bytes. AES_BLOCK_MIN_SIZE already includes its block
// header, so none is added for it.
std::uint32_t CommonExtraSize(const EntryFields& e) {
    return (HasTimestamp(e) ? EXTRA_BLOCK_HEADER_SIZE + TIMESTAMP_DATA_SIZE : 0) +
           (e.aesStrength != 0 ? AES_BLOCK_MIN_SIZE : 0);
}

// Values of the central header that go to the Zip64 block, in its order.
struct CentralZip64 {
    // Only the first count values are set.
    std::uint64_t values[3];
    std::uint32_t count = 0;
};

// A reader takes the block's values in this fixed order, one for each classic field that holds the
// marker, so they must be picked by the same test as in Field32. With a size of 5 GiB, 1 GiB
// compressed and an offset of 6 GiB, the block holds the size and then the offset: count is 2.
CentralZip64 CentralZip64Values(const EntryFields& e) {
    CentralZip64 z;
    if (NeedsZip64(e.size)) z.values[z.count++] = e.size;
    if (NeedsZip64(e.compressedSize)) z.values[z.count++] = e.compressedSize;
    if (NeedsZip64(e.localHeaderOffset)) z.values[z.count++] = e.localHeaderOffset;
    return z;
}

std::uint16_t StoredMethod(const EntryFields& e) {
    return e.aesStrength != 0 ? static_cast<std::uint16_t>(METHOD_WINZIP_AES) : e.method;
}

std::uint32_t Field32(std::uint64_t value) {
    return NeedsZip64(value) ? ZIP64_MARKER_32 : static_cast<std::uint32_t>(value);
}

}  // namespace

// Sets *utf8 even when it returns false. An empty name counts as ASCII.
bool EntryNameIsUtf8(const std::string& name, bool* utf8) {
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    *utf8 = !ascii;
    if (ascii) return true;
    // The name is valid when a copy through CopyValidUtf8 comes out equal to it; the extra byte is
    // for the terminating zero.
    std::string checked(name.size() + 1, '\0');
    CopyValidUtf8(name.data(), name.size(), &checked[0], checked.size());
    return std::strcmp(checked.c_str(), name.c_str()) == 0;
}

// Takes only the UTF-8 flag from EntryNameIsUtf8, not its verdict. An AES entry of LZMA data with
// a non-ASCII name gets bits 0, 1 and 11: 0x803.
std::uint16_t EntryFlags(const EntryFields& e) {
    bool utf8 = false;
    EntryNameIsUtf8(e.name, &utf8);
    std::uint16_t flags = utf8 ? FLAG_UTF8_NAME : 0;
    if (e.traditionalEncryption || e.aesStrength != 0) flags |= FLAG_ENCRYPTED;
    if (e.method == ZIP_METHOD_LZMA) flags |= FLAG_LZMA_END_MARKER;
    return flags;
}

std::uint16_t VersionNeeded(const EntryFields& e) {
    std::uint16_t version = VERSION_DEFAULT;
    // Only ever raises the version, so the highest feature wins whatever the order of the tests:
    // deflate data with AES and Zip64 sizes goes 20, 45, 51 and ends at 51.
    auto atLeast = [&version](std::uint16_t v) { version = version < v ? v : version; };
    if (e.folder || e.method == ZIP_METHOD_DEFLATE || e.traditionalEncryption) atLeast(VERSION_DEFLATE);
    // An offset that needs Zip64 raises the version in the local header too, though that header
    // has no offset field, so both headers of an entry state the same version.
    if (e.localZip64 || CentralZip64Values(e).count != 0) atLeast(VERSION_ZIP64);
    if (e.method == ZIP_METHOD_BZIP2) atLeast(VERSION_BZIP2);
    if (e.aesStrength != 0) atLeast(VERSION_AES);
    if (e.method == ZIP_METHOD_LZMA) atLeast(VERSION_LZMA);
    return version;
}

// The writer puts a larger file's header out before its data and again over the same place
// afterwards, and works out the compressed size from the header's length. Nothing learned from the
// data (CRC, sizes, a fall back to stored) may therefore change that length.
std::vector<std::uint8_t> LocalHeader(const EntryFields& e) {
    const std::uint32_t zip64Size = e.localZip64 ? EXTRA_BLOCK_HEADER_SIZE + 16 : 0;
    const std::uint32_t extraSize = zip64Size + CommonExtraSize(e);
    std::vector<std::uint8_t> h(LOCAL_HEADER_SIZE + e.name.size() + extraSize);
    std::uint8_t* p = h.data();
    WriteLE32(p, LOCAL_HEADER_SIGNATURE);
    WriteLE16(p + LOCAL_HEADER_VERSION_NEEDED_OFFSET, VersionNeeded(e));
    WriteLE16(p + LOCAL_HEADER_FLAGS_OFFSET, EntryFlags(e));
    WriteLE16(p + LOCAL_HEADER_METHOD_OFFSET, StoredMethod(e));
    WriteLE16(p + LOCAL_HEADER_DOS_TIME_OFFSET, static_cast<std::uint16_t>(e.dosTime));
    WriteLE16(p + LOCAL_HEADER_DOS_DATE_OFFSET, static_cast<std::uint16_t>(e.dosTime >> 16));
    WriteLE32(p + LOCAL_HEADER_CRC32_OFFSET, e.aesStrength != 0 ? 0 : e.crc);
    // localZip64 marks both fields, even for a size that would fit: 5 GiB compressed to 1 GiB has
    // both sizes in the local block, but only the uncompressed one in the central block. Without
    // localZip64 both sizes must fit their fields, as no block would hold the real value behind a
    // marker.
    WriteLE32(p + LOCAL_HEADER_COMPRESSED_SIZE_OFFSET, e.localZip64 ? ZIP64_MARKER_32 : Field32(e.compressedSize));
    WriteLE32(p + LOCAL_HEADER_UNCOMPRESSED_SIZE_OFFSET, e.localZip64 ? ZIP64_MARKER_32 : Field32(e.size));
    // The field has 16 bits, so a name may have at most 65535 bytes.
    WriteLE16(p + LOCAL_HEADER_NAME_LENGTH_OFFSET, static_cast<std::uint16_t>(e.name.size()));
    WriteLE16(p + LOCAL_HEADER_EXTRA_LENGTH_OFFSET, static_cast<std::uint16_t>(extraSize));
    std::memcpy(p + LOCAL_HEADER_SIZE, e.name.data(), e.name.size());
    std::uint8_t* extra = p + LOCAL_HEADER_SIZE + e.name.size();
    if (e.localZip64) {
        // In the local header a Zip64 block holds both sizes (APPNOTE 4.5.3).
        extra = ExtraBlock(extra, EXTRA_ID_ZIP64, 16);
        WriteLE64(extra, e.size);
        WriteLE64(extra + 8, e.compressedSize);
        extra += 16;
    }
    CommonExtra(e, extra);
    return h;
}

std::vector<std::uint8_t> CentralHeader(const EntryFields& e) {
    const CentralZip64 zip64 = CentralZip64Values(e);
    // 8 bytes for each value, so the block takes from 12 to 28 bytes, or is left out when
    // everything fits.
    const std::uint32_t zip64Size = zip64.count != 0 ? EXTRA_BLOCK_HEADER_SIZE + 8 * zip64.count : 0;
    const std::uint32_t extraSize = zip64Size + CommonExtraSize(e);
    std::vector<std::uint8_t> h(CENTRAL_HEADER_SIZE + e.name.size() + extraSize);
    std::uint8_t* p = h.data();
    WriteLE32(p, CENTRAL_HEADER_SIGNATURE);
    WriteLE16(p + CH_VERSION_MADE_BY, VERSION_MADE_BY);
    WriteLE16(p + CH_VERSION_NEEDED, VersionNeeded(e));
    WriteLE16(p + CH_FLAGS, EntryFlags(e));
    WriteLE16(p + CH_METHOD, StoredMethod(e));
    WriteLE16(p + CH_DOS_TIME, static_cast<std::uint16_t>(e.dosTime));
    WriteLE16(p + CH_DOS_DATE, static_cast<std::uint16_t>(e.dosTime >> 16));
    WriteLE32(p + CH_CRC32, e.aesStrength != 0 ? 0 : e.crc);
    WriteLE32(p + CH_COMPRESSED_SIZE, Field32(e.compressedSize));
    WriteLE32(p + CH_UNCOMPRESSED_SIZE, Field32(e.size));
    WriteLE16(p + CH_NAME_LENGTH, static_cast<std::uint16_t>(e.name.size()));
    WriteLE16(p + CH_EXTRA_LENGTH, static_cast<std::uint16_t>(extraSize));
    // Comment length, disk number and internal attributes stay 0.
    WriteLE32(p + CH_EXTERNAL_ATTRIBUTES, e.folder ? DOS_ATTRIBUTE_FOLDER : DOS_ATTRIBUTE_ARCHIVE);
    WriteLE32(p + CH_LOCAL_HEADER_OFFSET, Field32(e.localHeaderOffset));
    std::memcpy(p + CENTRAL_HEADER_SIZE, e.name.data(), e.name.size());
    std::uint8_t* extra = p + CENTRAL_HEADER_SIZE + e.name.size();
    if (zip64.count != 0) {
        extra = ExtraBlock(extra, EXTRA_ID_ZIP64, static_cast<std::uint16_t>(8 * zip64.count));
        for (std::uint32_t i = 0; i < zip64.count; ++i, extra += 8) WriteLE64(extra, zip64.values[i]);
    }
    CommonExtra(e, extra);
    return h;
}

std::vector<std::uint8_t> EndRecords(std::uint64_t entries, std::uint64_t directoryOffset,
                                     std::uint64_t directorySize) {
    // One value that does not fit is enough to add both Zip64 records; they then carry all the
    // values in full.
    const bool zip64 = entries >= ZIP64_COUNT_FROM || NeedsZip64(directoryOffset) || NeedsZip64(directorySize);
    std::vector<std::uint8_t> out((zip64 ? ZIP64_END_RECORD_READ_SIZE + ZIP64_LOCATOR_SIZE : 0) + END_RECORD_SIZE);
    std::uint8_t* p = out.data();
    if (zip64) {
        // A version-1 Zip64 end record (APPNOTE 4.3.14) right after the
        // directory, then its locator (4.3.15); one disk.
        WriteLE32(p, ZIP64_END_RECORD_SIGNATURE);
        // This size leaves out the signature and the size field itself: 56 - 12 = 44.
        WriteLE64(p + ZIP64_END_RECORD_SIZE_FIELD, ZIP64_END_RECORD_READ_SIZE - ZIP64_END_RECORD_LEADING_BYTES);
        WriteLE16(p + ZIP64_END_VERSION_MADE_BY, VERSION_MADE_BY);
        WriteLE16(p + ZIP64_END_VERSION_NEEDED, ZIP64_END_RECORD_VERSION);
        WriteLE64(p + ZIP64_END_ENTRIES_ON_DISK, entries);
        WriteLE64(p + ZIP64_END_TOTAL_ENTRIES, entries);
        WriteLE64(p + ZIP64_END_DIRECTORY_SIZE, directorySize);
        WriteLE64(p + ZIP64_END_DIRECTORY_OFFSET, directoryOffset);
        p += ZIP64_END_RECORD_READ_SIZE;
        WriteLE32(p, ZIP64_LOCATOR_SIGNATURE);
        // The Zip64 end record begins where the directory ends, which holds only if the caller
        // writes these records straight after the directory. A directory of 1,000 bytes at
        // 5,000,000,000 gives 5,000,001,000.
        WriteLE64(p + LOCATOR_END_RECORD_OFFSET, directoryOffset + directorySize);
        WriteLE32(p + LOCATOR_TOTAL_DISKS, 1);
        p += ZIP64_LOCATOR_SIZE;
    }
    // Only the fields that overflow carry the marker (APPNOTE 4.4.1.4).
    const std::uint16_t count = entries >= ZIP64_COUNT_FROM ? ZIP64_MARKER_16 : static_cast<std::uint16_t>(entries);
    WriteLE32(p, END_RECORD_SIGNATURE);
    WriteLE16(p + END_ENTRIES_ON_DISK, count);
    WriteLE16(p + END_TOTAL_ENTRIES, count);
    // With 70,000 entries and a small directory, the counts above hold the marker while these two
    // fields keep their real values.
    WriteLE32(p + END_DIRECTORY_SIZE, Field32(directorySize));
    WriteLE32(p + END_DIRECTORY_OFFSET, Field32(directoryOffset));
    return out;
}

long long SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return -1;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // Text after the digits ("12x") or a negative number counts as not set, while "0" is a valid
    // time. A number too large for the type comes back from strtoll as its maximum, which then
    // clamps nothing.
    return (*end == '\0' && value >= 0) ? value : -1;
}

// Only ever lowers a time: with an epoch of 1000, 2000 becomes 1000 and 500 stays. A file without
// a time (below 0) stays without one. The writer derives the DOS time from this result, so both
// stored times agree.
std::int64_t StoredTime(std::int64_t modified) {
    const long long epoch = SourceDateEpoch();
    return epoch >= 0 && modified > epoch ? epoch : modified;
}

std::uint32_t DosTime(std::int64_t seconds) {
    // DOS dates count years from 1980 in 7 bits (APPNOTE 4.4.6).
    constexpr std::uint32_t EARLIEST = (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00
    constexpr int FIRST_YEAR = 80, LAST_YEAR = 80 + 127;                     // years since 1900
    std::tm when;
    // A time the host cannot convert is treated like one before 1980.
    if (!HostLocalTime(seconds, &when) || when.tm_year < FIRST_YEAR) return EARLIEST;
    // Only the year is replaced; month, day and time of day stay as they are.
    if (when.tm_year > LAST_YEAR) when.tm_year = LAST_YEAR;
    // Seconds are kept in steps of two, so an odd one is rounded down. 2024-03-15 13:45:30 has
    // year 44, giving the date 0x586F and the time 0x6DAF, together 0x586F6DAF.
    return (static_cast<std::uint32_t>(when.tm_year - FIRST_YEAR) << 25) |
           (static_cast<std::uint32_t>(when.tm_mon + 1) << 21) | (static_cast<std::uint32_t>(when.tm_mday) << 16) |
           (static_cast<std::uint32_t>(when.tm_hour) << 11) | (static_cast<std::uint32_t>(when.tm_min) << 5) |
           static_cast<std::uint32_t>(when.tm_sec / 2);
}

}  // namespace pack
