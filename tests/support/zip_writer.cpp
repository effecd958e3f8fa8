// Serialises ZIP records field by field in little-endian order.
#include <filesystem>
#include <fstream>

#include "support/zip_writer.h"

#include <cstdio>

#include "archive/little_endian.h"

namespace {

// Signatures (APPNOTE.TXT 4.3.7, 4.3.12, 4.3.16, 4.3.14, 4.3.15).
constexpr std::uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50;
constexpr std::uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014B50;
constexpr std::uint32_t END_RECORD_SIGNATURE = 0x06054B50;
constexpr std::uint32_t ZIP64_END_RECORD_SIGNATURE = 0x06064B50;
constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;

constexpr std::uint16_t EXTRA_ID_ZIP64 = 0x0001;
constexpr std::uint16_t EXTRA_ID_AES = 0x9901;
constexpr std::uint16_t EXTRA_ID_UNICODE_PATH = 0x7075;

}  // namespace

std::uint32_t ReferenceCrc32(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t ReferenceCrc32(const std::string& text) {
    return ReferenceCrc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void ZipWriter::Put8(std::uint8_t v) { bytes.push_back(v); }
void ZipWriter::Put16(std::uint16_t v) { AppendLE16(&bytes, v); }
void ZipWriter::Put32(std::uint32_t v) { AppendLE32(&bytes, v); }
void ZipWriter::Put64(std::uint64_t v) { AppendLE64(&bytes, v); }

void ZipWriter::PutBytes(const void* data, std::size_t length) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + length);
}

void ZipWriter::PutText(const std::string& text) { PutBytes(text.data(), text.size()); }

void ZipWriter::PutFill(std::size_t length, std::uint8_t value) {
    bytes.insert(bytes.end(), length, value);
}

std::size_t ZipWriter::AddLocalHeader(const LocalHeaderFields& f, const ByteVector& data) {
    std::size_t start = Size();
    Put32(LOCAL_HEADER_SIGNATURE);                         // 0  signature
    Put16(f.versionNeeded);                                // 4  version needed to extract
    Put16(f.flags);                                        // 6  general-purpose flags
    Put16(f.method);                                       // 8  compression method
    Put16(f.dosTime);                                      // 10 last-modified time
    Put16(f.dosDate);                                      // 12 last-modified date
    Put32(f.crc32);                                        // 14 CRC-32
    Put32(f.compressedSize);                               // 18 compressed size
    Put32(f.uncompressedSize);                             // 22 uncompressed size
    Put16(static_cast<std::uint16_t>(f.name.size()));      // 26 name length
    Put16(static_cast<std::uint16_t>(f.extra.size()));     // 28 extra field length
    PutText(f.name);                                       // 30 name
    PutBytes(f.extra.data(), f.extra.size());              //    extra field
    PutBytes(data.data(), data.size());                    //    file data
    return start;
}

std::size_t ZipWriter::AddCentralHeader(const CentralHeaderFields& f) {
    std::size_t start = Size();
    Put32(CENTRAL_HEADER_SIGNATURE);                       // 0  signature
    Put16(f.versionMadeBy);                                // 4  version made by (high byte: host)
    Put16(f.versionNeeded);                                // 6  version needed to extract
    Put16(f.flags);                                        // 8  general-purpose flags
    Put16(f.method);                                       // 10 compression method
    Put16(f.dosTime);                                      // 12 last-modified time
    Put16(f.dosDate);                                      // 14 last-modified date
    Put32(f.crc32);                                        // 16 CRC-32
    Put32(f.compressedSize);                               // 20 compressed size
    Put32(f.uncompressedSize);                             // 24 uncompressed size
    Put16(static_cast<std::uint16_t>(f.name.size()));      // 28 name length
    Put16(static_cast<std::uint16_t>(f.extra.size()));     // 30 extra field length
    Put16(static_cast<std::uint16_t>(f.comment.size()));   // 32 comment length
    Put16(f.diskNumberStart);                              // 34 disk number start
    Put16(f.internalAttributes);                           // 36 internal attributes
    Put32(f.externalAttributes);                           // 38 external attributes
    Put32(f.localHeaderOffset);                            // 42 offset of the local header
    PutText(f.name);                                       // 46 name
    PutBytes(f.extra.data(), f.extra.size());              //    extra field
    PutText(f.comment);                                    //    entry comment
    return start;
}

std::size_t ZipWriter::AddEndRecord(const EndRecordFields& f) {
    std::size_t start = Size();
    Put32(END_RECORD_SIGNATURE);                           // 0  signature
    Put16(f.thisDisk);                                     // 4  number of this disk
    Put16(f.directoryDisk);                                // 6  disk where the directory starts
    Put16(f.entriesOnDisk);                                // 8  entries on this disk
    Put16(f.totalEntries);                                 // 10 total entries
    Put32(f.directorySize);                                // 12 size of the directory
    Put32(f.directoryOffset);                              // 16 offset of the directory
    Put16(f.overrideCommentLength ? f.commentLength
                                  : static_cast<std::uint16_t>(f.comment.size()));  // 20
    PutText(f.comment);                                    // 22 comment
    return start;
}

std::size_t ZipWriter::AddZip64EndRecord(const Zip64EndRecordFields& f) {
    std::size_t start = Size();
    Put32(ZIP64_END_RECORD_SIGNATURE);                     // 0  signature
    Put64(f.recordSize);                                   // 4  size of the rest of the record
    Put16(f.versionMadeBy);                                // 12 version made by
    Put16(f.versionNeeded);                                // 14 version needed
    Put32(f.thisDisk);                                     // 16 number of this disk
    Put32(f.directoryDisk);                                // 20 disk where the directory starts
    Put64(f.entriesOnDisk);                                // 24 entries on this disk
    Put64(f.totalEntries);                                 // 32 total entries
    Put64(f.directorySize);                                // 40 size of the directory
    Put64(f.directoryOffset);                              // 48 offset of the directory
    return start;
}

std::size_t ZipWriter::AddZip64Locator(const Zip64LocatorFields& f) {
    std::size_t start = Size();
    Put32(ZIP64_LOCATOR_SIGNATURE);                        // 0  signature
    Put32(f.endRecordDisk);                                // 4  disk of the Zip64 end record
    Put64(f.endRecordOffset);                              // 8  offset of the Zip64 end record
    Put32(f.totalDisks);                                   // 16 total number of disks
    return start;
}

ByteVector ExtraBlock(std::uint16_t id, const ByteVector& data) {
    ByteVector out;
    AppendLE(&out, id, 2);           // block id
    AppendLE(&out, data.size(), 2);  // data size
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

ByteVector Zip64Block(std::uint64_t uncompressed, std::uint64_t compressed, std::uint64_t offset,
                      std::uint32_t disk, std::uint16_t dataSize) {
    ByteVector data;
    AppendLE(&data, uncompressed, 8);  // original size
    AppendLE(&data, compressed, 8);    // compressed size
    AppendLE(&data, offset, 8);        // local-header offset
    AppendLE(&data, disk, 4);          // disk number start
    data.resize(dataSize, 0);
    return ExtraBlock(EXTRA_ID_ZIP64, data);
}

ByteVector AesBlock(std::uint8_t strength, std::uint16_t method, std::uint16_t vendorVersion) {
    ByteVector data;
    AppendLE(&data, vendorVersion, 2);  // AE-1 or AE-2
    data.push_back('A');            // vendor id "AE"
    data.push_back('E');
    data.push_back(strength);       // 1, 2, 3: 128, 192, 256-bit keys
    AppendLE(&data, method, 2);         // method of the data under the encryption
    return ExtraBlock(EXTRA_ID_AES, data);
}

ByteVector UnicodePathBlock(const std::string& storedName, const std::string& utf8Name) {
    ByteVector data;
    data.push_back(1);                                // version
    AppendLE(&data, ReferenceCrc32(storedName), 4);       // CRC-32 of the stored name
    data.insert(data.end(), utf8Name.begin(), utf8Name.end());
    return ExtraBlock(EXTRA_ID_UNICODE_PATH, data);
}

ByteVector Concat(const ByteVector& a, const ByteVector& b) {
    ByteVector out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

ByteVector BuildStoredZip(const std::vector<SimpleEntry>& entries, std::size_t prefix,
                          const std::string& comment) {
    ZipWriter w;
    w.PutFill(prefix);
    std::vector<CentralHeaderFields> headers;
    for (const SimpleEntry& e : entries) {
        LocalHeaderFields local;
        local.name = e.name;
        local.crc32 = ReferenceCrc32(e.data);
        local.compressedSize = local.uncompressedSize = static_cast<std::uint32_t>(e.data.size());
        std::size_t offset = w.AddLocalHeader(local, ByteVector(e.data.begin(), e.data.end()));
        CentralHeaderFields central;
        central.name = e.name;
        central.crc32 = local.crc32;
        central.compressedSize = central.uncompressedSize = local.uncompressedSize;
        central.externalAttributes = e.externalAttributes;
        central.localHeaderOffset = static_cast<std::uint32_t>(offset - prefix);
        headers.push_back(central);
    }
    std::size_t directoryStart = w.Size();
    for (const CentralHeaderFields& h : headers) w.AddCentralHeader(h);
    EndRecordFields end;
    end.entriesOnDisk = end.totalEntries = static_cast<std::uint16_t>(entries.size());
    end.directorySize = static_cast<std::uint32_t>(w.Size() - directoryStart);
    end.directoryOffset = static_cast<std::uint32_t>(directoryStart - prefix);
    end.comment = comment;
    w.AddEndRecord(end);
    return w.bytes;
}

bool WriteFileBytes(const std::string& path, const ByteVector& bytes) {
    // The path is UTF-8; a narrow fopen would read it in the ANSI page on win32.
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}
