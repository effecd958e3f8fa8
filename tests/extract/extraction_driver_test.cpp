// The extraction run: entries in order, folders with their parents, the
// replace question, the stop at the first failing entry, and the test run
// that writes nothing.
#include "extract/extraction_driver.h"

#include "extract_fixture.h"
#include "paths/path_platform.h"

namespace extract_test {
namespace {

int volumeRequests = 0;
int CountVolumeRequest(std::uint32_t, char*, std::uint32_t, std::int32_t, std::int32_t) {
    ++volumeRequests;
    return 0;
}

TEST_F(ExtractTest, ExtractsFilesAndFoldersInOrder) {
    TestEntry deep = Folder("a/b/c/");
    deep.externalAttributes |= FILE_ATTRIBUTE_BIT_HIDDEN;
    fs::path archive = WriteArchive(BuildZip({
        {"top.txt", "top level\n"},
        deep,
        {"docs/inner/readme.txt", "nested, folders made on the way\n"},
        {"empty.dat", ""},
    }));

    ASSERT_EQ(RC_OK, Run(archive));

    EXPECT_EQ("top level\n", ReadHostFile(out_ / "top.txt"));
    EXPECT_EQ("nested, folders made on the way\n", ReadHostFile(out_ / "docs" / "inner" / "readme.txt"));
    EXPECT_TRUE(fs::exists(out_ / "empty.dat"));
    EXPECT_EQ(0u, fs::file_size(out_ / "empty.dat"));
    EXPECT_TRUE(fs::is_directory(out_ / "a" / "b" / "c"));
    ASSERT_EQ(4u, log_.started.size());
    EXPECT_EQ(EnginePath(out_ / "top.txt"), log_.started[0]);
    EXPECT_EQ(EnginePath(out_) + "\\a\\b\\c\\", log_.started[1]);
}

TEST_F(ExtractTest, ExistingFolderEntryOnlyGetsItsAttributes) {
    fs::create_directories(out_ / "keep");
    WriteHostFile(out_ / "keep" / "inside.txt", "stays");
    fs::path archive = WriteArchive(BuildZip({Folder("keep/")}));
    ASSERT_EQ(RC_OK, Run(archive));
    EXPECT_EQ("stays", ReadHostFile(out_ / "keep" / "inside.txt"));
}

// A failure in the third of five entries keeps the first two, deletes the
// third and never reaches the last two.
TEST_F(ExtractTest, StopsAtFirstFailingEntry) {
    TestEntry bad{"3.txt", "third, with a wrong CRC"};
    bad.crc = 0x12345678;
    fs::path archive = WriteArchive(BuildZip({
        {"1.txt", "first"}, {"2.txt", "second"}, bad, {"4.txt", "fourth"}, {"5.txt", "fifth"},
    }));

    EXPECT_EQ(RC_CRC_ERROR, Run(archive));

    EXPECT_EQ((std::vector<std::string>{"1.txt", "2.txt"}), ExtractedFiles());
    EXPECT_EQ(3u, log_.started.size());
}

TEST_F(ExtractTest, FailingEntryRemovesNoOlderFile) {
    // The entry fails at its local header, which lies beyond the file.
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    AddEntry(w, {"good.txt", "good"}, &headers);
    AddEntry(w, {"lost.txt", "lost"}, &headers);
    headers[1].localHeaderOffset = 0x7FFFFFF0;
    AddDirectory(w, headers);
    fs::path archive = WriteArchive(w.bytes);

    EXPECT_EQ(RC_ACCESS_DENIED, Run(archive));
    EXPECT_EQ((std::vector<std::string>{"good.txt"}), ExtractedFiles());
}

// An offset the file cannot be positioned at must not leave the reading
// position where the previous entry ended: the next header there is another
// entry's, with the same CRC here.
TEST_F(ExtractTest, UnreachableLocalHeaderIsNotReadFromElsewhere) {
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    AddEntry(w, {"first.txt", "first"}, &headers);
    AddEntry(w, {"third.txt", "shared"}, &headers);
    CentralHeaderFields lost = headers[1];
    lost.name = "second.txt";
    lost.compressedSize = lost.uncompressedSize = lost.localHeaderOffset = 0xFFFFFFFF;
    lost.extra = Zip64Block(6, 6, 0x8000000000000010ull, 0);
    headers.insert(headers.begin() + 1, lost);
    AddDirectory(w, headers);
    fs::path archive = WriteArchive(w.bytes);

    EXPECT_EQ(RC_ACCESS_DENIED, Run(archive));
    EXPECT_EQ((std::vector<std::string>{"first.txt"}), ExtractedFiles());
}

struct ReplaceCase {
    const char* what;
    int answer;
    ResultCode expected;
    const char* firstAfter;   // content of the existing file afterwards
    bool secondExtracted;     // the entry after it
};

class ReplaceQuestion : public ExtractTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceQuestion, AnswerDecides) {
    const ReplaceCase& c = GetParam();
    WriteHostFile(out_ / "old.txt", "old content");
    fs::path archive = WriteArchive(BuildZip({{"old.txt", "new content"}, {"next.txt", "next"}}));
    log_.overwriteAnswer = static_cast<ReplaceAnswer>(c.answer);

    EXPECT_EQ(c.expected, Run(archive));

    EXPECT_EQ(c.firstAfter, ReadHostFile(out_ / "old.txt"));
    EXPECT_EQ(c.secondExtracted, fs::exists(out_ / "next.txt"));
    // Asked once: the second entry has no file to replace.
    EXPECT_EQ((std::vector<std::string>{"old.txt"}), log_.asked);
    // The skipped entry was announced before the question.
    EXPECT_EQ(EnginePath(out_ / "old.txt"), log_.started.at(0));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReplaceQuestion,
    ::testing::Values(ReplaceCase{"replace", 0, RC_OK, "new content", true},
                      ReplaceCase{"skip", 1, RC_OK, "old content", true},
                      ReplaceCase{"cancel", 2, RC_ABORTED, "old content", false},
                      ReplaceCase{"unknown answer extracts", 7, RC_OK, "new content", true}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name) if (ch == ' ') ch = '_';
        return name;
    });

TEST_F(ExtractTest, ReplacesReadOnlyFileWithoutQuestion) {
    WriteHostFile(out_ / "locked.txt", "read-only original");
    ASSERT_EQ(0u, SetFileAttributesTo(EnginePath(out_ / "locked.txt").c_str(),
                                      FILE_ATTRIBUTE_BIT_READONLY | FILE_ATTRIBUTE_BIT_ARCHIVE));
    fs::path archive = WriteArchive(BuildZip({{"locked.txt", "replaced"}}));
    UiCallbacks table = RecordingCallbacks();
    table.confirmOverwrite.function = nullptr;

    ASSERT_EQ(RC_OK, Run(archive, table));

    EXPECT_EQ("replaced", ReadHostFile(out_ / "locked.txt"));
    FileInfo info;
    ASSERT_EQ(1, FindFileInfo(EnginePath(out_ / "locked.txt").c_str(), &info));
    EXPECT_EQ(0u, info.attributes & FILE_ATTRIBUTE_BIT_READONLY);
}

// The archive is recognised by identity under every name the platform
// opens it by: on win32 another case and a trailing dot or space, on posix
// a second link. Each run stops before announcing that entry.
TEST_F(ExtractTest, RefusesToWriteOverTheArchiveUnderAnyOfItsNames) {
    out_ = root_;
    std::vector<std::string> aliases = {"self.zip"};
    if (HOST_SEPARATOR == '\\') {
        aliases.insert(aliases.end(), {"SELF.ZIP", "self.zip.", "self.zip "});
    } else {
        aliases.push_back("link.zip");
    }
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        ByteVector bytes = BuildZip({{"first.txt", "first"}, {alias, "would replace the archive"}});
        fs::path archive = WriteArchive(bytes, "self.zip");
        if (alias == "link.zip") {
            fs::remove(root_ / alias);
            fs::create_hard_link(archive, root_ / alias);
        }
        log_.started.clear();

        EXPECT_EQ(RC_TARGET_IS_ARCHIVE, Run(archive));

        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadHostFile(archive));
        EXPECT_EQ("first", ReadHostFile(root_ / "first.txt"));
        EXPECT_EQ(1u, log_.started.size());
    }
}

// A link in another folder is no alias the archive's own folder shows, so
// it is found when its target turns out to exist: still before anything is
// written, though after the entry was announced.
TEST_F(ExtractTest, RefusesALinkToTheArchiveInAnotherFolder) {
    if (HOST_SEPARATOR == '\\') GTEST_SKIP() << "file links need rights on win32";
    out_ = root_;
    ByteVector bytes = BuildZip({{"first.txt", "first"}, {"sub/link.zip", "would replace the archive"}});
    fs::path archive = WriteArchive(bytes, "self.zip");
    fs::create_directories(root_ / "sub");
    fs::create_symlink(archive, root_ / "sub" / "link.zip");

    EXPECT_EQ(RC_TARGET_IS_ARCHIVE, Run(archive));

    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadHostFile(archive));
    EXPECT_EQ("first", ReadHostFile(root_ / "first.txt"));
    EXPECT_TRUE(fs::is_symlink(root_ / "sub" / "link.zip"));
    EXPECT_TRUE(log_.asked.empty());
}

TEST_F(ExtractTest, CancelAtFileStartTouchesNothing) {
    WriteHostFile(out_ / "a.txt", "existing");
    fs::path archive = WriteArchive(BuildZip({{"a.txt", "new"}}));
    log_.startingAnswer = 0;

    EXPECT_EQ(RC_ABORTED, Run(archive));
    EXPECT_EQ("existing", ReadHostFile(out_ / "a.txt"));
    EXPECT_TRUE(log_.asked.empty());
}

TEST_F(ExtractTest, CancelInProgressDeletesThePartialFile) {
    std::string big(150000, 'x');
    fs::path archive = WriteArchive(BuildZip({{"kept.txt", "before"}, {"big.bin", big}, {"after.txt", "-"}}));
    log_.progressAnswer = 0;

    EXPECT_EQ(RC_ABORTED, Run(archive));
    // The first entry's only progress report already cancelled; its file is
    // the failed entry's, so it goes.
    EXPECT_TRUE(ExtractedFiles().empty());
    EXPECT_EQ(1u, log_.percents.size());
}

TEST_F(ExtractTest, UnsupportedMethodLeavesNoFile) {
    for (std::uint16_t method : {1, 6, 93, 98, 99}) {
        TestEntry entry{"packed.bin", "whatever the method made of it"};
        entry.method = method;
        fs::path archive = WriteArchive(BuildZip({{"plain.txt", "plain"}, entry}));
        fs::remove_all(out_);
        EXPECT_EQ(RC_UNSUPPORTED_METHOD, Run(archive)) << "method " << method;
        EXPECT_EQ((std::vector<std::string>{"plain.txt"}), ExtractedFiles()) << "method " << method;
    }
}

// Testing reads and checks everything and writes, replaces and deletes nothing.
TEST_F(ExtractTest, TestRunWritesNothing) {
    WriteHostFile(out_ / "bad.txt", "a file of the same name, not ours");
    TestEntry bad{"bad.txt", "damaged"};
    bad.crc = 1;
    fs::path good = WriteArchive(BuildZip({{"a.txt", "a"}, Folder("dir/"), {"dir/b.txt", "b"}}), "good.zip");
    fs::path damaged = WriteArchive(BuildZip({{"a.txt", "a"}, bad}), "damaged.zip");

    EXPECT_EQ(RC_OK, Run(good, RecordingCallbacks(), true));
    EXPECT_EQ(3u, log_.started.size());
    EXPECT_EQ(RC_CRC_ERROR, Run(damaged, RecordingCallbacks(), true));

    EXPECT_EQ((std::vector<std::string>{"bad.txt"}), ExtractedFiles());
    EXPECT_EQ("a file of the same name, not ours", ReadHostFile(out_ / "bad.txt"));
    EXPECT_FALSE(fs::exists(out_ / "dir"));
    EXPECT_TRUE(log_.asked.empty());
}

// A split archive: volume 0 ('split.z01') holds the first entry and the start
// of the second, whose data runs on into volume 1 ('split.zip'), which also
// holds a third entry and the central directory.
TEST_F(ExtractTest, StoredEntrySpanningTwoVolumes) {
    std::string spanning;
    for (int i = 0; i < 5000; ++i) spanning += static_cast<char>('A' + i % 23);
    const std::size_t firstPart = 1234;

    ZipWriter whole;  // both volumes back to back, cut below
    std::vector<CentralHeaderFields> headers;
    AddEntry(whole, {"one.txt", "on the first volume"}, &headers);
    std::size_t secondStart = whole.Size();
    AddEntry(whole, {"spans.txt", spanning}, &headers);
    std::size_t cut = secondStart + 30 + 9 + firstPart;  // local header, name, first part
    ByteVector volume0(whole.bytes.begin(), whole.bytes.begin() + cut);
    ZipWriter last;
    last.PutBytes(whole.bytes.data() + cut, whole.Size() - cut);
    std::vector<CentralHeaderFields> lastHeaders;
    AddEntry(last, {"three.txt", "on the last volume"}, &lastHeaders, 0, 1);
    headers.push_back(lastHeaders[0]);
    AddDirectory(last, headers, 0, 1);

    WriteArchive(volume0, "split.z01");
    fs::path archive = WriteArchive(last.bytes, "split.zip");

    ASSERT_EQ(RC_OK, Run(archive));
    EXPECT_EQ("on the first volume", ReadHostFile(out_ / "one.txt"));
    EXPECT_EQ(spanning, ReadHostFile(out_ / "spans.txt"));
    EXPECT_EQ("on the last volume", ReadHostFile(out_ / "three.txt"));
}

// The directory lists an entry of the last volume first: no volume is open
// after the directory was read, so that volume is opened for it.
TEST_F(ExtractTest, FirstEntryOnTheLastVolume) {
    ZipWriter first;
    std::vector<CentralHeaderFields> firstHeaders;
    AddEntry(first, {"early.txt", "on volume 0"}, &firstHeaders);
    ZipWriter last;
    std::vector<CentralHeaderFields> headers;
    AddEntry(last, {"late.txt", "on volume 1"}, &headers, 0, 1);
    headers.push_back(firstHeaders[0]);
    AddDirectory(last, headers, 0, 1);
    WriteArchive(first.bytes, "order.z01");
    fs::path archive = WriteArchive(last.bytes, "order.zip");

    ASSERT_EQ(RC_OK, Run(archive));
    EXPECT_EQ("on volume 1", ReadHostFile(out_ / "late.txt"));
    EXPECT_EQ("on volume 0", ReadHostFile(out_ / "early.txt"));
}

TEST_F(ExtractTest, SplitArchiveEndingEarlyAsksForNoFurtherVolume) {
    // The entry claims more data than the last volume holds; there is no
    // volume after the last, so the read ends instead of asking for one.
    ZipWriter first;
    std::vector<CentralHeaderFields> headers;
    TestEntry longer{"long.txt", std::string(300, 'L')};
    AddEntry(first, longer, &headers);
    headers[0].compressedSize = headers[0].uncompressedSize = 100000;
    ZipWriter last;
    AddDirectory(last, headers, 0, 1);
    WriteArchive(first.bytes, "cut.z01");
    fs::path archive = WriteArchive(last.bytes, "cut.zip");

    UiCallbacks table = RecordingCallbacks();
    table.askForVolume.function = CountVolumeRequest;
    volumeRequests = 0;

    EXPECT_EQ(RC_ACCESS_DENIED, Run(archive, table));
    EXPECT_EQ(0, volumeRequests);
    EXPECT_TRUE(ExtractedFiles().empty());
}

}  // namespace
}  // namespace extract_test
