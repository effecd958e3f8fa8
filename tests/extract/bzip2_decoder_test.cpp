// bzip2: streams built in code by the test writer (every damaged form, and
// randomised blocks, which no current writer makes), run on memory whole and
// in pieces of one byte, which must agree. Where libbz2 links into the tests
// it makes real streams, cross-checks the writer, and holds the format's
// randomisation table that the decoder must share.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "extract/bzip2_decoder.h"
#include "extract/bzip2_memory.h"
#include "extract/bzip2_tables.h"
#include "extract_fixture.h"
#include "support/bzip2_writer.h"
#include "support/zip_writer.h"

#ifdef ZELTO_HAVE_BZIP2
#include <bzlib.h>
extern "C" std::int32_t BZ2_rNums[512];
#endif

namespace {

using bzip2_memory::Options;
using bzip2_memory::Outcome;

using bzip2_writer::BlockOptions;
using bzip2_writer::Bytes;
using bzip2_writer::StreamWriter;
namespace fs = extract_test::fs;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Mixed(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Stretches of noise, of one byte repeated and of a few letters.
        const std::size_t part = (i / 300) % 3;
        data[i] = part == 0 ? static_cast<std::uint8_t>(random()) : part == 1 ? 'r' : "abc"[random() % 3];
    }
    return data;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes OneBlock(const Bytes& data, const BlockOptions& options = {}, char level = '9') {
    StreamWriter w(level);
    w.Block(data, options);
    return w.Finish();
}

// Whole, and one byte a piece: the two must agree.
Outcome Decode(const Bytes& stream, Options options = {}) {
    const Outcome whole = bzip2_memory::Run(stream, options);
    options.pieceSize = 1;
    const Outcome pieces = bzip2_memory::Run(stream, options);
    EXPECT_EQ(whole.result, pieces.result);
    if (whole.result == Bzip2Result::OK) EXPECT_EQ(whole.output, pieces.output);
    return whole;
}

TEST(Bzip2Decoder, DecodesStreamsBuiltInCode) {
    struct Case {
        const char* what;
        Bytes data;
        BlockOptions options;
    };
    BlockOptions randomised;
    randomised.randomised = true;
    BlockOptions sixTables;
    sixTables.tables = 6;
    // Links that are no transform's: rows 1 and 2 form a cycle of two in a
    // block of three. libbz2 walks it from the front: "aba".
    BlockOptions twoCycles;
    twoCycles.lastColumn = Text("aba");
    twoCycles.origin = 1;
    const Case cases[] = {
        {"one byte", Text("x"), {}},
        {"runs: 4 (count 0), 259 (count 255), 3 at the end", Concat(Concat(Bytes(4, 'a'), Bytes(259, 'b')), Bytes(3, 'c')), {}},
        {"text", Text("the quick brown fox jumps over the lazy dog, twice: the quick brown fox"), {}},
        {"noise, runs and letters", Mixed(5000, 1), {}},
        {"a randomised block", Mixed(3000, 2), randomised},
        {"six tables taken in turn", Mixed(4000, 3), sixTables},
        {"a cycle shorter than the block", Text("aba"), twoCycles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = Decode(OneBlock(c.data, c.options));
        EXPECT_EQ(out.result, Bzip2Result::OK);
        EXPECT_EQ(out.output, c.data);
    }
}

TEST(Bzip2Decoder, EmptyDataEmptyStreamAndConcatenatedStreams) {
    // No byte at all: an empty entry. A stream without blocks: the same.
    EXPECT_EQ(Decode({}).result, Bzip2Result::OK);
    const Outcome empty = Decode(StreamWriter('9').Finish());
    EXPECT_EQ(empty.result, Bzip2Result::OK);
    EXPECT_TRUE(empty.output.empty());

    // Streams one after the other, a later one of a higher level than the
    // first, with several blocks, and an empty one between.
    const Bytes a = Mixed(2000, 4), b = Mixed(3000, 5), c = Text("tail");
    StreamWriter first('1');
    first.Block(a);
    StreamWriter second('9');
    second.Block(b);
    second.Block(c);
    const Bytes data = Concat(Concat(first.Finish(), StreamWriter('5').Finish()), second.Finish());
    const Outcome out = Decode(data);
    EXPECT_EQ(out.result, Bzip2Result::OK);
    EXPECT_EQ(out.output, Concat(Concat(a, b), c));
}

TEST(Bzip2Decoder, RefusesDamagedStreams) {
    const Bytes data = Mixed(2500, 6);
    const Bytes good = OneBlock(data);
    auto with = [&](BlockOptions options) { return OneBlock(data, options); };
    auto edit = [&](std::size_t at, std::uint8_t value) {
        Bytes s = good;
        s[at] = value;
        return s;
    };
    BlockOptions o;
    struct Case {
        const char* what;
        Bytes stream;
    };
    std::vector<Case> cases = {
        {"bad signature", edit(1, 'Y')},
        {"level 0", edit(3, '0')},
        {"level past 9", edit(3, ':')},
        {"bad block magic", edit(4, 0x32)},
        {"flipped bit in the block CRC", [&] { BlockOptions b; b.crcFlip = 0x100; return with(b); }()},
        {"flipped bit in the stream CRC", [&] { StreamWriter w; w.Block(data); return w.Finish(1); }()},
        {"origin row past the block", [&] { BlockOptions b; b.origin = 1 << 23; return with(b); }()},
        {"origin row one past the last", [&] {
             BlockOptions b;
             b.origin = static_cast<std::int64_t>(bzip2_writer::RunLengthEncode(data).size());
             return with(b);
         }()},
        {"one table", [&] { BlockOptions b; b.tables = 1; return with(b); }()},
        {"seven tables", [&] { BlockOptions b; b.tables = 7; return with(b); }()},
        {"selector past the tables", [&] { BlockOptions b; b.badSelector = 3; return with(b); }()},
        {"no selectors", [&] { BlockOptions b; b.selectors = 0; return with(b); }()},
        {"too few selectors", [&] { BlockOptions b; b.selectors = 2; return with(b); }()},
        {"code length 0", [&] { BlockOptions b; b.firstLength = 0; return with(b); }()},
        {"code length 21", [&] { BlockOptions b; b.firstLength = 21; return with(b); }()},
        {"no bytes in use", [&] { BlockOptions b; b.noBytesInUse = true; StreamWriter w; w.Block(data, b); return w.Finish(); }()},
        {"a run of four ends the block without its count", [&] {
             StreamWriter w;
             w.RawBlock(Text("xyaaaa"));
             return w.Finish();
         }()},
        {"another stream's bad header after a good stream", Concat(good, Text("BZh0"))},
        {"bytes after the stream", Concat(good, Bytes(1, 0))},
    };
    // Cut anywhere: every truncation is refused.
    for (std::size_t size : {std::size_t{1}, std::size_t{4}, std::size_t{10}, good.size() / 2, good.size() - 5,
                             good.size() - 1}) {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size))});
    }
    EXPECT_EQ(Decode(good).result, Bzip2Result::OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.stream).result, Bzip2Result::BAD_DATA);
    }
}

TEST(Bzip2Decoder, DeclaredSizeBoundsTheBlock) {
    // A block more than 5/4 of the declared size cannot fit it: refused
    // before anything is decoded. The exact size passes.
    const Bytes data = Mixed(4000, 7);
    const Bytes stream = OneBlock(data);
    Options options;
    options.declaredSize = data.size();
    EXPECT_EQ(Decode(stream, options).result, Bzip2Result::OK);
    options.declaredSize = 100;
    const Outcome cut = Decode(stream, options);
    EXPECT_EQ(cut.result, Bzip2Result::BAD_DATA);
    EXPECT_EQ(cut.size, 0u);
}

TEST(Bzip2Decoder, PiecesOfAWindowAndStops) {
    // 200,000 bytes: three full pieces and the rest; a stop from the sink or
    // the source ends decoding at once.
    const Bytes data = Mixed(200000, 8);
    const Bytes stream = OneBlock(Bytes(data.begin(), data.begin() + 200000));
    const Outcome out = bzip2_memory::Run(stream);
    ASSERT_EQ(out.result, Bzip2Result::OK);
    EXPECT_EQ(out.output, data);
    EXPECT_EQ(out.writes, (std::vector<std::uint32_t>{65536, 65536, 65536, 200000 - 3 * 65536}));

    Options stopSink;
    stopSink.stopAtWrite = 1;
    const Outcome stopped = bzip2_memory::Run(stream, stopSink);
    EXPECT_EQ(stopped.result, Bzip2Result::STOPPED);
    EXPECT_EQ(stopped.writes.size(), 3u);  // the stop, then what the window held

    Options stopSource;
    stopSource.stopInput = true;
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    EXPECT_EQ(bzip2_memory::Run(cut, stopSource).result, Bzip2Result::STOPPED);
}

// Through the engine: an entry of method 12 is extracted with its progress
// reported piece by piece and its CRC checked; a cancel, damaged data and a
// declared size below the data each leave their code and no file.
class Bzip2EntryTest : public extract_test::ExtractTest {
protected:
    ResultCode Extract(const Bytes& stream, const Bytes& plain, std::int64_t declared = -1) {
        extract_test::TestEntry entry;
        entry.name = "packed.bin";
        entry.data.assign(stream.begin(), stream.end());
        entry.method = METHOD_BZIP2;
        entry.crc = ReferenceCrc32(plain.data(), plain.size());
        entry.uncompressedSize = declared >= 0 ? declared : static_cast<std::int64_t>(plain.size());
        fs::remove(out_ / "packed.bin");
        return Run(WriteArchive(extract_test::BuildZip({entry})));
    }
};

TEST_F(Bzip2EntryTest, ExtractsReportsAndRefuses) {
    const Bytes plain = Mixed(150000, 12);
    const Bytes stream = OneBlock(plain);
    ASSERT_EQ(RC_OK, Extract(stream, plain));
    const std::string written = extract_test::ReadHostFile(out_ / "packed.bin");
    EXPECT_EQ(std::string(plain.begin(), plain.end()), written);
    EXPECT_EQ(log_.chunks, (std::vector<std::uint32_t>{65536, 65536, 150000 - 2 * 65536}));
    EXPECT_EQ(log_.percents, (std::vector<std::uint32_t>{43, 87, 100}));

    log_.progressAnswer = 0;
    EXPECT_EQ(RC_ABORTED, Extract(stream, plain));
    EXPECT_FALSE(fs::exists(out_ / "packed.bin"));
    log_.progressAnswer = 1;

    Bytes damaged = stream;
    damaged[damaged.size() / 2] ^= 0x10;
    EXPECT_EQ(RC_BAD_DATA, Extract(damaged, plain));
    EXPECT_FALSE(fs::exists(out_ / "packed.bin"));

    EXPECT_EQ(RC_BAD_DATA, Extract(stream, plain, 1024));
    EXPECT_FALSE(fs::exists(out_ / "packed.bin"));
}

#ifdef ZELTO_HAVE_BZIP2

Bytes Libbz2Compress(const Bytes& data, int level) {
    unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 50 + 600);
    Bytes out(size);
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                       const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                       static_cast<unsigned int>(data.size()), level, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

TEST(Bzip2Decoder, SharesLibbz2sRandomisationTable) {
    for (std::uint32_t i = 0; i < BZIP2_RANDOM_TABLE_SIZE; ++i) EXPECT_EQ(BZIP2_RANDOM_GAPS[i], BZ2_rNums[i]) << i;
}

TEST(Bzip2Decoder, DecodesLibbz2StreamsAndLibbz2DecodesTheWriters) {
    // Levels 1 and 9, more than one block at level 1.
    for (int level : {1, 9}) {
        const Bytes data = Mixed(level == 1 ? 250000 : 60000, 9 + level);
        const Outcome out = Decode(Libbz2Compress(data, level));
        EXPECT_EQ(out.result, Bzip2Result::OK);
        EXPECT_EQ(out.output, data) << level;
    }
    // The writer's streams, randomised ones and a cycle shorter than the
    // block included, are libbz2's too.
    for (int kind : {0, 1, 2}) {
        const Bytes data = kind == 2 ? Text("aba") : Mixed(3000, 11);
        BlockOptions options;
        options.randomised = kind == 1;
        if (kind == 2) {
            options.lastColumn = data;
            options.origin = 1;
        }
        Bytes stream = OneBlock(data, options);
        Bytes out(data.size() + 1);
        unsigned int size = static_cast<unsigned int>(out.size());
        ASSERT_EQ(BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                             reinterpret_cast<char*>(stream.data()),
                                             static_cast<unsigned int>(stream.size()), 0, 0),
                  BZ_OK);
        out.resize(size);
        EXPECT_EQ(out, data) << kind;
    }
}

#endif  // ZELTO_HAVE_BZIP2

}  // namespace
