// Damaged archives: every truncation and one bit flip per byte of a small
// archive with stored, deflated and folder entries. Each run must end (with
// any code), keep the files of the entries before the failing one, leave no
// file of the failing entry, and never leave a file whose content is not
// exactly an entry's.
#include <set>

#include "extract_fixture.h"

namespace extract_test {
namespace {

// Raw deflate of LinesText(), made by
//   python3 -c "import zlib; c = zlib.compressobj(9, zlib.DEFLATED, -15); ..."
// over the same 40 lines.
const std::uint8_t LINES_DEFLATED[] = {
    0x7d, 0xd3, 0xcd, 0x0d, 0x82, 0x00, 0x10, 0x44, 0xe1, 0xbb, 0x55, 0x6c, 0x09, 0xce, 0x8c,
    0xe2, 0x4f, 0x39, 0x18, 0x0c, 0x44, 0x02, 0xd1, 0x40, 0xa4, 0x7c, 0x63, 0x01, 0xbc, 0xf3,
    0x3b, 0xed, 0x97, 0xd9, 0x71, 0x98, 0xba, 0x3a, 0xde, 0x6b, 0xe9, 0xbb, 0x7a, 0xaf, 0xc3,
    0xe3, 0x55, 0xed, 0x67, 0xfe, 0x4e, 0xf5, 0x9c, 0xb7, 0xc3, 0xf8, 0x6f, 0x82, 0x66, 0x68,
    0x81, 0x76, 0x82, 0x76, 0x86, 0xd6, 0x40, 0xbb, 0x40, 0xbb, 0x42, 0xbb, 0xd1, 0xed, 0x08,
    0x43, 0x32, 0x22, 0x1a, 0x91, 0x8d, 0x08, 0x47, 0xa4, 0x23, 0xe2, 0x11, 0xf9, 0x88, 0x80,
    0x44, 0x42, 0x26, 0x21, 0xe3, 0x76, 0x48, 0xc8, 0x24, 0x64, 0x12, 0x32, 0x09, 0x99, 0x84,
    0x4c, 0x42, 0x26, 0x21, 0x93, 0x50, 0x48, 0x28, 0x24, 0x14, 0x7c, 0x2f, 0x12, 0x0a, 0x09,
    0x85, 0x84, 0x42, 0x42, 0x21, 0xa1, 0x90, 0x50, 0x76, 0x84, 0x7e,
};

std::string LinesText() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + ": the quick brown fox\n";
    return text;
}

std::vector<TestEntry> DamageEntries() {
    TestEntry lines{"sub/lines.txt",
                    std::string(reinterpret_cast<const char*>(LINES_DEFLATED), sizeof LINES_DEFLATED)};
    lines.method = 8;
    lines.crc = ReferenceCrc32(LinesText());
    lines.uncompressedSize = static_cast<std::int64_t>(LinesText().size());
    std::string gamma;
    for (int i = 0; i < 100; ++i) gamma += static_cast<char>(i * 37);
    return {{"alpha.txt", std::string(60, 'a')}, Folder("sub/"), lines, {"gamma.bin", gamma}};
}

class DamageTest : public ExtractTest {
protected:
    void SetUp() override {
        ExtractTest::SetUp();
        pristine_ = BuildZip(DamageEntries());
        for (const TestEntry& e : DamageEntries()) {
            if (e.method == 8) contents_.insert(LinesText());
            else if (!(e.externalAttributes & FILE_ATTRIBUTE_BIT_FOLDER)) contents_.insert(e.data);
        }
    }

    // One run over damaged bytes, then the checks of the file header.
    void RunDamaged(const ByteVector& bytes, const std::string& what) {
        SCOPED_TRACE(what);
        fs::remove_all(out_);
        log_ = CallbackLog{};
        fs::path archive = WriteArchive(bytes);
        const ResultCode code = Run(archive);

        for (const std::string& file : ExtractedFiles()) {
            EXPECT_EQ(1u, contents_.count(ReadHostFile(out_ / fs::u8path(file)))) << "file " << file;
        }
        const std::vector<std::string>& started = log_.started;
        if (started.empty()) return;
        // Without an entry failing, every announced entry is on disk. A volume
        // that cannot be found stops the run between two entries.
        const bool entryFailed = code != RC_OK && code != RC_VOLUME_MISSING;
        const std::size_t mustExist = entryFailed ? started.size() - 1 : started.size();
        for (std::size_t i = 0; i < started.size(); ++i) {
            bool repeated = false;
            for (std::size_t j = 0; j < started.size(); ++j) repeated |= j != i && started[j] == started[i];
            if (repeated) continue;  // a damaged name may hit another entry's target
            if (i < mustExist) {
                EXPECT_TRUE(fs::exists(HostPath(started[i]))) << started[i];
            } else {
                EXPECT_FALSE(fs::is_regular_file(HostPath(started[i])))
                    << "failed entry left behind: " << started[i] << " code " << code;
            }
        }
    }

    static fs::path HostPath(const std::string& engine) {
        char out[PATH_CAPACITY];
        ToHostPath(engine.c_str(), out, sizeof out);
        return fs::u8path(out);
    }

    ByteVector pristine_;
    std::set<std::string> contents_;
};

TEST_F(DamageTest, PristineArchiveExtracts) {
    ASSERT_EQ(RC_OK, Run(WriteArchive(pristine_)));
    EXPECT_EQ(LinesText(), ReadHostFile(out_ / "sub" / "lines.txt"));
    EXPECT_EQ((std::vector<std::string>{"alpha.txt", "gamma.bin", "sub/lines.txt"}), ExtractedFiles());
}

TEST_F(DamageTest, EveryTruncation) {
    for (std::size_t length = 0; length < pristine_.size(); ++length) {
        RunDamaged(ByteVector(pristine_.begin(), pristine_.begin() + length),
                   "truncated to " + std::to_string(length));
    }
}

TEST_F(DamageTest, OneBitFlipPerByte) {
    for (std::size_t offset = 0; offset < pristine_.size(); ++offset) {
        ByteVector flipped = pristine_;
        flipped[offset] ^= static_cast<std::uint8_t>(1u << (offset % 8));
        RunDamaged(flipped, "bit " + std::to_string(offset % 8) + " of byte " + std::to_string(offset));
    }
}

}  // namespace
}  // namespace extract_test
