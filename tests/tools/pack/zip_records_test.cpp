// The writer's records: Zip64 fields appear exactly when a value reaches its
// field's marker, names and methods set their flags, and the extended
// timestamp holds the stored time. Each record is read back field by field.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/zip_format.h"
#include "tools/pack/zip_records.h"

namespace {

using pack::EntryFields;

// The extra field of a central header, and the block with id in it (null: none).
const std::uint8_t* FindBlock(const std::vector<std::uint8_t>& header, std::uint32_t fixed, std::uint16_t id) {
    // Works for local headers as well: the fixed size passed in decides which offsets hold the two
    // lengths.
    const std::uint32_t nameLength = ReadLE16(&header[fixed == CENTRAL_HEADER_SIZE ? CH_NAME_LENGTH : LOCAL_HEADER_NAME_LENGTH_OFFSET]);
    const std::uint32_t extraLength = ReadLE16(&header[fixed == CENTRAL_HEADER_SIZE ? CH_EXTRA_LENGTH : LOCAL_HEADER_EXTRA_LENGTH_OFFSET]);
    // Name and extra field must fill the header exactly, so a stray byte after them fails here.
    EXPECT_EQ(header.size(), fixed + nameLength + extraLength);
    // A block is a 2-byte id, a 2-byte length and its data, hence the step of 4 plus the length;
    // the loop's condition keeps id and length inside the header. The result points at the id, so
    // callers find the length at +2 and the data at +4. It points into the caller's vector and is
    // good only while that lives.
    for (std::uint32_t at = fixed + nameLength; at + 4 <= header.size(); at += 4 + ReadLE16(&header[at + 2]))
        if (ReadLE16(&header[at]) == id) return &header[at];
    return nullptr;
}

TEST(ZipRecords, CentralZip64FieldsSwitchExactlyAtTheMarker) {
    // 0xFFFFFFFF in a 32-bit field means that the value is in the Zip64 block, so a value of
    // exactly that size cannot be stored directly and has to move there too. 0xFFFFFFFE is the
    // largest that stays.
    const std::uint64_t below = 0xFFFFFFFEull, at = 0xFFFFFFFFull;
    struct Case {
        std::uint64_t size, compressed, offset;
        std::vector<std::uint64_t> zip64;  // the block's values in order; empty: no block
    } cases[] = {
        {below, below, below, {}},
        {at, below, below, {at}},
        {below, at, below, {at}},
        {below, below, at, {at}},
        {at + 1, at + 2, at + 3, {at + 1, at + 2, at + 3}},
        {at, below, at, {at, at}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.compressed << " " << c.offset);
        EntryFields e;
        e.name = "f";
        e.method = pack::ZIP_METHOD_DEFLATE;
        e.size = c.size;
        e.compressedSize = c.compressed;
        e.localHeaderOffset = c.offset;
        const auto h = pack::CentralHeader(e);
        const std::uint8_t* block = FindBlock(h, CENTRAL_HEADER_SIZE, EXTRA_ID_ZIP64);
        // The block holds only the values that reached the marker, without gaps. With size and
        // offset at the marker it has two values, 16 bytes, and the offset comes second; a reader
        // must look at the fixed fields to know which is which.
        ASSERT_EQ(block != nullptr, !c.zip64.empty());
        // Deflate alone needs version 2.0, written as 20; a Zip64 block raises it to 45.
        EXPECT_EQ(ReadLE16(&h[CH_VERSION_NEEDED]), c.zip64.empty() ? 20 : 45);
        EXPECT_EQ(ReadLE32(&h[CH_UNCOMPRESSED_SIZE]), c.size >= at ? 0xFFFFFFFFu : c.size);
        EXPECT_EQ(ReadLE32(&h[CH_COMPRESSED_SIZE]), c.compressed >= at ? 0xFFFFFFFFu : c.compressed);
        EXPECT_EQ(ReadLE32(&h[CH_LOCAL_HEADER_OFFSET]), c.offset >= at ? 0xFFFFFFFFu : c.offset);
        if (block == nullptr) continue;
        ASSERT_EQ(ReadLE16(block + 2), 8 * c.zip64.size());
        for (std::size_t i = 0; i < c.zip64.size(); ++i) EXPECT_EQ(ReadLE64(block + 4 + 8 * i), c.zip64[i]);
    }
}

TEST(ZipRecords, LocalZip64HoldsBothSizes) {
    EntryFields e;
    e.name = "big";
    e.size = 5ull << 30;
    e.compressedSize = 1000;
    // Only the uncompressed size, 5 GiB, is too large for its field. The flag still moves both
    // sizes into the block, so the 1000 must appear there as well and its own field hold the
    // marker.
    e.localZip64 = true;
    const auto h = pack::LocalHeader(e);
    EXPECT_EQ(ReadLE32(&h[LOCAL_HEADER_COMPRESSED_SIZE_OFFSET]), 0xFFFFFFFFu);
    EXPECT_EQ(ReadLE32(&h[LOCAL_HEADER_UNCOMPRESSED_SIZE_OFFSET]), 0xFFFFFFFFu);
    const std::uint8_t* block = FindBlock(h, LOCAL_HEADER_SIZE, EXTRA_ID_ZIP64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ReadLE16(block + 2), 16);
    // The uncompressed size comes first in the block, the compressed one second.
    EXPECT_EQ(ReadLE64(block + 4), 5ull << 30);
    EXPECT_EQ(ReadLE64(block + 12), 1000u);
    // Its length does not depend on the values, so it can be completed later.
    e.compressedSize = 6ull << 30;
    EXPECT_EQ(pack::LocalHeader(e).size(), h.size());
    // The central header needs only the size.
    e.compressedSize = 1000;
    const auto central = pack::CentralHeader(e);
    EXPECT_EQ(ReadLE16(FindBlock(central, CENTRAL_HEADER_SIZE, EXTRA_ID_ZIP64) + 2), 8);
}

TEST(ZipRecords, EndRecordsTakeZip64FromTheLimits) {
    struct Case {
        std::uint64_t entries, offset, size;
        bool zip64;
        std::uint16_t count;
        std::uint32_t offsetField, sizeField;
    } cases[] = {
        {0xFFFE, 0xFFFFFFFE, 0xFFFFFFFE, false, 0xFFFE, 0xFFFFFFFE, 0xFFFFFFFE},
        {0xFFFF, 100, 200, true, 0xFFFF, 100, 200},
        {3, 0xFFFFFFFF, 200, true, 3, 0xFFFFFFFF, 200},
        {3, 100, 0xFFFFFFFF, true, 3, 100, 0xFFFFFFFF},
        {70000, 5ull << 32, 1ull << 33, true, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    // Any one of the three values at its limit brings in the Zip64 records: 0xFFFF for the 16-bit
    // entry count, 0xFFFFFFFF for offset and size. Fields whose values still fit keep them, so
    // 0xFFFF entries at offset 100 leave 100 in the offset field, while 70000 entries are written
    // as 0xFFFF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const auto r = pack::EndRecords(c.entries, c.offset, c.size);
        // 98 bytes are the Zip64 end record of 56, its locator of 20 and the plain end record of
        // 22. The plain one comes last in both cases, so it is found from the back.
        ASSERT_EQ(r.size(), c.zip64 ? 98u : 22u);
        const std::uint8_t* end = &r[r.size() - END_RECORD_SIZE];
        EXPECT_EQ(ReadLE32(end), END_RECORD_SIGNATURE);
        EXPECT_EQ(ReadLE16(end + END_TOTAL_ENTRIES), c.count);
        EXPECT_EQ(ReadLE16(end + END_ENTRIES_ON_DISK), c.count);
        EXPECT_EQ(ReadLE32(end + END_DIRECTORY_OFFSET), c.offsetField);
        EXPECT_EQ(ReadLE32(end + END_DIRECTORY_SIZE), c.sizeField);
        if (!c.zip64) continue;
        EXPECT_EQ(ReadLE32(&r[0]), ZIP64_END_RECORD_SIGNATURE);
        // The size field leaves out the signature and itself, 4 + 8 bytes: 56 - 12 = 44.
        EXPECT_EQ(ReadLE64(&r[ZIP64_END_RECORD_SIZE_FIELD]), 44u);
        EXPECT_EQ(ReadLE64(&r[ZIP64_END_TOTAL_ENTRIES]), c.entries);
        EXPECT_EQ(ReadLE64(&r[ZIP64_END_DIRECTORY_OFFSET]), c.offset);
        EXPECT_EQ(ReadLE64(&r[ZIP64_END_DIRECTORY_SIZE]), c.size);
        const std::uint8_t* locator = &r[ZIP64_END_RECORD_READ_SIZE];
        EXPECT_EQ(ReadLE32(locator), ZIP64_LOCATOR_SIGNATURE);
        // The Zip64 end record lies right after the directory.
        EXPECT_EQ(ReadLE64(locator + LOCATOR_END_RECORD_OFFSET), c.offset + c.size);
        EXPECT_EQ(ReadLE32(locator + LOCATOR_TOTAL_DISKS), 1u);
    }
}

TEST(ZipRecords, NamesMethodsAndEncryptionSetFlagsAndVersions) {
    struct Case {
        const char* name;
        std::uint16_t method;
        bool traditional;
        std::uint8_t aes;
        std::uint16_t flags, storedMethod, version;
    } cases[] = {
        {"plain.txt", pack::ZIP_METHOD_STORE, false, 0, 0, 0, 10},
        {"dir/", pack::ZIP_METHOD_STORE, false, 0, 0, 0, 20},
        {"gr\xC3\xBC\xC3\x9F" "e.txt", pack::ZIP_METHOD_DEFLATE, false, 0, FLAG_UTF8_NAME, 8, 20},
        {"a.txt", pack::ZIP_METHOD_LZMA, false, 0, FLAG_LZMA_END_MARKER, 14, 63},
        {"a.txt", pack::ZIP_METHOD_BZIP2, true, 0, FLAG_ENCRYPTED, 12, 46},
        {"a.txt", pack::ZIP_METHOD_STORE, true, 0, FLAG_ENCRYPTED, 0, 20},
        {"a.txt", pack::ZIP_METHOD_DEFLATE, false, 3, FLAG_ENCRYPTED, 99, 51},
    };
    // The version is the highest that any feature of the entry needs: bzip2 with traditional
    // encryption gives 46 and not 20, deflate under AES gives 51 and not 20. Under AES the method
    // field holds 99 in place of the real method.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryFields e;
        e.name = c.name;
        // The folder mark is set from the trailing slash here, by the test, since the records take
        // it as a field of its own.
        e.folder = e.name.back() == '/';
        e.method = c.method;
        e.traditionalEncryption = c.traditional;
        e.aesStrength = c.aes;
        e.crc = 0x12345678;
        const auto local = pack::LocalHeader(e);
        const auto central = pack::CentralHeader(e);
        EXPECT_EQ(ReadLE16(&local[LOCAL_HEADER_FLAGS_OFFSET]), c.flags);
        EXPECT_EQ(ReadLE16(&central[CH_FLAGS]), c.flags);
        EXPECT_EQ(ReadLE16(&local[LOCAL_HEADER_METHOD_OFFSET]), c.storedMethod);
        EXPECT_EQ(ReadLE16(&central[CH_METHOD]), c.storedMethod);
        EXPECT_EQ(ReadLE16(&local[LOCAL_HEADER_VERSION_NEEDED_OFFSET]), c.version);
        // These are the MS-DOS attribute bits: 0x10 for a directory, 0x20 for archive.
        EXPECT_EQ(ReadLE32(&central[CH_EXTERNAL_ATTRIBUTES]), e.folder ? 0x10u : 0x20u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&central[CENTRAL_HEADER_SIZE]), e.name.size()), e.name);
        // AE-2 stores no CRC; its block names the method inside.
        EXPECT_EQ(ReadLE32(&central[CH_CRC32]), c.aes ? 0u : 0x12345678u);
        const std::uint8_t* aes = FindBlock(central, CENTRAL_HEADER_SIZE, EXTRA_ID_AES);
        ASSERT_EQ(aes != nullptr, c.aes != 0);
        if (aes) {
            // The literal is split before AE because A and E are hex digits and would be read as
            // part of the \x00 escape. It holds the strength 3 and method 8 of the table's one AES
            // case, so another AES case needs its own bytes. The zeros inside rule out a string
            // comparison.
            EXPECT_EQ(0, std::memcmp(aes, "\x01\x99\x07\x00\x02\x00" "AE\x03\x08\x00", AES_BLOCK_MIN_SIZE));
            EXPECT_NE(FindBlock(local, LOCAL_HEADER_SIZE, EXTRA_ID_AES), nullptr);
        }
    }
    // Plain ASCII is valid UTF-8 but needs no flag, so the call succeeds and reports false.
    bool utf8 = false;
    EXPECT_TRUE(pack::EntryNameIsUtf8("a/b.txt", &utf8));
    EXPECT_FALSE(utf8);
    // The byte 0xFF occurs nowhere in UTF-8, and 0xC3 opens a two-byte character that the second
    // name ends in the middle of.
    EXPECT_FALSE(pack::EntryNameIsUtf8("bad\xFF.txt", &utf8));
    EXPECT_FALSE(pack::EntryNameIsUtf8("cut\xC3", &utf8));
}

TEST(ZipRecords, ExtendedTimestampHoldsTheModificationTime) {
    struct Case {
        std::int64_t modified;
        bool written;
    } cases[] = {{1600000000, true}, {0, true}, {0x7FFFFFFF, true}, {0x80000000ll, false}, {-1, false}};
    // The field is taken as signed 32-bit seconds since 1970: 0x7FFFFFFF is the last time written,
    // one second more leaves the block out, and so does a time before 1970. Zero is a real time
    // and is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modified);
        EntryFields e;
        e.name = "t";
        e.modified = c.modified;
        for (const auto& h : {pack::LocalHeader(e), pack::CentralHeader(e)}) {
            // The loop runs over both kinds of header, and the signature tells which fixed size
            // FindBlock needs.
            const std::uint32_t fixed = ReadLE32(&h[0]) == LOCAL_HEADER_SIGNATURE ? LOCAL_HEADER_SIZE : CENTRAL_HEADER_SIZE;
            const std::uint8_t* ut = FindBlock(h, fixed, EXTRA_ID_EXTENDED_TIMESTAMP);
            ASSERT_EQ(ut != nullptr, c.written);
            if (!ut) continue;
            // Five bytes are one of flags and four of time, so the time starts at 5: four for id
            // and length, one for the flags.
            EXPECT_EQ(ReadLE16(ut + 2), 5);
            EXPECT_EQ(ut[4], 1);  // modification time only
            EXPECT_EQ(ReadLE32(ut + 5), static_cast<std::uint32_t>(c.modified));
        }
    }
}

}  // namespace
