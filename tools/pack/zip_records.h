// The records the writer puts around each entry's data (local header,
// central header, the end records), laid out from archive/zip_format.h, and
// the rule for when a value needs its Zip64 form: exactly when it does not
// fit its classic field, and only then.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// A 32-bit size or offset of this value or more is stored in the Zip64 extra
// block (the value itself is the marker, APPNOTE 4.4.8); so is an entry
// count of 0xFFFF or more in the end record (4.4.21).
constexpr std::uint64_t ZIP64_VALUE_FROM = 0xFFFFFFFFull;
constexpr std::uint64_t ZIP64_COUNT_FROM = 0xFFFF;
inline bool NeedsZip64(std::uint64_t value) { return value >= ZIP64_VALUE_FROM; }

// Compression methods written (APPNOTE 4.4.5).
constexpr std::uint16_t ZIP_METHOD_STORE = 0;
constexpr std::uint16_t ZIP_METHOD_DEFLATE = 8;
constexpr std::uint16_t ZIP_METHOD_BZIP2 = 12;
constexpr std::uint16_t ZIP_METHOD_LZMA = 14;

// One entry as its two headers describe it.
struct EntryFields {
    std::string name;  // '/' separated, a folder's ending in '/'
    bool folder = false;
    std::uint16_t method = ZIP_METHOD_STORE;  // of the data (inside the encryption)
    bool traditionalEncryption = false;
    std::uint8_t aesStrength = 0;  // 1, 2, 3 for WinZip AES 128, 192, 256; 0: none
    std::uint32_t dosTime = 0;     // date in the high half, time in the low
    std::int64_t modified = -1;    // Unix seconds for the extended timestamp; below 0: none
    std::uint32_t crc = 0;         // the data's CRC-32 (AES entries store 0 instead)
    std::uint64_t compressedSize = 0;  // everything between the local header and the next one
    std::uint64_t size = 0;
    std::uint64_t localHeaderOffset = 0;
    // The local header gives both sizes in Zip64 form. Decided before the
    // data is written, from the largest size the data can reach.
    bool localZip64 = false;
};

// A plain-ASCII name is stored as it is; any other in UTF-8 with the UTF-8
// flag (bit 11). False for a name that is not valid UTF-8.
bool EntryNameIsUtf8(const std::string& name, bool* utf8);

// The general-purpose flags and the "version needed to extract" of an entry.
std::uint16_t EntryFlags(const EntryFields& e);
std::uint16_t VersionNeeded(const EntryFields& e);

// The local header with its name and extra field. Its length depends only
// on the name, the encryption, localZip64 and whether a timestamp is given,
// so it can be written before the data and completed after.
std::vector<std::uint8_t> LocalHeader(const EntryFields& e);
// The central-directory header; Zip64 fields for the values that need them.
std::vector<std::uint8_t> CentralHeader(const EntryFields& e);
// The Zip64 end record and its locator when the count, the directory's
// offset or its size needs them, then the end record (no comment).
std::vector<std::uint8_t> EndRecords(std::uint64_t entries, std::uint64_t directoryOffset,
                                     std::uint64_t directorySize);

// SOURCE_DATE_EPOCH, or -1 when it is not set or not a number.
long long SourceDateEpoch();
// A file's modification time as stored: clamped to SOURCE_DATE_EPOCH when set.
std::int64_t StoredTime(std::int64_t modified);
// The DOS date and time of Unix seconds in the build machine's local time,
// 1980-01-01 for anything earlier and the last DOS year for anything later.
std::uint32_t DosTime(std::int64_t seconds);

}  // namespace pack
