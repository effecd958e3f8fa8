// A small writer of ZIP records for tests: local headers with their data,
// central-directory headers with extra blocks, the end record and the Zip64
// records, appended to a byte vector exactly as the fields are given. Nothing
// is checked or derived behind the caller's back, so a test can build broken
// records as easily as good ones. Layouts follow the ZIP application note
// (APPNOTE.TXT 4.3.7, 4.3.12, 4.3.14 to 4.3.16, 4.5.3, 4.6.9; WinZip AES
// appendix E.3).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using ByteVector = std::vector<std::uint8_t>;

// CRC-32 of the ZIP format, computed bit by bit (independent of the engine's).
std::uint32_t ReferenceCrc32(const std::uint8_t* bytes, std::size_t length);
std::uint32_t ReferenceCrc32(const std::string& text);

struct LocalHeaderFields {
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0x21;  // 1980-01-01
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::string name;
    ByteVector extra;
};

struct CentralHeaderFields {
    std::uint16_t versionMadeBy = 20;  // high byte: host system (0 MS-DOS, 3 Unix)
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;           // bit 0 encrypted, bit 11 UTF-8 name
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0x21;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::string name;
    ByteVector extra;
    std::string comment;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
};

struct EndRecordFields {
    std::uint16_t thisDisk = 0;
    std::uint16_t directoryDisk = 0;
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t totalEntries = 0;
    std::uint32_t directorySize = 0;
    std::uint32_t directoryOffset = 0;
    std::string comment;
    // When set, written as the comment length instead of comment.size().
    bool overrideCommentLength = false;
    std::uint16_t commentLength = 0;
};

struct Zip64EndRecordFields {
    std::uint64_t recordSize = 44;  // size of the rest of the record
    std::uint16_t versionMadeBy = 45;
    std::uint16_t versionNeeded = 45;
    std::uint32_t thisDisk = 0;
    std::uint32_t directoryDisk = 0;
    std::uint64_t entriesOnDisk = 0;
    std::uint64_t totalEntries = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;
};

struct Zip64LocatorFields {
    std::uint32_t endRecordDisk = 0;
    std::uint64_t endRecordOffset = 0;
    std::uint32_t totalDisks = 1;
};

class ZipWriter {
public:
    ByteVector bytes;

    std::size_t Size() const { return bytes.size(); }
    void Put8(std::uint8_t v);
    void Put16(std::uint16_t v);
    void Put32(std::uint32_t v);
    void Put64(std::uint64_t v);
    void PutBytes(const void* data, std::size_t length);
    void PutText(const std::string& text);
    // Filler bytes (a stand-in for a stub in front of the archive).
    void PutFill(std::size_t length, std::uint8_t value = 0xCC);

    // Each gives the offset at which its record starts.
    std::size_t AddLocalHeader(const LocalHeaderFields& f, const ByteVector& data);
    std::size_t AddCentralHeader(const CentralHeaderFields& f);
    std::size_t AddEndRecord(const EndRecordFields& f);
    std::size_t AddZip64EndRecord(const Zip64EndRecordFields& f);
    std::size_t AddZip64Locator(const Zip64LocatorFields& f);
};

// Extra blocks: id, data size, data.
ByteVector ExtraBlock(std::uint16_t id, const ByteVector& data);
// Zip64 extended information (id 0x0001) with the given data bytes; the
// helper fills uncompressed size, compressed size, offset and disk in that
// order and stops at dataSize bytes (28 holds all four, 16 only the sizes).
ByteVector Zip64Block(std::uint64_t uncompressed, std::uint64_t compressed, std::uint64_t offset,
                      std::uint32_t disk, std::uint16_t dataSize = 28);
// WinZip AES (id 0x9901): vendor version, "AE", strength 1..3, method.
ByteVector AesBlock(std::uint8_t strength, std::uint16_t method, std::uint16_t vendorVersion = 2);
// Info-ZIP Unicode Path (id 0x7075), version 1: CRC-32 of the stored name, UTF-8 name.
ByteVector UnicodePathBlock(const std::string& storedName, const std::string& utf8Name);
ByteVector Concat(const ByteVector& a, const ByteVector& b);

// One stored entry of a simple archive.
struct SimpleEntry {
    std::string name;
    std::string data;
    std::uint32_t externalAttributes = 0;
};

// A whole archive of stored entries with its directory right before the end
// record, optionally behind `prefix` filler bytes whose offsets the archive
// does not count (as a ZIP glued behind an executable).
ByteVector BuildStoredZip(const std::vector<SimpleEntry>& entries, std::size_t prefix = 0,
                          const std::string& comment = std::string());

// Writes bytes to a file; false on failure.
bool WriteFileBytes(const std::string& path, const ByteVector& bytes);
