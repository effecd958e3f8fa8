// One entry from local header to closed file: where the data starts, the CRC
// check, the stored copy's chunks and progress, and what a failure leaves.
#include "extract/entry_extraction.h"

#include "extract/entry_output.h"
#include "extract/extraction_driver.h"
#include "extract_fixture.h"

namespace extract_test {
namespace {

// Runs ExtractEntry alone on the first entry of an archive, the way the
// driver prepares it, so that the file it leaves can be inspected before the
// driver would delete it.
class EntryTest : public ExtractTest {
protected:
    ResultCode ExtractFirstEntry(const fs::path& archivePath, const fs::path& target,
                                 const UiCallbacks& table) {
        ArchiveContext& archive = TheArchive();
        archive.SetUiCallbacks(&table);
        ResultCode code = archive.Open(EnginePath(archivePath).c_str());
        EXPECT_EQ(RC_OK, code);
        PatternList* everything = NewList(&archive, LIST_KIND_PATTERN);
        AddPattern(&archive, everything, "*.*");
        EntryList* entries = NewList(&archive, LIST_KIND_ENTRY);
        archive.ReadDirectory(everything, nullptr, nullptr, entries, nullptr);
        EXPECT_EQ(RC_OK, archive.GetResult());
        EXPECT_TRUE(PrepareEngine(&archive));
        archive.archiveFile = FileOpen(EnginePath(archivePath).c_str(), "rb");
        // A new file, so that what the entry leaves is in the target itself.
        fs::remove(target);
        const EntryRecord* entry = static_cast<const EntryRecord*>(entries->first->record);
        EntryOutput output;
        KnownFolder known = {};
        ArchiveGuard guard;
        StartArchiveGuard(&guard, EnginePath(archivePath).c_str());
        EXPECT_EQ(OutputAnswer::READY,
                  OpenEntryOutput(&archive, entry, EnginePath(target).c_str(), &guard, &known, &output));
        ExtractEntry(&archive, entry, EnginePath(target).c_str());
        code = archive.GetResult();
        EXPECT_EQ(INVALID_FILE_HANDLE, archive.outputFile) << "output left open";
        FileClose(archive.archiveFile);
        archive.archiveFile = INVALID_FILE_HANDLE;
        ReleaseEngine(&archive);
        FreeList(&archive, entries);
        FreeList(&archive, everything);
        archive.Close();
        return code;
    }
};

TEST_F(EntryTest, StoredCopyReportsEachChunk) {
    std::string data(150000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 1000);
    fs::path archive = WriteArchive(BuildZip({{"big.bin", data}}));

    ASSERT_EQ(RC_OK, ExtractFirstEntry(archive, out_ / "big.bin", RecordingCallbacks()));

    EXPECT_EQ(data, ReadHostFile(out_ / "big.bin"));
    // 65536 * 100 / 150000 = 43, 131072 * 100 / 150000 = 87.
    EXPECT_EQ((std::vector<std::uint32_t>{43, 87, 100}), log_.percents);
    EXPECT_EQ((std::vector<std::uint32_t>{65536, 65536, 150000 - 131072}), log_.chunks);
}

TEST_F(EntryTest, CancelInProgressStillWritesTheChunk) {
    fs::path archive = WriteArchive(BuildZip({{"big.bin", std::string(150000, 'c')}}));
    log_.progressAnswer = 0;

    EXPECT_EQ(RC_ABORTED, ExtractFirstEntry(archive, out_ / "big.bin", RecordingCallbacks()));

    EXPECT_EQ(std::string(65536, 'c'), ReadHostFile(out_ / "big.bin"));
    EXPECT_EQ((std::vector<std::uint32_t>{43}), log_.percents);
}

TEST_F(EntryTest, EmptyEntryReportsZeroPercentAndNeedsCrcZero) {
    fs::path archive = WriteArchive(BuildZip({{"empty", ""}}));
    ASSERT_EQ(RC_OK, ExtractFirstEntry(archive, out_ / "empty", RecordingCallbacks()));
    EXPECT_EQ(0u, fs::file_size(out_ / "empty"));
    EXPECT_TRUE(log_.percents.empty());  // nothing produced, nothing reported

    TestEntry claimed{"empty", ""};
    claimed.crc = 0xDEADBEEF;
    archive = WriteArchive(BuildZip({claimed}));
    EXPECT_EQ(RC_CRC_ERROR, ExtractFirstEntry(archive, out_ / "empty", RecordingCallbacks()));
}

// The data starts behind the local header's own name and extra field.
TEST_F(EntryTest, DataOffsetFollowsTheLocalHeader) {
    TestEntry entry{"n.txt", "the data"};
    entry.localName = "a-much-longer-local-name.txt";
    entry.localExtra = ExtraBlock(0x5455, ByteVector(9, 0x11));
    fs::path archive = WriteArchive(BuildZip({entry}));
    ASSERT_EQ(RC_OK, ExtractFirstEntry(archive, out_ / "n.txt", RecordingCallbacks()));
    EXPECT_EQ("the data", ReadHostFile(out_ / "n.txt"));
}

// Only the local flags decide about decryption.
TEST_F(EntryTest, LocalFlagClearMeansNotEncrypted) {
    TestEntry entry{"plain.txt", "not encrypted at all"};
    entry.centralFlags = 0x0001;
    fs::path archive = WriteArchive(BuildZip({entry}));
    ASSERT_EQ(RC_OK, ExtractFirstEntry(archive, out_ / "plain.txt", RecordingCallbacks()));
    EXPECT_EQ("not encrypted at all", ReadHostFile(out_ / "plain.txt"));
}

struct DamagedEntry {
    const char* what;
    std::function<void(ZipWriter&, std::vector<CentralHeaderFields>&)> build;
    ResultCode expected;
    const char* leftBehind;  // content of the closed file before the driver deletes it
};

class DamagedEntryTest : public EntryTest, public ::testing::WithParamInterface<DamagedEntry> {};

TEST_P(DamagedEntryTest, EndsWithItsCode) {
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    GetParam().build(w, headers);
    AddDirectory(w, headers);
    fs::path archive = WriteArchive(w.bytes);

    EXPECT_EQ(GetParam().expected, ExtractFirstEntry(archive, out_ / "f", RecordingCallbacks()));
    EXPECT_EQ(GetParam().leftBehind, ReadHostFile(out_ / "f"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEntryTest,
    ::testing::Values(
        // Stored data shorter than the entry: no read error, but the declared
        // size is not reached, whatever the CRC says.
        DamagedEntry{"short_stored_data",
                     [](ZipWriter& w, std::vector<CentralHeaderFields>& h) {
                         TestEntry e{"f", "only this"};
                         e.uncompressedSize = 5000;
                         e.crc = ReferenceCrc32(std::string("only this and more"));
                         AddEntry(w, e, &h);
                     },
                     RC_BAD_DATA, "only this"},
        // Data running past the end of a single-file archive.
        DamagedEntry{"data_past_end_of_file",
                     [](ZipWriter& w, std::vector<CentralHeaderFields>& h) {
                         TestEntry e{"f", "abc"};
                         AddEntry(w, e, &h);
                         h[0].compressedSize = h[0].uncompressedSize = 0x00100000;
                     },
                     // The first read meets the end of the file: nothing is written.
                     RC_ACCESS_DENIED, ""}),
    [](const ::testing::TestParamInfo<DamagedEntry>& info) { return std::string(info.param.what); });

// A local header cut short by the end of the file is no header.
TEST_F(EntryTest, ShortLocalHeaderIsAccessDenied) {
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    AddEntry(w, {"f", "data"}, &headers);
    ZipWriter probe = w;
    AddDirectory(probe, headers);
    headers[0].localHeaderOffset = static_cast<std::uint32_t>(probe.Size() - 10);
    AddDirectory(w, headers);
    fs::path archive = WriteArchive(w.bytes);

    EXPECT_EQ(RC_ACCESS_DENIED, ExtractFirstEntry(archive, out_ / "f", RecordingCallbacks()));
    EXPECT_EQ("", ReadHostFile(out_ / "f"));
}

}  // namespace
}  // namespace extract_test
