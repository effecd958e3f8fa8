// LZMA: streams written symbol by symbol in the tests (lzma_stream_writer.h),
// decoded on memory whole and in pieces, and one archive entry through the
// engine. Real encoders' streams (7-Zip, Python, liblzma) are the end-to-end
// tests' and the fuzz target's.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "archive/zip_format.h"
#include "extract/lzma_decoder.h"
#include "extract/lzma_memory.h"
#include "extract/lzma_stream_writer.h"
#include "extract_fixture.h"

namespace {

using lzma_memory::Options;
using lzma_memory::Outcome;
using lzma_stream::Writer;
namespace fs = std::filesystem;

// (Not Run: gtest's Test::Run would hide it inside the tests.)
Outcome Decode(const std::vector<std::uint8_t>& data, const LzmaEntry& entry, const Options& options = {}) {
    return lzma_memory::Run(data, entry, options);
}

// A text of literals, near and far matches and repeats of every kind, with
// lengths up to the longest (273) and distances that need the direct bits.
void WriteMixed(Writer& w, std::uint32_t size, std::uint32_t seed, std::uint32_t farthest) {
    std::mt19937 rng(seed);
    while (w.output().size() < size) {
        const auto produced = static_cast<std::uint32_t>(w.output().size());
        const std::uint32_t room = size - produced;
        const std::uint32_t kind = rng() % 10;
        const std::uint32_t reach = produced < farthest ? produced : farthest;
        if (kind < 4 || reach < 1 || room < 2) {
            w.Literal(static_cast<std::uint8_t>("lzma text "[rng() % 10] + (rng() % 5 == 0 ? rng() % 40 : 0)));
        } else if (kind == 9) {
            w.ShortRep();
        } else {
            const std::uint32_t longest = room < 273 ? room : 273;
            const std::uint32_t length = rng() % 8 == 0 ? longest : 2 + rng() % (longest < 20 ? longest - 1 : 19);
            if (kind < 7) {
                const std::uint32_t distance = rng() % 3 == 0 ? reach : 1 + rng() % reach;
                w.Match(distance, length);
            } else {
                w.Rep(rng() % 4, length);
            }
        }
    }
}

// A repeat's distances are valid once any output exists: the initial ones
// are 1. WriteMixed starts with a literal, since reach is 0 before it.

TEST(Lzma, DecodesWrittenStreamsWholeAndInPieces) {
    struct Case {
        const char* what;
        std::uint32_t lc, lp, pb, dictionary, size, farthest;
        bool endMarker;
    };
    const Case cases[] = {
        {"plain, with end marker", 3, 0, 2, 1u << 16, 200000, 60000, true},
        {"plain, without", 3, 0, 2, 1u << 16, 200000, 60000, false},
        {"largest properties", 8, 4, 4, 1u << 20, 70000, 70000, true},
        {"smallest properties", 0, 0, 0, 1u << 20, 70000, 70000, false},
        // The window holds 4 KiB: matches reach its whole length back and
        // wrap around its end, many times over.
        {"larger than the dictionary", 3, 0, 2, 4096, 300000, 4096, true},
        {"dictionary below the 4 KiB minimum", 3, 1, 1, 100, 20000, 4096, false},
    };
    for (const Case& c : cases) {
        Writer w(c.lc, c.lp, c.pb, c.dictionary);
        WriteMixed(w, c.size, c.size + c.lc, c.farthest);
        if (c.endMarker) w.EndMarker();
        const std::vector<std::uint8_t> data = w.Finish();
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{16384}}) {
            Options options;
            options.pieceSize = piece;
            const Outcome o = Decode(data, {w.output().size(), c.endMarker}, options);
            EXPECT_EQ(LzmaResult::OK, o.result) << c.what << ", pieces of " << piece << ": " << lzma_memory::Name(o.result);
            EXPECT_TRUE(o.output == w.output()) << c.what << ", pieces of " << piece;
            for (std::uint32_t n : o.writes) EXPECT_LE(n, 65536u) << c.what;
        }
    }
}

TEST(Lzma, EmptyAndOneByteEntriesWithAndWithoutEndMarker) {
    for (bool marker : {false, true}) {
        Writer empty;
        if (marker) empty.EndMarker();
        const Outcome none = Decode(empty.Finish(), {0, marker});
        EXPECT_EQ(LzmaResult::OK, none.result) << "empty, marker " << marker << ": " << lzma_memory::Name(none.result);
        EXPECT_EQ(0u, none.size);

        Writer one;
        one.Literal('z');
        if (marker) one.EndMarker();
        const Outcome o = Decode(one.Finish(), {1, marker});
        EXPECT_EQ(LzmaResult::OK, o.result) << "one byte, marker " << marker << ": " << lzma_memory::Name(o.result);
        EXPECT_EQ(std::vector<std::uint8_t>{'z'}, o.output);
    }
    // An end marker where flag bit 1 does not announce one is taken too.
    Writer w;
    w.Literal('a');
    w.EndMarker();
    EXPECT_EQ(LzmaResult::OK, Decode(w.Finish(), {1, false}).result);
}

// Builds a stream with the writer, then lets the case spoil it.
struct DamagedCase {
    const char* what;
    std::vector<std::uint8_t> data;
    LzmaEntry entry;
};

std::vector<std::uint8_t> Literals(const char* text, bool marker, std::uint32_t dictionary = 1u << 16) {
    Writer w(3, 0, 2, dictionary);
    for (const char* p = text; *p != 0; ++p) w.Literal(static_cast<std::uint8_t>(*p));
    if (marker) w.EndMarker();
    return w.Finish();
}

std::vector<DamagedCase> DamagedCases() {
    std::vector<DamagedCase> cases;
    auto add = [&](const char* what, std::vector<std::uint8_t> data, LzmaEntry entry) {
        cases.push_back({what, std::move(data), entry});
    };
    {
        auto d = Literals("hello", true);
        d[LZMA_ZIP_HEADER_SIZE] = 225;  // (4 * 5 + 4) * 9 + 8 is the largest: lc 8, lp 4, pb 4
        add("properties byte 225", d, {5, true});
        d[LZMA_ZIP_HEADER_SIZE] = 255;
        add("properties byte 255", d, {5, true});
    }
    {
        auto d = Literals("hello", true);
        d[2] = 6;
        add("properties size 6", d, {5, true});
    }
    add("header cut short", std::vector<std::uint8_t>{9, 20, 5, 0, 93, 0, 0}, {0, false});
    {
        auto d = Literals("hello", true);
        d[LZMA_HEADER_SIZE] = 1;
        add("range coder's first byte not 0", d, {5, true});
    }
    {
        Writer w;
        w.Literal('a');
        w.Match(2, 3);
        w.EndMarker();
        add("distance before the first byte", w.Finish(), {4, true});
    }
    {
        Writer w;
        w.Rep(0, 2);
        add("a repeat at the first byte", w.Finish(), {2, false});
        Writer s;
        s.ShortRep();
        add("a short repeat at the first byte", s.Finish(), {1, false});
    }
    {
        Writer w(3, 0, 2, 4096);
        for (int i = 0; i < 5000; ++i) w.Literal(static_cast<std::uint8_t>(i * 31));
        w.Match(4097, 10);
        add("distance beyond the dictionary", w.Finish(), {5010, false});
    }
    add("output past the declared size", Literals("hello world", false), {5, false});
    add("output past the declared size, marker expected", Literals("hello world", true), {5, true});
    {
        Writer w;
        w.Literal('a');
        w.Literal('b');
        w.Match(2, 10);
        w.EndMarker();
        add("a match past the declared size", w.Finish(), {6, true});
    }
    add("end marker before the declared size", Literals("abc", true), {5, true});
    add("end marker before the declared size, none announced", Literals("abc", true), {5, false});
    add("no end marker where flag bit 1 announces one", Literals("hello", false), {5, true});
    {
        auto d = Literals("hello, truncated", true);
        d.resize(d.size() - 3);
        add("data that ends before the stream", d, {16, true});
        auto e = Literals("hello, truncated", false);
        e.pop_back();
        add("data that ends before the stream, no marker", e, {16, false});
    }
    {
        auto d = Literals("hello", false);
        d.back() ^= 0x40;
        add("range coder not finished at the size", d, {5, false});
    }
    return cases;
}

TEST(Lzma, DamagedStreamsAreBadData) {
    for (const DamagedCase& c : DamagedCases()) {
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
            Options options;
            options.pieceSize = piece;
            const Outcome o = Decode(c.data, c.entry, options);
            EXPECT_EQ(LzmaResult::BAD_DATA, o.result) << c.what << ", pieces of " << piece << ": " << lzma_memory::Name(o.result);
            EXPECT_LE(o.size, c.entry.declaredSize) << c.what;
        }
    }
}

TEST(Lzma, DictionaryThatCannotBeHadIsNoMemoryBeforeAnyOutput) {
    // 4 GiB - 1, rounded up as xz-utils does, is beyond a 32-bit window.
    auto data = Literals("a", true);
    for (int i = 0; i < 4; ++i) data[LZMA_ZIP_HEADER_SIZE + 1 + i] = 0xFF;
    const Outcome o = Decode(data, {std::uint64_t{1} << 40, true});
    EXPECT_EQ(LzmaResult::NO_MEMORY, o.result) << lzma_memory::Name(o.result);
    EXPECT_TRUE(o.writes.empty());
    // The same dictionary for a small entry takes only what the entry needs.
    EXPECT_EQ(LzmaResult::OK, Decode(data, {1, true}).result);
}

TEST(Lzma, StopsOfTheSinkAndTheSource) {
    Writer w;
    WriteMixed(w, 300000, 7, 60000);
    w.EndMarker();
    const std::vector<std::uint8_t> data = w.Finish();
    Options stopSink;
    stopSink.stopAtWrite = 1;
    const Outcome o = Decode(data, {w.output().size(), true}, stopSink);
    EXPECT_EQ(LzmaResult::STOPPED, o.result) << lzma_memory::Name(o.result);
    EXPECT_EQ(2u, o.writes.size());

    Options stopSource;
    stopSource.stopInput = true;
    const std::vector<std::uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2));
    EXPECT_EQ(LzmaResult::STOPPED, Decode(cut, {w.output().size(), true}, stopSource).result);
}

// Through the engine: an archive entry of method 14 is extracted with its
// CRC checked, and a damaged one leaves RC_BAD_DATA.
class LzmaEntryTest : public extract_test::ExtractTest {};

TEST_F(LzmaEntryTest, EntryIsExtractedAndDamageIsBadData) {
    Writer w;
    WriteMixed(w, 150000, 3, 60000);
    w.EndMarker();
    const std::vector<std::uint8_t> data = w.Finish();
    extract_test::TestEntry entry;
    entry.name = "packed.bin";
    entry.data.assign(data.begin(), data.end());
    entry.method = METHOD_LZMA;
    entry.localFlags = entry.centralFlags = FLAG_LZMA_END_MARKER;
    const std::string plain(w.output().begin(), w.output().end());
    entry.crc = ReferenceCrc32(plain);
    entry.uncompressedSize = static_cast<std::int64_t>(plain.size());
    EXPECT_EQ(RC_OK, Run(WriteArchive(extract_test::BuildZip({entry}))));
    EXPECT_EQ(plain, extract_test::ReadHostFile(out_ / "packed.bin"));

    entry.data[entry.data.size() / 2] ^= 0x10;
    fs::remove(out_ / "packed.bin");
    const ResultCode damaged = Run(WriteArchive(extract_test::BuildZip({entry})));
    EXPECT_TRUE(damaged == RC_BAD_DATA || damaged == RC_CRC_ERROR) << damaged;
    EXPECT_FALSE(fs::exists(out_ / "packed.bin"));
}

}  // namespace
