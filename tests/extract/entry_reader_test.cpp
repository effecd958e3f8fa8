// The entry reader: bounded by the entry's compressed bytes, ending with -1
// instead of reading forever when a single-file archive ends early.
#include "extract/entry_reader.h"

#include <cstring>

#include "extract_fixture.h"

namespace extract_test {
namespace {

// Each test writes a small file, attaches the reader to it through the shared archive context, and
// then checks both the bytes delivered and the counters kept in entryState. Attach must run before
// the first read, and its size may exceed the file's length, which is how truncated data is
// staged.
class ReaderTest : public ExtractTest {
protected:
    // Opens a file of the given bytes as the archive of an entry whose
    // compressed size is `compressed`, positioned at offset 0.
    void Attach(const std::string& bytes, std::uint64_t compressed) {
        fs::path path = root_ / "data.bin";
        WriteHostFile(path, bytes);
        ArchiveContext& archive = TheArchive();
        // No archive is opened here, so the fields are set by hand; clearing result lets the later
        // RC_OK checks show what the reads did.
        archive.multiVolume = 0;
        archive.encryptionKind = 0;
        archive.result = RC_OK;
        archive.archiveFile = FileOpen(EnginePath(path).c_str(), "rb");
        ASSERT_NE(INVALID_FILE_HANDLE, archive.archiveFile);
        archive.entryState = EntryState{0xFFFFFFFFu, 0, 0, compressed, compressed, compressed};
        reader_ = EntryReader{};
        ASSERT_TRUE(AttachReader(&reader_, &archive, &archive.entryState, &archive.callbacks, &archive));
        EXPECT_EQ(READ_POSITION_EMPTY, reader_.readPosition);
    }
    void TearDown() override {
        ArchiveContext& archive = TheArchive();
        // The reader lets go before its file is closed, and the file is closed before the base
        // class deletes the folder holding it.
        DetachReader(&reader_);
        FileClose(archive.archiveFile);
        archive.archiveFile = INVALID_FILE_HANDLE;
        ExtractTest::TearDown();
    }
    EntryState& State() { return TheArchive().entryState; }

    EntryReader reader_ = {};
};

TEST_F(ReaderTest, DeliversNoMoreThanTheEntryHolds) {
    Attach("0123456789tail-of-the-file", 10);
    std::uint8_t buffer[64] = {};

    EXPECT_EQ(4, ReadEntryData(&reader_, buffer, 4));
    // Of the 100 bytes asked for, only 10 - 4 = 6 remain; the next call returns 0, the normal end,
    // as opposed to -1.
    EXPECT_EQ(6, ReadEntryData(&reader_, buffer + 4, 100));
    EXPECT_EQ(0, ReadEntryData(&reader_, buffer + 10, 100));
    EXPECT_EQ("0123456789", std::string(reinterpret_cast<char*>(buffer)));
    EXPECT_EQ(0u, State().compressedUnread);
    EXPECT_EQ(RC_OK, TheArchive().result);
}

TEST_F(ReaderTest, TruncatedDataEndsWithMinusOne) {
    Attach(std::string(40, 'd'), 100);
    std::uint8_t buffer[128];

    // The 40 bytes present are not reported as a short read. Unread stays at 100 - 40 = 60, while
    // compressedLeft drops to 0.
    EXPECT_EQ(-1, ReadEntryData(&reader_, buffer, 128));
    EXPECT_EQ(0u, State().compressedLeft);
    EXPECT_EQ(60u, State().compressedUnread);
    // No code of its own: the caller decides what the early end means.
    EXPECT_EQ(RC_OK, TheArchive().result);
}

TEST_F(ReaderTest, RefillTakesAtMostOneBuffer) {
    std::string data(ENTRY_INPUT_BUFFER_SIZE + 100, '\0');
    // The pattern repeats every 251 bytes, so a block taken from a wrong offset mismatches unless
    // it is off by a multiple of that.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
    Attach(data, data.size());

    ASSERT_TRUE(RefillInput(&reader_));
    EXPECT_EQ(0, reader_.readPosition);
    EXPECT_EQ(100u, State().compressedUnread);
    EXPECT_EQ(0, std::memcmp(reader_.inputBuffer, data.data(), ENTRY_INPUT_BUFFER_SIZE));

    ASSERT_TRUE(RefillInput(&reader_));
    EXPECT_EQ(0, std::memcmp(reader_.inputBuffer, data.data() + ENTRY_INPUT_BUFFER_SIZE, 100));
    EXPECT_EQ(0u, State().compressedUnread);

    ResetInput(&reader_);
    EXPECT_EQ(READ_POSITION_EMPTY, reader_.readPosition);
}

TEST_F(ReaderTest, RefillOfTruncatedDataFails) {
    Attach(std::string(500, 'r'), 20000);
    EXPECT_FALSE(RefillInput(&reader_));
    // Position 0 also follows a successful refill, so only the return value tells the two apart.
    EXPECT_EQ(0, reader_.readPosition);
    EXPECT_EQ(0u, State().compressedLeft);
}

}  // namespace
}  // namespace extract_test
