// The archive object and the end-record search: Open, the window scan,
// the comment, the Zip64 records, SetOptions, Close and the base class.
#include <cstring>

#include "archive/archive_state.h"
#include "archive/little_endian.h"
#include "archive/zip_format.h"
#include "archive_fixture.h"

namespace archive_test {
namespace {

// Opens path and leaves the context open for inspection.
ResultCode OpenOnly(ArchiveContext& a, const std::string& path) { return a.Open(path.c_str()); }

TEST(EndRecord, ShortFilesAndLongTrailersAreNoArchive) {
    TempFolder folder;
    struct Case {
        const char* what;
        ByteVector bytes;
    } cases[] = {
        {"10 bytes", ByteVector(10, 'x')},
        {"no signature", ByteVector(40000, 'x')},
    };
    for (const Case& c : cases) {
        ArchiveContext a;
        EXPECT_EQ(OpenOnly(a, folder.Write("f.zip", c.bytes)), RC_NOT_AN_ARCHIVE) << c.what;
        a.Close();
    }
    // A 20,000-byte comment pushes the record out of the 16,384-byte window.
    ByteVector longComment = BuildStoredZip({{"a.txt", "abc"}}, 0, std::string(20000, 'c'));
    ArchiveContext a;
    EXPECT_EQ(OpenOnly(a, folder.Write("c.zip", longComment)), RC_NOT_AN_ARCHIVE);
    a.Close();
    // The longest trailer that still fits: 16,362 bytes behind the record.
    ByteVector fits = BuildStoredZip({{"a.txt", "abc"}}, 0, std::string(16362, 'c'));
    ArchiveContext b;
    EXPECT_EQ(OpenOnly(b, folder.Write("d.zip", fits)), RC_OK);
    EXPECT_EQ(b.commentLength, 16362u);
    b.Close();
}

// The archive behind the stub, laid out as a real packed executable: a
// 114,719-byte file whose end record starts at 114,697 and whose stored
// offsets count from 37,376 bytes before the archive's first byte.
ByteVector StubExample() {
    ZipWriter w;
    w.PutFill(105308);
    LocalHeaderFields local;
    local.name = "payload.bin1";  // 12 bytes: the central header is 58 bytes
    std::string data(9289, 'p');
    local.crc32 = ReferenceCrc32(data);
    local.compressedSize = local.uncompressedSize = 9289;
    w.AddLocalHeader(local, ByteVector(data.begin(), data.end()));
    CentralHeaderFields central;
    central.name = local.name;
    central.crc32 = local.crc32;
    central.compressedSize = central.uncompressedSize = 9289;
    central.localHeaderOffset = 67932;
    w.AddCentralHeader(central);
    EndRecordFields end;
    end.entriesOnDisk = end.totalEntries = 1;
    end.directorySize = 58;
    end.directoryOffset = 77263;
    w.AddEndRecord(end);
    return w.bytes;
}

TEST(EndRecord, ArchiveBehindTheStub) {
    TempFolder folder;
    ByteVector bytes = StubExample();
    ASSERT_EQ(bytes.size(), 114719u);
    ArchiveContext a;
    ASSERT_EQ(OpenOnly(a, folder.Write("setup.exe", bytes)), RC_OK);
    EXPECT_EQ(a.endRecordPos, 114701);
    EXPECT_EQ(a.comment, nullptr);
    EXPECT_EQ(a.zip64, 0u);
    EXPECT_EQ(a.multiVolume, 0u);
    EXPECT_EQ(a.archiveFile, INVALID_FILE_HANDLE);
    a.Close();

    Listing l = ListBytes(folder, bytes, "setup.exe");
    ASSERT_EQ(l.result, RC_OK);
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].localHeaderOffset, 105308u);
    EXPECT_EQ(l.entries[0].name, "payload.bin1");
}

// A signed executable: PE headers in front of the archive (whose stored
// offsets count from its own start) and a certificate table of tableSize
// bytes behind it, named by the security directory. endGap bytes follow the
// table, which then no longer ends the file.
ByteVector SignedExample(std::size_t tableSize, std::size_t endGap = 0) {
    const std::size_t headerSize = 1024;
    ByteVector bytes = BuildStoredZip({{"a.txt", "alpha"}, {"b.txt", "beta"}}, headerSize);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    WriteLE32(&bytes[0x3C], 0x80);
    std::memcpy(&bytes[0x80], "PE\0\0", 4);
    bytes[0x80 + 4 + 16] = 224;  // size of the optional header
    const std::size_t optional = 0x80 + 24;
    bytes[optional] = 0x0B;
    bytes[optional + 1] = 0x01;  // PE32
    WriteLE32(&bytes[optional + 92], 16);
    while (bytes.size() % 8 != 0) bytes.push_back(0);  // as signers align the table
    WriteLE32(&bytes[optional + 96 + 4 * 8], static_cast<std::uint32_t>(bytes.size()));
    WriteLE32(&bytes[optional + 96 + 4 * 8 + 4], static_cast<std::uint32_t>(tableSize));
    bytes.resize(bytes.size() + tableSize + endGap, 0x30);
    return bytes;
}

TEST(EndRecord, TheWindowEndsWhereACertificateTableAtTheEndBegins) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::size_t tableSize;
        std::size_t endGap;
        ResultCode expected;
    } cases[] = {
        {"small signature", 2000, 0, RC_OK},
        {"three nested signatures", 20368, 0, RC_OK},
        {"a table far larger than the window", 200000, 0, RC_OK},
        // Only a table that ends the file moves the window.
        {"data behind the table", 20368, 1, RC_NOT_AN_ARCHIVE},
    };
    for (const Case& c : cases) {
        Listing l = ListBytes(folder, SignedExample(c.tableSize, c.endGap), "signed.exe");
        ASSERT_EQ(l.result, c.expected) << c.what;
        if (c.expected != RC_OK) continue;
        ASSERT_EQ(l.entries.size(), 2u) << c.what;
        EXPECT_EQ(l.entries[1].name, "b.txt") << c.what;
    }
}

TEST(EndRecord, TheSignatureNearestTheEndWins) {
    TempFolder folder;
    // The comment holds a second end-record signature.
    std::string comment = std::string("note ") + std::string("PK\x05\x06", 4) + std::string(30, 'z');
    ByteVector bytes = BuildStoredZip({{"a.txt", "abc"}}, 0, comment);
    std::size_t inComment = bytes.size() - comment.size() + 5;
    ArchiveContext a;
    OpenOnly(a, folder.Write("t.zip", bytes));
    EXPECT_EQ(a.endRecordPos, static_cast<std::int64_t>(inComment + 4));
    a.Close();
}

TEST(EndRecord, CommentIsReadAndConverted) {
    TempFolder folder;
    // 0x82 is 'e' with an acute accent in the OEM page 437.
    ByteVector bytes = BuildStoredZip({{"a.txt", "abc"}}, 0, "caf\x82 ok");
    ArchiveContext a;
    ASSERT_EQ(OpenOnly(a, folder.Write("t.zip", bytes)), RC_OK);
    ASSERT_NE(a.comment, nullptr);
    EXPECT_EQ(a.commentLength, 7u);
    EXPECT_STREQ(a.comment, "caf\xC3\xA9 ok");  // UTF-8 on both targets
    a.Close();
    EXPECT_EQ(a.comment, nullptr);
    EXPECT_EQ(a.workBuffer, nullptr);
}

TEST(EndRecord, MarkerWithoutLocatorKeepsTheClassicValues) {
    TempFolder folder;
    ZipWriter w;
    EndRecordFields end;
    end.entriesOnDisk = end.totalEntries = 0xFFFF;
    w.AddEndRecord(end);
    w.PutFill(100, 0);  // comment-free record followed by nothing else would be tiny
    ArchiveContext a;
    // The record is found (100 trailing bytes fit in the window).
    ASSERT_EQ(OpenOnly(a, folder.Write("m.zip", w.bytes)), RC_OK);
    EXPECT_EQ(a.zip64, 0u);
    EXPECT_EQ(ReadLE16(a.endRecord + END_TOTAL_ENTRIES), 0xFFFF);
    a.Close();
}

// Stored entries, the directory, the Zip64 end record, its locator and an
// end record full of markers; offsets counted from the archive's first byte.
ByteVector Zip64Archive(std::size_t prefix, std::uint32_t directoryDisk = 0, bool markers = true) {
    ZipWriter w;
    w.PutFill(prefix);
    std::vector<CentralHeaderFields> headers;
    const char* names[] = {"one.txt", "two/three.txt"};
    for (const char* name : names) {
        std::string data = std::string("data of ") + name;
        LocalHeaderFields local;
        local.name = name;
        local.crc32 = ReferenceCrc32(data);
        local.compressedSize = local.uncompressedSize = static_cast<std::uint32_t>(data.size());
        std::size_t at = w.AddLocalHeader(local, ByteVector(data.begin(), data.end()));
        CentralHeaderFields c;
        c.name = name;
        c.crc32 = local.crc32;
        c.compressedSize = c.uncompressedSize = 0xFFFFFFFF;
        c.localHeaderOffset = 0xFFFFFFFF;
        c.extra = Zip64Block(data.size(), data.size(), at - prefix, 0, 24);
        headers.push_back(c);
    }
    std::size_t directory = w.Size();
    for (const auto& h : headers) w.AddCentralHeader(h);
    std::size_t zip64End = w.Size();
    Zip64EndRecordFields z;
    z.directoryDisk = directoryDisk;
    z.entriesOnDisk = z.totalEntries = headers.size();
    z.directorySize = zip64End - directory;
    z.directoryOffset = directory - prefix;
    w.AddZip64EndRecord(z);
    Zip64LocatorFields loc;
    loc.endRecordOffset = zip64End - prefix;
    w.AddZip64Locator(loc);
    EndRecordFields end;
    end.entriesOnDisk = end.totalEntries = 0xFFFF;
    end.directorySize = end.directoryOffset = 0xFFFFFFFF;
    if (!markers) {
        // Real values, as zipfile writes them when nothing overflows.
        end.entriesOnDisk = end.totalEntries = static_cast<std::uint16_t>(headers.size());
        end.directorySize = static_cast<std::uint32_t>(zip64End - directory);
        end.directoryOffset = static_cast<std::uint32_t>(directory - prefix);
    }
    w.AddEndRecord(end);
    return w.bytes;
}

TEST(EndRecord, Zip64RecordsPlainAndBehindAStub) {
    TempFolder folder;
    for (std::size_t prefix : {std::size_t{0}, std::size_t{60000}, std::size_t{60001}}) {
        // The last case keeps real values in the classic end record.
        ByteVector bytes = Zip64Archive(prefix, 0, prefix != 60001);
        ArchiveContext a;
        ASSERT_EQ(OpenOnly(a, folder.Write("z.zip", bytes)), RC_OK) << prefix;
        EXPECT_EQ(a.zip64, 1u) << prefix;
        EXPECT_EQ(a.multiVolume, 0u);
        a.Close();

        Listing l = ListBytes(folder, bytes, "z.zip");
        ASSERT_EQ(l.result, RC_OK) << prefix;
        ASSERT_EQ(l.entries.size(), 2u) << prefix;
        EXPECT_EQ(l.entries[1].name, "two\\three.txt");
        EXPECT_EQ(l.entries[1].uncompressedSize, std::string("data of two/three.txt").size());
        // The corrected offset points at the local header in this file.
        std::uint64_t at = l.entries[1].localHeaderOffset;
        ASSERT_LT(at + 4, bytes.size());
        EXPECT_EQ(ReadLE32(bytes.data() + at), 0x04034B50u) << prefix;
        EXPECT_EQ(l.entries[0].localHeaderOffset, prefix);
    }
}

TEST(EndRecord, DirectoryOnAnotherDiskIsMultiVolume) {
    TempFolder folder;
    ArchiveContext a;
    ASSERT_EQ(OpenOnly(a, folder.Write("z.zip", Zip64Archive(0, 2))), RC_OK);
    EXPECT_EQ(a.multiVolume, 1u);
    a.Close();
    ZipWriter w;
    EndRecordFields end;
    end.thisDisk = 3;
    end.directoryDisk = 1;
    w.AddEndRecord(end);
    ArchiveContext b;
    ASSERT_EQ(OpenOnly(b, folder.Write("s.zip", w.bytes)), RC_OK);
    EXPECT_EQ(b.multiVolume, 1u);
    b.Close();
}

TEST(ArchiveObject, OpenOfAMissingFileFailsWhenTheDirectoryIsRead) {
    TempFolder folder;
    ArchiveContext a;
    std::string missing = folder.Engine("missing.zip");
    EXPECT_EQ(a.Open(missing.c_str()), RC_OK);
    EXPECT_STREQ(a.archivePath, missing.c_str());
    Listing l = ListArchive(a, missing);
    EXPECT_EQ(l.result, RC_ACCESS_DENIED);
    EXPECT_EQ(l.readOk, 0);
}

TEST(ArchiveObject, CloseAfterAFailedOpenReleasesEverything) {
    TempFolder folder;
    ArchiveContext a;
    a.Open(folder.Write("bad.zip", ByteVector(10, 'x')).c_str());
    EXPECT_NE(a.workBuffer, nullptr);
    EXPECT_EQ(a.GetResult(), RC_NOT_AN_ARCHIVE);
    a.Close();
    EXPECT_EQ(a.workBuffer, nullptr);
    EXPECT_EQ(a.archiveFile, INVALID_FILE_HANDLE);
    EXPECT_EQ(a.outputFile, INVALID_FILE_HANDLE);
    EXPECT_EQ(a.GetResult(), RC_OK);
    EXPECT_STREQ(a.archivePath, "");
}

TEST(ArchiveObject, SetOptions) {
    ArchiveContext a;
    ExtractOptions options;
    std::memset(&options, 0, sizeof options);
    options.size = EXTRACT_OPTIONS_SIZE;
    options.keepFolders = 1;
    std::strcpy(options.destination, "C:\\out");
    a.SetOptions(OPTIONS_KIND_EXTRACT, &options);
    EXPECT_EQ(a.GetResult(), RC_OK);
    EXPECT_STREQ(a.destination, "C:\\out\\");
    EXPECT_STREQ(a.options.destination, "C:\\out\\");
    EXPECT_EQ(a.options.keepFolders, 1u);

    // A wrong size is refused and the destination keeps its old value.
    ExtractOptions wrong = options;
    wrong.size = 1431;
    std::strcpy(wrong.destination, "D:\\other");
    a.SetOptions(OPTIONS_KIND_EXTRACT, &wrong);
    EXPECT_EQ(a.GetResult(), RC_INVALID_REQUEST);
    EXPECT_STREQ(a.destination, "C:\\out\\");

    ArchiveContext b;
    b.SetOptions(OPTIONS_KIND_NONE, &options);   // kind 0: nothing
    b.SetOptions(OPTIONS_KIND_EXTRACT, nullptr);  // no record: nothing
    EXPECT_EQ(b.GetResult(), RC_OK);
    EXPECT_STREQ(b.destination, "");
    b.SetOptions(7, &options);
    EXPECT_EQ(b.GetResult(), RC_INVALID_REQUEST);
}

int CountingStart(std::uint32_t user, const char*, const char*) { return static_cast<int>(user); }

TEST(ArchiveObject, CallbackTableIsCopiedAndKeptByClose) {
    ArchiveContext a;
    UiCallbacks table;
    std::memset(&table, 0, sizeof table);
    table.fileStarting.function = CountingStart;
    table.fileStarting.userValue = 42;
    a.SetUiCallbacks(&table);
    table.fileStarting.userValue = 7;  // the context holds its own copy
    a.SetUiCallbacks(nullptr);         // no table: nothing changes
    EXPECT_EQ(a.callbacks.fileStarting.function, CountingStart);
    EXPECT_EQ(a.callbacks.fileStarting.userValue, 42u);
    a.Close();
    EXPECT_EQ(a.callbacks.fileStarting.function, CountingStart);
    a.Reset();
    EXPECT_EQ(a.callbacks.fileStarting.function, nullptr);
}

TEST(ArchiveObject, BaseClassOperationsAreNotImplemented) {
    ArchiveBase base;
    EXPECT_EQ(base.Open("x"), RC_OK);  // only prepares the work buffer
    EXPECT_NE(base.workBuffer, nullptr);
    EXPECT_EQ(base.ReadDirectory(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(base.GetResult(), RC_NOT_IMPLEMENTED);
    base.Close();
    base.Extract(nullptr, nullptr, nullptr);
    EXPECT_EQ(base.GetResult(), RC_NOT_IMPLEMENTED);
    base.Close();
    base.Test();
    EXPECT_EQ(base.GetResult(), RC_NOT_IMPLEMENTED);
    base.Close();
}

TEST(ArchiveObject, TheProcessWideObjectIsOne) {
    EXPECT_EQ(&TheArchive(), &TheArchive());
    EXPECT_EQ(TheArchive().archiveFile, INVALID_FILE_HANDLE);
}

}  // namespace
}  // namespace archive_test
