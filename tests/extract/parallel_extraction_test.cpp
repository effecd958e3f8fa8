// Extraction with worker threads against the one-thread walk: on a table of
// archives, a recording user interface sees the same calls with the same
// arguments in the same order, the run ends with the same code, and the same
// files with the same contents are left, whether the entries are decoded by
// one thread or by many.
#include "extract/parallel_extraction.h"

#include <cstdlib>
#include <deque>
#include <map>

#include "crypto/traditional_encryption.h"
#include "extract/crc32.h"
#include "extract_fixture.h"
#include "paths/path_platform.h"
#include "support/suite_workers.h"

namespace extract_test {
namespace {

constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;  // APPNOTE 4.4.4 bit 0
constexpr std::uint16_t METHOD_DEFLATE = 8;
constexpr std::uint16_t METHOD_DEFLATE64 = 9;
constexpr std::uint16_t METHOD_UNKNOWN = 95;
constexpr std::uint32_t MANY_WORKERS = 8;

// Deflate streams written bit by bit (RFC 1951), least significant bit first.
class BitWriter {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) PutBit((value >> i) & 1);
    }
    // Huffman codes go most significant bit first (RFC 1951, 3.1.1).
    void PutCode(std::uint32_t code, int bits) {
        for (int i = bits - 1; i >= 0; --i) PutBit((code >> i) & 1);
    }
    std::string Finish() {
        if (used_ != 0) bytes_.push_back(static_cast<char>(current_));
        return bytes_;
    }

private:
    void PutBit(std::uint32_t bit) {
        current_ |= bit << used_;
        if (++used_ == 8) {
            bytes_.push_back(static_cast<char>(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    std::string bytes_;
    std::uint32_t current_ = 0;
    int used_ = 0;
};

// One final stored block (BTYPE 00): LEN, NLEN, the bytes.
std::string DeflateStored(const std::string& data) {
    std::string out = {'\x01'};
    const auto length = static_cast<std::uint16_t>(data.size());
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    return out + data;
}

// One final block of fixed codes (BTYPE 01) for 1 + 258 * matches zero
// bytes: the literal 0 (code 0x30, 8 bits), then length 258 (symbol 285,
// code 0xC5, 8 bits) at distance 1 (code 0, 5 bits) again and again, then
// the end of the block (symbol 256, seven 0 bits).
std::string DeflateZeros(std::uint32_t matches) {
    BitWriter w;
    w.Put(1, 1);  // BFINAL
    w.Put(1, 2);  // fixed codes
    w.PutCode(0x30, 8);
    for (std::uint32_t i = 0; i < matches; ++i) {
        w.PutCode(0xC5, 8);
        w.PutCode(0, 5);
    }
    w.PutCode(0, 7);
    return w.Finish();
}

std::uint32_t ZerosCrc(std::uint64_t size) {
    static const std::string zeros(1 << 20, '\0');
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint64_t left = size; left != 0;) {
        const auto piece = static_cast<std::uint32_t>(left < zeros.size() ? left : zeros.size());
        crc = Crc32Update(crc, reinterpret_cast<const std::uint8_t*>(zeros.data()), piece);
        left -= piece;
    }
    return ~crc;
}

TestEntry Zeros(const std::string& name, std::uint32_t matches) {
    TestEntry e{name, DeflateZeros(matches), METHOD_DEFLATE};
    const std::uint64_t size = 1 + 258ull * matches;
    e.uncompressedSize = static_cast<std::int64_t>(size);
    e.crc = ZerosCrc(size);
    return e;
}

TestEntry Deflated(const std::string& name, const std::string& data, std::uint16_t method = METHOD_DEFLATE) {
    TestEntry e{name, DeflateStored(data), method};
    e.crc = ReferenceCrc32(data);
    e.uncompressedSize = static_cast<std::int64_t>(data.size());
    return e;
}

// Traditional encryption of a stored entry, as the application note (6.1) writes it.
TestEntry Encrypted(const std::string& name, const std::string& plain, const char* password) {
    TestEntry e{name, ""};
    e.crc = ReferenceCrc32(plain);
    e.uncompressedSize = static_cast<std::int64_t>(plain.size());
    e.localFlags = e.centralFlags = FLAG_ENCRYPTED;
    std::string clear = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB";
    clear += static_cast<char>(static_cast<std::uint32_t>(e.crc) >> 24);  // the check byte
    clear += plain;
    DecryptState keys{};
    InitKeys(&keys, password);
    for (char p : clear) {
        e.data += static_cast<char>(static_cast<std::uint8_t>(p) ^ DecryptByte(&keys));
        UpdateKeys(&keys, static_cast<std::uint8_t>(p));
    }
    return e;
}

std::string Text(int number, std::size_t size = 40) {
    std::string text = "entry " + std::to_string(number) + ": ";
    while (text.size() < size) text += static_cast<char>('a' + (text.size() * 7 + number) % 26);
    return text;
}

// Every call of the user interface, in order, as text.
struct Recorder {
    std::vector<std::string> calls;
    std::deque<std::string> passwords;  // answers; cancels when none is left
    ReplaceAnswer replaceAnswer = ReplaceAnswer::REPLACE;
    std::uint64_t cancelAtProgress = 0;  // the report that answers stop; 0: none
    std::uint64_t progressCalls = 0;
} recorder;

int RecordStart(std::uint32_t, const char* name, const char* target) {
    recorder.calls.push_back(std::string("start ") + name + " " + target);
    return 1;
}

int RecordChunk(std::uint32_t, std::uint32_t percent, std::uint32_t chunk) {
    recorder.calls.push_back("progress " + std::to_string(percent) + " " + std::to_string(chunk));
    return ++recorder.progressCalls == recorder.cancelAtProgress ? 0 : 1;
}

ReplaceAnswer RecordReplace(std::uint32_t, const FileInfo* existing, const FileInfo* entry) {
    recorder.calls.push_back(std::string("replace ") + existing->name + " " + entry->name);
    return recorder.replaceAnswer;
}

int RecordPassword(std::uint32_t, const char* previous, char* answer, const char* name) {
    recorder.calls.push_back(std::string("password '") + previous + "' " + name);
    if (recorder.passwords.empty()) return 0;
    CopyText(answer, PATH_CAPACITY, recorder.passwords.front().c_str());
    recorder.passwords.pop_front();
    return 1;
}

// The code a scenario leaves to the one-thread run, where the platforms differ.
constexpr ResultCode AS_ONE_THREAD = static_cast<ResultCode>(-1);

struct Scenario {
    const char* name;
    std::function<std::vector<TestEntry>()> entries;
    ResultCode expected;  // or AS_ONE_THREAD
    // Files in the destination before the run: relative path and contents.
    std::vector<std::pair<std::string, std::string>> existing;
    std::vector<std::string> passwords;
    ReplaceAnswer replaceAnswer = ReplaceAnswer::REPLACE;
    std::uint64_t cancelAtProgress = 0;
};

// What a run left: each file with its size and CRC, each folder.
using Tree = std::map<std::string, std::string>;

struct Outcome {
    ResultCode code;
    std::vector<std::string> calls;
    Tree tree;
};

class ParallelExtraction : public ExtractTest, public ::testing::WithParamInterface<Scenario> {
protected:
    void TearDown() override {
        LimitExtractionWorkers(SuiteWorkerLimit());
        ExtractTest::TearDown();
    }

    Tree Snapshot(const fs::path& folder) const {
        Tree tree;
        if (!fs::exists(folder)) return tree;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            const std::string name = fs::relative(item.path(), folder).generic_u8string();
            if (item.is_directory()) {
                tree[name] = "folder";
                continue;
            }
            std::ifstream in(item.path(), std::ios::binary);
            std::vector<char> piece(1 << 20);
            std::uint32_t crc = 0xFFFFFFFFu;
            std::uint64_t size = 0;
            while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
                const auto got = static_cast<std::uint32_t>(in.gcount());
                crc = Crc32Update(crc, reinterpret_cast<const std::uint8_t*>(piece.data()), got);
                size += got;
            }
            tree[name] = std::to_string(size) + " bytes, crc " + std::to_string(~crc);
        }
        return tree;
    }

    Outcome RunWith(const Scenario& scenario, const fs::path& archive, std::uint32_t workers) {
        std::error_code ignored;
        fs::remove_all(out_, ignored);
        for (const auto& [path, data] : scenario.existing) WriteHostFile(out_ / path, data);
        recorder = Recorder{};
        recorder.passwords.assign(scenario.passwords.begin(), scenario.passwords.end());
        recorder.replaceAnswer = scenario.replaceAnswer;
        recorder.cancelAtProgress = scenario.cancelAtProgress;
        UiCallbacks table = {};
        table.fileStarting.function = RecordStart;
        table.fileProgress.function = RecordChunk;
        table.confirmOverwrite.function = RecordReplace;
        table.askForPassword.function = RecordPassword;
        LimitExtractionWorkers(workers);
        Outcome outcome;
        outcome.code = Run(archive, table);
        outcome.calls = recorder.calls;
        outcome.tree = Snapshot(out_);
        return outcome;
    }

    // Runs the scenario with one thread and with many; both must agree.
    void Compare(const Scenario& scenario, const fs::path& archive) {
        const Outcome one = RunWith(scenario, archive, 1);
        if (scenario.expected != AS_ONE_THREAD) EXPECT_EQ(scenario.expected, one.code);
        const std::uint32_t before = ParallelRunCount();
        const Outcome many = RunWith(scenario, archive, MANY_WORKERS);
        EXPECT_EQ(before + 1, ParallelRunCount()) << "the threads must have run";
        EXPECT_EQ(one.code, many.code);
        ASSERT_EQ(one.calls.size(), many.calls.size());
        for (std::size_t i = 0; i < one.calls.size(); ++i) ASSERT_EQ(one.calls[i], many.calls[i]) << "call " << i;
        EXPECT_EQ(one.tree, many.tree);
        last_ = many;
    }

    Outcome last_;
};

std::vector<TestEntry> MixedMethods() {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "mixed/" + std::to_string(i) + ".txt";
        if (i % 4 == 0) entries.push_back({name, Text(i, 100 + i * 3)});
        if (i % 4 == 1) entries.push_back(Deflated(name, Text(i, 60000)));
        if (i % 4 == 2) entries.push_back(Deflated(name, Text(i, 300), METHOD_DEFLATE64));
        if (i % 4 == 3) entries.push_back(Zeros(name, 1000 + i * 100));
        if (i % 10 == 5) entries.push_back(Folder("mixed/folder" + std::to_string(i) + "/"));
    }
    entries.push_back({"mixed/last.bin", "not a method this engine decodes", METHOD_UNKNOWN});
    return entries;
}

std::vector<TestEntry> SmallFiles() {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back({"f" + std::to_string(i / 100) + "/" + std::to_string(i) + ".txt", Text(i, 20)});
    return entries;
}

std::vector<TestEntry> OneGibAmongSmall() {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 20; ++i) entries.push_back({"before/" + std::to_string(i), Text(i)});
    entries.push_back(Zeros("big.bin", (1u << 30) / 258 + 1));
    for (int i = 0; i < 200; ++i) entries.push_back({"after/" + std::to_string(i), Text(i)});
    return entries;
}

std::vector<TestEntry> EncryptedAmongPlain() {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "secret/" + std::to_string(i) + ".txt";
        entries.push_back(i % 3 == 1 ? TestEntry{name, Text(i)} : Encrypted(name, Text(i, 500), "secret"));
    }
    return entries;
}

std::vector<TestEntry> BadCrcAtFifty() {
    std::vector<TestEntry> entries;
    for (int i = 1; i <= 100; ++i) {
        // Odd entries after 50 go into a folder made only for them.
        const std::string folder = i < 50 ? "sub" + std::to_string(i % 7) + "/" : "late/";
        TestEntry e = i % 2 == 0 ? Deflated(std::to_string(i) + ".txt", Text(i, 5000))
                                 : TestEntry{folder + std::to_string(i) + ".txt", Text(i)};
        if (i == 50) e.crc = 0x12345678;
        entries.push_back(e);
    }
    return entries;
}

std::vector<TestEntry> ManyChunks() {
    std::vector<TestEntry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(Zeros("chunks/" + std::to_string(i), 4000 + i));
    return entries;
}

std::vector<TestEntry> LargeThenQuestion() {
    std::vector<TestEntry> entries;
    for (int i = 1; i <= 29; ++i) entries.push_back(Zeros("large/" + std::to_string(i), 8000));
    entries.push_back({"asked.txt", "the new contents"});
    for (int i = 31; i <= 60; ++i) entries.push_back({"later/" + std::to_string(i), Text(i)});
    return entries;
}

// Targets whose order decides what happens: the same file twice (letter
// case aside, as Windows compares), a file where a later entry needs a
// folder, a folder where a later entry is a file. Workers run ahead of the
// earlier entry; the undo puts the two back into the one-thread order.
std::vector<TestEntry> TargetsThatMeet() {
    std::vector<TestEntry> entries = {{"dup.txt", "first"}, {"x", "a file"}, {"y/inner.txt", "below"},
                                      {"d", "a file"}};
    for (int i = 0; i < 30; ++i) entries.push_back({"between/" + std::to_string(i), Text(i, 3000)});
    entries.push_back({"DUP.TXT", "second, another case"});
    entries.push_back({"dup.txt", "third, the same name"});
    entries.push_back({"y", "a file where a folder is"});
    entries.push_back({"x/inner.txt", "below a file"});
    return entries;
}

std::vector<TestEntry> FolderEntryOverAFile() {
    std::vector<TestEntry> entries = {{"d", "a file"}};
    for (int i = 0; i < 30; ++i) entries.push_back({"between/" + std::to_string(i), Text(i, 3000)});
    entries.push_back(Folder("d/"));
    return entries;
}

const Scenario SCENARIOS[] = {
    {"targets_that_meet", TargetsThatMeet, AS_ONE_THREAD},
    {"targets_that_meet_skipped", TargetsThatMeet, AS_ONE_THREAD, {}, {}, ReplaceAnswer::SKIP},
    {"folder_entry_over_a_file", FolderEntryOverAFile, RC_ACCESS_DENIED},
    {"mixed_methods", MixedMethods, RC_UNSUPPORTED_METHOD},
    {"five_thousand_small_files", SmallFiles, RC_OK},
    {"one_gib_among_small", OneGibAmongSmall, RC_OK},
    {"one_password_prompt", EncryptedAmongPlain, RC_OK, {}, {"secret"}},
    {"wrong_password_first", EncryptedAmongPlain, RC_OK, {}, {"wrong", "secret"}},
    {"password_cancelled", EncryptedAmongPlain, RC_ABORTED, {}, {"wrong"}},
    // Entry 70 would replace the file; the run ends at 50 before it is asked.
    {"bad_crc_at_fifty_of_hundred", BadCrcAtFifty, RC_CRC_ERROR, {{"70.txt", "the original bytes"}}},
    {"cancel_in_the_middle", ManyChunks, RC_ABORTED, {}, {}, ReplaceAnswer::REPLACE, 50},
    {"replace_at_thirty_after_large", LargeThenQuestion, RC_OK, {{"asked.txt", "old"}}},
    {"skip_at_thirty_after_large", LargeThenQuestion, RC_OK, {{"asked.txt", "old"}}, {}, ReplaceAnswer::SKIP},
    {"cancel_at_thirty_after_large", LargeThenQuestion, RC_ABORTED, {{"asked.txt", "old"}}, {},
     ReplaceAnswer::CANCEL},
};

TEST_P(ParallelExtraction, SameCallsAndFilesAsOneThread) {
    const Scenario& scenario = GetParam();
    Compare(scenario, WriteArchive(BuildZip(scenario.entries())));
    if (std::string(scenario.name) == "bad_crc_at_fifty_of_hundred") {
        EXPECT_EQ("the original bytes", ReadHostFile(out_ / "70.txt"));
        EXPECT_FALSE(fs::exists(out_ / "50.txt"));
        EXPECT_TRUE(fs::exists(out_ / "48.txt"));
        EXPECT_FALSE(fs::exists(out_ / "late")) << "made only for entries after 50";
    }
    if (std::string(scenario.name).rfind("replace_at", 0) == 0)
        EXPECT_EQ("the new contents", ReadHostFile(out_ / "asked.txt"));
}

INSTANTIATE_TEST_SUITE_P(Archives, ParallelExtraction, ::testing::ValuesIn(SCENARIOS),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A full disk: the destination on a small file system of its own. Workers
// writing ahead fill it sooner than one thread would; the entry that meets
// the full disk is written again once the later ones are gone, so the run
// ends where the one-thread run ends.
TEST_F(ExtractTest, ParallelFullDiskEndsAsOneThread) {
    if (HOST_SEPARATOR == '\\') GTEST_SKIP() << "no file system of a given size to mount under wine";
    fs::create_directories(out_);
    const std::string mount = "mount -t tmpfs -o size=1m zelto-full " + out_.string() + " 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::vector<TestEntry> entries;
    std::string noise;
    for (int i = 0; i < 120000; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
    for (int i = 0; i < 16; ++i) entries.push_back({"part" + std::to_string(i) + ".bin", noise + Text(i)});
    const fs::path archive = WriteArchive(BuildZip(entries));
    std::vector<std::vector<std::string>> files;
    std::vector<std::vector<std::string>> calls;
    for (std::uint32_t workers : {1u, MANY_WORKERS}) {
        for (const auto& item : fs::directory_iterator(out_)) fs::remove_all(item.path());
        LimitExtractionWorkers(workers);
        recorder = Recorder{};
        UiCallbacks table = {};
        table.fileStarting.function = RecordStart;
        table.fileProgress.function = RecordChunk;
        const std::uint32_t before = ParallelRunCount();
        EXPECT_EQ(RC_DISK_FULL, Run(archive, table));
        EXPECT_EQ(before + (workers > 1 ? 1 : 0), ParallelRunCount());
        files.push_back(ExtractedFiles());
        calls.push_back(recorder.calls);
    }
    LimitExtractionWorkers(SuiteWorkerLimit());
    std::system(("umount " + out_.string()).c_str());
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_GT(files[0].size(), 2u);
}

TEST(ExtractionWorkers, CountFollowsTheLimitTheFilesAndTheCap) {
    RecordList list = {};
    std::vector<EntryRecord> records(40);
    std::vector<RecordNode> nodes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i] = EntryRecord{};
        records[i].attributes = i < 5 ? FILE_ATTRIBUTE_BIT_FOLDER : 0;  // folders count as entries
        nodes[i].record = &records[i];
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    list.first = &nodes[0];
    list.count = static_cast<std::uint32_t>(records.size());
    LimitExtractionWorkers(1);
    EXPECT_EQ(1u, ExtractionWorkerCount(&TheArchive(), &list));
    LimitExtractionWorkers(100);
    EXPECT_EQ(MOST_EXTRACTION_WORKERS, ExtractionWorkerCount(&TheArchive(), &list));
    // Eight entries: eight workers at most.
    nodes[7].next = nullptr;
    list.count = 8;
    LimitExtractionWorkers(12);
    EXPECT_EQ(8u, ExtractionWorkerCount(&TheArchive(), &list));
    LimitExtractionWorkers(SuiteWorkerLimit());
}

}  // namespace
}  // namespace extract_test

namespace extract_test {
namespace {

// An LZMA entry's window counts for every worker: a dictionary that two
// workers could not hold within the limit leaves one; a smaller one some.
TEST_F(ExtractTest, LzmaDictionariesLimitTheWorkers) {
    // The ZIP LZMA header (APPNOTE 5.8.8: version, properties size 5), then
    // lc/lp/pb and the dictionary size; nothing is decoded here.
    auto workersFor = [this](std::uint32_t dictionary) {
        std::string data = {'\x09', '\x14', '\x05', '\x00', '\x5d'};
        for (int i = 0; i < 4; ++i) data += static_cast<char>(dictionary >> (8 * i));
        TestEntry lzma{"big.bin", data, 14};
        lzma.uncompressedSize = 300ll << 20;
        lzma.crc = 0;
        const fs::path path = WriteArchive(BuildZip({lzma}), "lzma" + std::to_string(dictionary) + ".zip");
        std::vector<EntryRecord> records(20);
        std::vector<RecordNode> nodes(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i] = EntryRecord{};
            nodes[i].record = &records[i];
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        }
        records[0].method = 14;  // its local header at offset 0
        records[0].uncompressedSize = 300ull << 20;
        RecordList list = {};
        list.first = &nodes[0];
        list.count = static_cast<std::uint32_t>(records.size());
        ArchiveContext archive;
        archive.archiveFile = FileOpen(EnginePath(path).c_str(), "rb");
        EXPECT_NE(INVALID_FILE_HANDLE, archive.archiveFile);
        const std::uint32_t workers = ExtractionWorkerCount(&archive, &list);
        FileClose(archive.archiveFile);
        archive.archiveFile = INVALID_FILE_HANDLE;
        return workers;
    };
    LimitExtractionWorkers(MOST_EXTRACTION_WORKERS);
    EXPECT_EQ(1u, workersFor(200u << 20));
    const std::uint32_t some = workersFor(16u << 20);
    EXPECT_GT(some, 1u);
    EXPECT_LT(some, MOST_EXTRACTION_WORKERS);
    LimitExtractionWorkers(SuiteWorkerLimit());
}

}  // namespace
}  // namespace extract_test
