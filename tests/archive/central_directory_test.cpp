// The central directory: offset correction, the count check, long names,
// the Zip64 and WinZip AES blocks, folders, name conversion, and damaged
// directories.
#include <cstring>

#include "archive/central_directory.h"
#include "archive/zip_format.h"
#include "crypto/decryption.h"
#include "archive_fixture.h"

namespace archive_test {
namespace {

// An archive whose central headers are given in full; each header gets a
// local header in front with the stored name, and the end record follows.
struct HeaderArchive {
    std::vector<CentralHeaderFields> headers;
    std::size_t prefix = 0;
    int announcedEntries = -1;  // -1: headers.size()
    ByteVector betweenDirectoryAndEnd;

    ByteVector Build() const {
        ZipWriter w;
        w.PutFill(prefix);
        std::vector<CentralHeaderFields> placed = headers;
        for (CentralHeaderFields& h : placed) {
            LocalHeaderFields local;
            local.name = h.name;
            local.method = h.method;
            std::size_t at = w.AddLocalHeader(local, ByteVector());
            if (h.localHeaderOffset == 0) h.localHeaderOffset = static_cast<std::uint32_t>(at - prefix);
        }
        std::size_t directory = w.Size();
        for (const CentralHeaderFields& h : placed) w.AddCentralHeader(h);
        w.PutBytes(betweenDirectoryAndEnd.data(), betweenDirectoryAndEnd.size());
        EndRecordFields end;
        std::uint16_t count = static_cast<std::uint16_t>(
            announcedEntries >= 0 ? announcedEntries : static_cast<int>(headers.size()));
        end.entriesOnDisk = end.totalEntries = count;
        end.directorySize = static_cast<std::uint32_t>(w.Size() - directory);
        end.directoryOffset = static_cast<std::uint32_t>(directory - prefix);
        w.AddEndRecord(end);
        return w.bytes;
    }
};

CentralHeaderFields Header(const std::string& name) {
    CentralHeaderFields h;
    h.name = name;
    h.localHeaderOffset = 0;  // placed by HeaderArchive
    return h;
}

TEST(CentralDirectory, PlainArchiveNeedsNoCorrection) {
    TempFolder folder;
    ByteVector bytes = BuildStoredZip({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}});
    Listing l = ListBytes(folder, bytes);
    ASSERT_EQ(l.result, RC_OK);
    ASSERT_EQ(l.readOk, 1);
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].localHeaderOffset, 0u);
    EXPECT_EQ(l.entries[1].name, "sub\\b.txt");
    EXPECT_EQ(l.entries[1].crc32, ReferenceCrc32("beta"));
    EXPECT_EQ(l.entries[1].uncompressedSize, 4u);
    EXPECT_EQ(l.entries[1].localHeaderOffset, 30u + 5 + 5);
}

TEST(CentralDirectory, EntryOffsetsFollowAStubOfAnySize) {
    TempFolder folder;
    for (std::size_t prefix : {std::size_t{1}, std::size_t{50000}, std::size_t{200000}}) {
        Listing l = ListBytes(folder, BuildStoredZip({{"a.txt", "alpha"}, {"b.txt", "beta"}}, prefix),
                              "setup.exe");
        ASSERT_EQ(l.result, RC_OK) << prefix;
        ASSERT_EQ(l.entries.size(), 2u);
        EXPECT_EQ(l.entries[0].localHeaderOffset, prefix);
        EXPECT_EQ(l.entries[1].localHeaderOffset, prefix + 30 + 5 + 5);
    }
}

TEST(CentralDirectory, EmptyArchiveWithAndWithoutStub) {
    TempFolder folder;
    for (std::size_t prefix : {std::size_t{0}, std::size_t{60000}}) {
        ByteVector bytes = BuildStoredZip({}, prefix);
        EXPECT_EQ(bytes.size(), prefix + 22);
        Listing l = ListBytes(folder, bytes);
        EXPECT_EQ(l.result, RC_OK) << prefix;
        EXPECT_EQ(l.readOk, 1);
        EXPECT_TRUE(l.entries.empty());
    }
}

TEST(CentralDirectory, CountCheckAtAnUnknownSignature) {
    TempFolder folder;
    HeaderArchive ha;
    ha.headers = {Header("a"), Header("b"), Header("c")};
    ha.announcedEntries = 4;
    // 3 headers followed by a local header: the count check fails.
    ha.betweenDirectoryAndEnd = {0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0};
    Listing bad = ListBytes(folder, ha.Build());
    EXPECT_EQ(bad.result, RC_BAD_DATA);
    EXPECT_EQ(bad.readOk, 0);
    // The same 3 headers followed directly by the end record, or by the end
    // of the file: every way out of the directory counts.
    ha.betweenDirectoryAndEnd.clear();
    Listing short3 = ListBytes(folder, ha.Build());
    EXPECT_EQ(short3.result, RC_BAD_DATA);
    EXPECT_EQ(short3.readOk, 0);
    ha.announcedEntries = 3;
    Listing good = ListBytes(folder, ha.Build());
    EXPECT_EQ(good.result, RC_OK);
    EXPECT_EQ(good.entries.size(), 3u);
}

TEST(CentralDirectory, DirectoryFollowedByAZip64EndRecordEndsWithTheCountCheck) {
    TempFolder folder;
    HeaderArchive ha;
    ha.headers = {Header("a"), Header("b")};
    ZipWriter z64;
    z64.AddZip64EndRecord(Zip64EndRecordFields());
    ha.betweenDirectoryAndEnd = z64.bytes;
    EXPECT_EQ(ListBytes(folder, ha.Build()).result, RC_OK);
    ha.announcedEntries = 3;
    EXPECT_EQ(ListBytes(folder, ha.Build()).result, RC_BAD_DATA);
}

// The limit holds 255 characters of any script: 1020 bytes.
TEST(CentralDirectory, LongNameKeepsItsFirst1020Bytes) {
    TempFolder folder;
    HeaderArchive ha;
    CentralHeaderFields longName = Header(std::string(1100, 'n'));
    longName.extra = AesBlock(3, 8);
    longName.method = 99;
    longName.comment = "entry comment";
    ha.headers = {longName, Header("next.txt")};
    Listing l = ListBytes(folder, ha.Build());
    ASSERT_EQ(l.result, RC_OK);
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].name, std::string(STORED_NAME_LIMIT, 'n'));
    EXPECT_EQ(l.entries[0].method, 8u);  // the extra field was read at its place
    EXPECT_EQ(l.entries[1].name, "next.txt");

    // A flagged name cut inside a character keeps the characters before it.
    std::string cjk = "a";
    for (int i = 0; i < 400; ++i) cjk += "\xE4\xB8\x96";  // 1201 bytes: the limit falls inside one
    CentralHeaderFields flagged = Header(cjk);
    flagged.flags = 0x0800;
    ha.headers = {flagged};
    l = ListBytes(folder, ha.Build());
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name, cjk.substr(0, 1 + 339 * 3));
}

TEST(CentralDirectory, WinZipAesBlock) {
    TempFolder folder;
    struct Case {
        std::uint16_t method;
        std::uint16_t flags;
        ByteVector extra;
        std::uint32_t method_;
        std::uint32_t encryption;
    } cases[] = {
        {99, 1, AesBlock(3, 8), 8, 4},
        {99, 1, AesBlock(1, 0), 0, 2},
        {99, 1, {}, 99, ENCRYPTION_UNSUPPORTED},                // no block: method 99 stays
        {99, 0, {}, 99, 0},
        {99, 1, ExtraBlock(0x9901, {2, 0, 'A', 'E', 3, 8}), 99, ENCRYPTION_UNSUPPORTED},  // too short
        {99, 1, AesBlock(0, 8), 8, ENCRYPTION_UNSUPPORTED},     // strengths outside 1-3
        {99, 1, AesBlock(4, 8), 8, ENCRYPTION_UNSUPPORTED},
        {8, 1, AesBlock(3, 0), 8, 1},                           // block only read for method 99
        {8, 0x41, {}, 8, ENCRYPTION_UNSUPPORTED},               // flag bit 6: strong encryption
        {99, 0x41, AesBlock(3, 8), 8, ENCRYPTION_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        HeaderArchive ha;
        CentralHeaderFields h = Header("secret.bin");
        h.method = c.method;
        h.flags = c.flags;
        h.extra = c.extra;
        ha.headers = {h};
        Listing l = ListBytes(folder, ha.Build());
        ASSERT_EQ(l.result, RC_OK);
        ASSERT_EQ(l.entries.size(), 1u);
        EXPECT_EQ(l.entries[0].method, c.method_) << c.method << "/" << c.extra.size();
        EXPECT_EQ(l.entries[0].encryption, c.encryption) << c.method << "/" << c.extra.size();
    }
}

TEST(CentralDirectory, Zip64ExtraBlock) {
    TempFolder folder;
    const std::uint64_t big = 0x123456789ull;
    const std::uint64_t packed = 0x100000010ull;
    struct Case {
        const char* what;
        std::uint32_t headerSizes;
        std::uint32_t headerOffset;
        ByteVector extra;
        std::uint64_t uncompressed;
        std::uint64_t compressed;
        bool offsetFromHeader;
    } cases[] = {
        // All four values at their fixed places; only the marked ones are taken.
        {"28 bytes", 0xFFFFFFFF, 0, Zip64Block(big, packed, 777, 5, 28), big, packed, true},
        // Only the marked values, in order.
        {"16 bytes", 0xFFFFFFFF, 0, Zip64Block(big, packed, 0, 0, 16), big, packed, true},
        // A block for another id in front is stepped over.
        {"after other", 0xFFFFFFFF, 0,
         Concat(ExtraBlock(0x5455, {1, 2, 3, 4, 5}), Zip64Block(big, packed, 0, 0, 16)), big, packed,
         true},
        // Markers with a block too short for them: the markers stay.
        {"8 bytes", 0xFFFFFFFF, 0, Zip64Block(big, 0, 0, 0, 8), big, 0xFFFFFFFF, true},
        {"no block", 0xFFFFFFFF, 0, {}, 0xFFFFFFFF, 0xFFFFFFFF, true},
        // No markers: the block is not used.
        {"no markers", 50, 0, Zip64Block(big, packed, 0, 0, 28), 50, 50, true},
    };
    for (const Case& c : cases) {
        HeaderArchive ha;
        CentralHeaderFields h = Header("big.bin");
        h.compressedSize = h.uncompressedSize = c.headerSizes;
        h.extra = c.extra;
        ha.headers = {h};
        ByteVector bytes = ha.Build();
        Listing l = ListBytes(folder, bytes);
        ASSERT_EQ(l.result, RC_OK) << c.what;
        ASSERT_EQ(l.entries.size(), 1u) << c.what;
        EXPECT_EQ(l.entries[0].uncompressedSize, c.uncompressed) << c.what;
        EXPECT_EQ(l.entries[0].compressedSize, c.compressed) << c.what;
        EXPECT_EQ(l.entries[0].localHeaderOffset, 0u) << c.what;
        EXPECT_EQ(l.entries[0].diskNumber, 0u) << c.what;
    }
    // A marked offset and disk come from the block.
    HeaderArchive ha;
    CentralHeaderFields h = Header("far.bin");
    h.localHeaderOffset = 0xFFFFFFFF;
    h.diskNumberStart = 0xFFFF;
    h.extra = Zip64Block(0, 0, 0x200000000ull, 3, 28);
    ha.headers = {h};
    Listing l = ListBytes(folder, ha.Build());
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].localHeaderOffset, 0x200000000ull);
    EXPECT_EQ(l.entries[0].diskNumber, 3u);
}

TEST(CentralDirectory, FoldersAndHostAttributes) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::uint16_t madeBy;
        std::uint32_t external;
        std::uint32_t size;
        const char* expectedName;
        std::uint32_t expectedAttributes;
    } cases[] = {
        {"docs/", 0x0314, 0x41ED0010, 0, "docs\\", 0x10},        // Unix folder
        {"docs", 0x0014, 0x10, 0, "docs\\", 0x10},               // MS-DOS folder without slash
        {"file.txt", 0x0014, 0x21, 3, "file.txt", 0x21},         // MS-DOS attributes kept
        {"file.txt", 0x0314, 0x81A40000, 3, "file.txt", 0},      // Unix attributes dropped
        {"odd/", 0x0314, 0x81A40000, 4, "odd\\", 0},             // not empty: no folder
    };
    for (const Case& c : cases) {
        HeaderArchive ha;
        CentralHeaderFields h = Header(c.name);
        h.versionMadeBy = c.madeBy;
        h.externalAttributes = c.external;
        h.uncompressedSize = h.compressedSize = c.size;
        ha.headers = {h};
        Listing l = ListBytes(folder, ha.Build());
        ASSERT_EQ(l.entries.size(), 1u) << c.name;
        EXPECT_EQ(l.entries[0].name, c.expectedName) << c.name;
        EXPECT_EQ(l.entries[0].attributes, c.expectedAttributes) << c.name;
    }
}

TEST(CentralDirectory, NameEncodings) {
    TempFolder folder;
    const std::string utf8Name = "caf\xC3\xA9/\xCE\xA9.txt";  // "café/Ω.txt"
    // UTF-8 on both targets; the OEM page of the test machine is 437.
    const std::string fromUtf8 = "caf\xC3\xA9\\\xCE\xA9.txt";
    const std::string fromOem = "caf\xC3\xA9.txt";
    struct Case {
        const char* what;
        std::string stored;
        std::uint16_t flags;
        ByteVector extra;
        std::string expected;
    } cases[] = {
        {"UTF-8 flag", utf8Name, 0x0800, {}, fromUtf8},
        {"OEM page", "caf\x82.txt", 0, {}, fromOem},
        {"Unicode Path block", "cafe/O.txt", 0, UnicodePathBlock("cafe/O.txt", utf8Name), fromUtf8},
        // A block whose CRC belongs to another name is ignored.
        {"stale Unicode Path", "caf\x82.txt", 0, UnicodePathBlock("old.txt", utf8Name), fromOem},
        {"malformed UTF-8", "a\xFF" "b", 0x0800, {}, "a_b"},
    };
    for (const Case& c : cases) {
        HeaderArchive ha;
        CentralHeaderFields h = Header(c.stored);
        h.flags = c.flags;
        h.extra = c.extra;
        ha.headers = {h};
        Listing l = ListBytes(folder, ha.Build());
        ASSERT_EQ(l.entries.size(), 1u) << c.what;
        EXPECT_EQ(l.entries[0].name, c.expected) << c.what;
    }
}

TEST(CentralDirectory, StoredNamesAreCleaned) {
    TempFolder folder;
    struct Case {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"../../x.txt", "x.txt"},
        {"/abs/path/f", "abs\\path\\f"},
        {"C:\\Windows\\f", "Windows\\f"},
        {"./a/./b", "a\\.\\b"},
        {"a|b:c", "a_b:c"},
        {"..", ""},
        {"..abc", "..abc"},
    };
    for (const Case& c : cases) {
        HeaderArchive ha;
        CentralHeaderFields h = Header(c.stored);
        h.uncompressedSize = 1;
        ha.headers = {h};
        Listing l = ListBytes(folder, ha.Build());
        ASSERT_EQ(l.entries.size(), 1u) << c.stored;
        EXPECT_EQ(l.entries[0].name, c.expected) << c.stored;
    }
}

TEST(CentralDirectory, DamagedDirectories) {
    TempFolder folder;
    ByteVector good = BuildStoredZip({{"a.txt", "alpha"}, {"b.txt", "beta"}});
    std::size_t at = good.size() - 22 + 16;  // the end record's directory offset
    std::size_t directory = good[at] | (good[at + 1] << 8) | (good[at + 2] << 16);
    struct Case {
        const char* what;
        std::size_t cut;  // file length
    } cases[] = {
        {"cut inside the second header", directory + 46 + 5 + 20},
        {"cut inside the first name", directory + 46 + 2},
    };
    for (const Case& c : cases) {
        ByteVector damaged(good.begin(), good.begin() + c.cut);
        // The end record is kept so that the directory is found and read.
        damaged.insert(damaged.end(), good.end() - 22, good.end());
        Listing l = ListBytes(folder, damaged);
        EXPECT_EQ(l.result, RC_BAD_DATA) << c.what;
        EXPECT_EQ(l.readOk, 0) << c.what;
    }
}

TEST(CentralDirectory, FindExtraBlock) {
    ByteVector extra = Concat(Concat(ExtraBlock(0x0001, {1, 2}), ExtraBlock(0x7777, {9})),
                              ExtraBlock(0x0001, ByteVector(28, 3)));
    // The first 0x0001 block is too short for 32 bytes: the second is found.
    const std::uint8_t* found = FindExtraBlock(extra.data(), static_cast<std::uint32_t>(extra.size()),
                                               0x0001, 32);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found - extra.data(), 6 + 5);
    EXPECT_EQ(FindExtraBlock(extra.data(), static_cast<std::uint32_t>(extra.size()), 0x0001, 4),
              extra.data());
    EXPECT_EQ(FindExtraBlock(extra.data(), static_cast<std::uint32_t>(extra.size()), 0x9901, 4),
              nullptr);
    EXPECT_EQ(FindExtraBlock(nullptr, 10, 0x0001, 4), nullptr);
    // A block whose size runs past the field ends the walk.
    ByteVector truncated = {0x01, 0x00, 0xFF, 0x00, 1, 2};
    EXPECT_EQ(FindExtraBlock(truncated.data(), 6, 0x0001, 32), nullptr);
}

}  // namespace
}  // namespace archive_test
