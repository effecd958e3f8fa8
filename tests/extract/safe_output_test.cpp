// What an entry may write: an existing file is replaced only by a whole,
// verified entry; the declared size bounds the output; entries whose local
// data overlap are refused before the second is written; a folder entry
// never deletes a file in its way.
#include "extract/data_limits.h"
#include "extract/entry_extraction.h"

#include "extract_fixture.h"

namespace extract_test {
namespace {

// A deflate stream of stored blocks (RFC 1951 3.2.4) holding data.
std::string StoredDeflate(const std::string& data) {
    std::string out;
    std::size_t at = 0;
    do {
        std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        bool last = at + n == data.size();
        out += static_cast<char>(last ? 1 : 0);  // BFINAL, BTYPE 00, padding
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    return out;
}

bool IsReadOnly(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

struct FailingReplacement {
    const char* what;
    TestEntry entry;
    int progressAnswer;
    ResultCode expected;
};

TestEntry WithCrc(TestEntry e, std::uint32_t crc) {
    e.crc = crc;
    return e;
}
TestEntry WithMethod(TestEntry e, std::uint16_t method) {
    e.method = method;
    return e;
}
TestEntry WithSize(TestEntry e, std::int64_t size) {
    e.uncompressedSize = size;
    return e;
}

class ReplacingFails : public ExtractTest, public ::testing::WithParamInterface<FailingReplacement> {};

// The old file keeps its bytes and its read-only attribute, and the
// temporary file it was decoded into is gone.
TEST_P(ReplacingFails, LeavesTheExistingFile) {
    const FailingReplacement& c = GetParam();
    WriteHostFile(out_ / "keep.txt", "the user's file");
    fs::permissions(out_ / "keep.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::path archive = WriteArchive(BuildZip({c.entry, {"after.txt", "never reached"}}));
    log_.progressAnswer = c.progressAnswer;

    EXPECT_EQ(c.expected, Run(archive));

    EXPECT_EQ((std::vector<std::string>{"keep.txt"}), ExtractedFiles());
    EXPECT_EQ("the user's file", ReadHostFile(out_ / "keep.txt"));
    EXPECT_TRUE(IsReadOnly(out_ / "keep.txt"));
}

const TestEntry NEW_KEEP{"keep.txt", std::string(100000, 'n')};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacingFails,
    ::testing::Values(
        FailingReplacement{"bad_crc", WithCrc(NEW_KEEP, 0x12345678), 1, RC_CRC_ERROR},
        FailingReplacement{"short_data", WithSize(NEW_KEEP, 200000), 1, RC_BAD_DATA},
        FailingReplacement{"unsupported_method", WithMethod(NEW_KEEP, 98), 1, RC_UNSUPPORTED_METHOD},
        FailingReplacement{"cancel_in_progress", NEW_KEEP, 0, RC_ABORTED}),
    [](const ::testing::TestParamInfo<FailingReplacement>& info) { return std::string(info.param.what); });

TEST_F(ExtractTest, AGoodEntryReplacesAReadOnlyFileAndLeavesNothingElse) {
    WriteHostFile(out_ / "keep.txt", "old");
    ASSERT_EQ(0u, SetFileAttributesTo(EnginePath(out_ / "keep.txt").c_str(), FILE_ATTRIBUTE_BIT_READONLY));
    fs::path archive = WriteArchive(BuildZip({{"keep.txt", "new"}}));
    ASSERT_EQ(RC_OK, Run(archive));
    EXPECT_EQ((std::vector<std::string>{"keep.txt"}), ExtractedFiles());
    EXPECT_EQ("new", ReadHostFile(out_ / "keep.txt"));
    EXPECT_FALSE(IsReadOnly(out_ / "keep.txt"));
    EXPECT_EQ((std::vector<std::string>{"keep.txt"}), log_.asked);
}

// A folder entry whose name a file holds fails without deleting that file.
TEST_F(ExtractTest, FolderEntryOverAFileKeepsTheFile) {
    WriteHostFile(out_ / "docs", "a file, not a folder");
    fs::path archive = WriteArchive(BuildZip({Folder("docs/")}));
    EXPECT_EQ(RC_ACCESS_DENIED, Run(archive));
    EXPECT_EQ("a file, not a folder", ReadHostFile(out_ / "docs"));
}

TEST_F(ExtractTest, DeclaredSizeBoundsTheOutputWithinAWindow) {
    TestEntry bomb{"bomb.bin", StoredDeflate(std::string(300000, 'z'))};
    bomb.method = METHOD_DEFLATE;
    bomb.uncompressedSize = 1024;
    bomb.crc = ReferenceCrc32(std::string(300000, 'z'));
    fs::path archive = WriteArchive(BuildZip({bomb}));
    EXPECT_EQ(RC_BAD_DATA, Run(archive));
    EXPECT_TRUE(ExtractedFiles().empty());
    // The first full window already passes the declared size: nothing of it
    // is reported or written.
    EXPECT_TRUE(log_.chunks.empty());
    EXPECT_EQ(RC_BAD_DATA, Run(archive, RecordingCallbacks(), true));
}

TEST_F(ExtractTest, Zip64SizeOverNoDataIsBadData) {
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    AddEntry(w, {"huge.bin", ""}, &headers);
    headers[0].uncompressedSize = 0xFFFFFFFF;
    headers[0].extra = Zip64Block(~0ull, 0, 0, 0, 8);
    AddDirectory(w, headers);
    fs::path archive = WriteArchive(w.bytes);
    EXPECT_EQ(RC_BAD_DATA, Run(archive));
    EXPECT_TRUE(ExtractedFiles().empty());
}

// Directory entries sharing a local header: the first is written, the second
// refused; in a test run as well.
TEST_F(ExtractTest, SharedLocalHeaderRefusesTheSecondEntry) {
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    AddEntry(w, {"first.txt", "shared data"}, &headers);
    CentralHeaderFields copy = headers[0];
    copy.name = "second.txt";
    headers.push_back(copy);
    AddDirectory(w, headers);
    fs::path archive = WriteArchive(w.bytes);

    EXPECT_EQ(RC_BAD_DATA, Run(archive));
    EXPECT_EQ((std::vector<std::string>{"first.txt"}), ExtractedFiles());
    EXPECT_EQ(RC_BAD_DATA, Run(archive, RecordingCallbacks(), true));
}

// An entry whose data would run into the next local header, whatever the
// directory's order: nothing of it is written.
TEST_F(ExtractTest, DataRunningIntoTheNextHeaderIsRefused) {
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    AddEntry(w, {"outer.txt", "outer"}, &headers);
    AddEntry(w, {"inner.txt", "inner"}, &headers);
    std::swap(headers[0], headers[1]);
    headers[1].compressedSize = headers[1].uncompressedSize = 40;  // reaches inner's header
    AddDirectory(w, headers);
    fs::path archive = WriteArchive(w.bytes);

    EXPECT_EQ(RC_BAD_DATA, Run(archive));
    EXPECT_EQ((std::vector<std::string>{"inner.txt"}), ExtractedFiles());
}

struct LimitCase {
    const char* what;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> headers;  // offset, volume; in list order
    std::vector<std::uint64_t> limits;
};

TEST(DataLimits, NextHeaderOnTheSameVolume) {
    const std::uint64_t NONE = NO_DATA_LIMIT;
    const LimitCase cases[] = {
        {"in order", {{0, 0}, {100, 0}, {250, 0}}, {100, 250, NONE}},
        {"out of order", {{250, 0}, {0, 0}, {100, 0}}, {NONE, 100, 250}},
        {"shared: the later ones get 0", {{0, 0}, {100, 0}, {0, 0}, {0, 0}}, {100, NONE, 0, 0}},
        {"volumes apart", {{0, 0}, {0, 1}, {500, 0}, {80, 1}}, {500, 80, NONE, NONE}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveContext archive;
        EntryList* list = NewList(&archive, LIST_KIND_ENTRY);
        char name[] = "x";
        for (const auto& h : c.headers) {
            EntryRecord e = {};
            e.name = name;
            e.localHeaderOffset = h.first;
            e.diskNumber = h.second;
            AppendRecord(list, CopyEntry(&e));
        }
        // A folder entry neither bounds nor is bounded.
        EntryRecord folder = {};
        folder.name = name;
        folder.attributes = FILE_ATTRIBUTE_BIT_FOLDER;
        folder.localHeaderOffset = 50;
        AppendRecord(list, CopyEntry(&folder));

        DataLimits limits;
        ASSERT_TRUE(BuildDataLimits(list, &limits));
        std::vector<std::uint64_t> got(limits.limits, limits.limits + limits.count);
        std::vector<std::uint64_t> expected = c.limits;
        expected.push_back(NONE);
        EXPECT_EQ(expected, got);
        FreeDataLimits(&limits);
        FreeList(&archive, list);
    }
}

}  // namespace
}  // namespace extract_test
