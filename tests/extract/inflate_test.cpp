// Inflate: deflate and deflate64 streams written bit by bit in the tests (a
// comment on every field), run through the entry reader into a file, and on
// memory buffers with the fast steps and with the careful steps alone, whole
// and in pieces: every way must give the same bytes and result. zlib
// cross-checks real streams where it links into the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "extract/inflate.h"
#include "extract/inflate_harness.h"
#include "extract/inflate_memory.h"
#include "support/zip_writer.h"

#ifdef ZELTO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using inflate_harness::RunInflate;
using inflate_harness::RunOptions;
using inflate_harness::RunOutcome;

// Writes the data elements of RFC 1951, 3.1.1: fields from their least
// significant bit, Huffman codes from their most significant bit.
class BitWriter {
public:
    void Bits(std::uint32_t value, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) Bit(i < 32 ? (value >> i) & 1 : 0);
    }
    void Code(std::uint32_t code, std::uint32_t length) {
        for (std::uint32_t i = length; i-- > 0;) Bit((code >> i) & 1);
    }
    void Align() {
        while (used_ != 0) Bit(0);
    }
    void Byte(std::uint8_t b) { Bits(b, 8); }
    std::vector<std::uint8_t> Finish() {
        Align();
        return bytes_;
    }

private:
    void Bit(std::uint32_t bit) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<std::uint8_t>(bit << used_);
        used_ = (used_ + 1) & 7;
    }
    std::vector<std::uint8_t> bytes_;
    std::uint32_t used_ = 0;
};

// A canonical Huffman code from its lengths (RFC 1951, 3.2.2).
struct HuffmanCode {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> codes;
};

HuffmanCode Canonical(const std::vector<std::uint8_t>& lengths) {
    HuffmanCode code{lengths, std::vector<std::uint32_t>(lengths.size(), 0)};
    std::uint32_t count[17] = {};
    for (std::uint8_t l : lengths) ++count[l];
    count[0] = 0;
    std::uint32_t next[17] = {};
    std::uint32_t value = 0;
    for (int bits = 1; bits <= 16; ++bits) {
        value = (value + count[bits - 1]) << 1;
        next[bits] = value;
    }
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0) code.codes[s] = next[lengths[s]]++;
    return code;
}

// The fixed codes of RFC 1951, 3.2.6.
HuffmanCode FixedLiterals() {
    std::vector<std::uint8_t> l(288);
    for (int s = 0; s < 288; ++s) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return Canonical(l);
}
HuffmanCode FixedDistances() { return Canonical(std::vector<std::uint8_t>(32, 5)); }

void Symbol(BitWriter& w, const HuffmanCode& code, std::uint32_t symbol) {
    ASSERT_NE(code.lengths[symbol], 0) << "symbol " << symbol << " has no code";
    w.Code(code.codes[symbol], code.lengths[symbol]);
}

// Length codes 257..285 (RFC 1951, 3.2.5), written out here independently of
// the decoder's tables.
struct Range {
    std::uint32_t base;
    std::uint32_t extra;
};
const Range LENGTHS[29] = {{3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},   {8, 0},
                           {9, 0},   {10, 0},  {11, 1},  {13, 1},  {15, 1},  {17, 1},
                           {19, 2},  {23, 2},  {27, 2},  {31, 2},  {35, 3},  {43, 3},
                           {51, 3},  {59, 3},  {67, 4},  {83, 4},  {99, 4},  {115, 4},
                           {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0}};
const Range DISTANCES[32] = {
    {1, 0},     {2, 0},     {3, 0},     {4, 0},     {5, 1},     {7, 1},     {9, 2},
    {13, 2},    {17, 3},    {25, 3},    {33, 4},    {49, 4},    {65, 5},    {97, 5},
    {129, 6},   {193, 6},   {257, 7},   {385, 7},   {513, 8},   {769, 8},   {1025, 9},
    {1537, 9},  {2049, 10}, {3073, 10}, {4097, 11}, {6145, 11}, {8193, 12}, {12289, 12},
    {16385, 13}, {24577, 13}, {32769, 14}, {49153, 14}};

// A length symbol and its extra bits. Deflate64's code 285 is 3 plus 16 bits.
void Length(BitWriter& w, const HuffmanCode& literals, std::uint32_t length, std::uint32_t method) {
    if (method == METHOD_DEFLATE64 && length > 257) {
        Symbol(w, literals, 285);
        w.Bits(length - 3, 16);
        return;
    }
    for (int i = 28; i >= 0; --i) {
        if (method == METHOD_DEFLATE64 && i == 28) continue;
        if (length >= LENGTHS[i].base) {
            Symbol(w, literals, 257 + i);
            w.Bits(length - LENGTHS[i].base, LENGTHS[i].extra);
            return;
        }
    }
}

void Distance(BitWriter& w, const HuffmanCode& distances, std::uint32_t distance) {
    for (int i = 31; i >= 0; --i) {
        if (distance >= DISTANCES[i].base) {
            Symbol(w, distances, i);
            w.Bits(distance - DISTANCES[i].base, DISTANCES[i].extra);
            return;
        }
    }
}

// Block headers (RFC 1951, 3.2.3).
void BlockHeader(BitWriter& w, bool last, std::uint32_t type) {
    w.Bits(last ? 1 : 0, 1);  // BFINAL
    w.Bits(type, 2);          // BTYPE
}

void StoredBlock(BitWriter& w, bool last, const std::vector<std::uint8_t>& data) {
    BlockHeader(w, last, 0);
    w.Align();
    const auto len = static_cast<std::uint32_t>(data.size());
    w.Bits(len, 16);            // LEN
    w.Bits(~len & 0xFFFF, 16);  // NLEN
    for (std::uint8_t b : data) w.Byte(b);
}

// A dynamic block header that sends the code lengths with a 4-bit code for
// the lengths 0..15 and no repeat symbols (RFC 1951, 3.2.7).
void DynamicHeader(BitWriter& w, bool last, const std::vector<std::uint8_t>& literalLengths,
                   const std::vector<std::uint8_t>& distanceLengths) {
    BlockHeader(w, last, 2);
    w.Bits(static_cast<std::uint32_t>(literalLengths.size() - 257), 5);  // HLIT
    w.Bits(static_cast<std::uint32_t>(distanceLengths.size() - 1), 5);   // HDIST
    w.Bits(19 - 4, 4);                                                   // HCLEN: all 19
    static const int ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<std::uint8_t> codeLengthLengths(19, 4);
    codeLengthLengths[16] = codeLengthLengths[17] = codeLengthLengths[18] = 0;
    for (int symbol : ORDER) w.Bits(codeLengthLengths[symbol], 3);  // 3 bits each, RFC order
    const HuffmanCode lengthCode = Canonical(codeLengthLengths);
    for (std::uint8_t l : literalLengths) Symbol(w, lengthCode, l);
    for (std::uint8_t l : distanceLengths) Symbol(w, lengthCode, l);
}

// Lengths with the given codes set, all others 0.
std::vector<std::uint8_t> LengthsOf(std::size_t size,
                                    std::initializer_list<std::pair<int, int>> codes) {
    std::vector<std::uint8_t> l(size, 0);
    for (const auto& c : codes) l[c.first] = static_cast<std::uint8_t>(c.second);
    return l;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

// The LZ77 expansion of a copy, byte by byte (RFC 1951, 3.2.3, last paragraph).
void CopyBack(std::vector<std::uint8_t>& out, std::uint32_t distance, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
}

const std::uint32_t BOTH_METHODS[] = {METHOD_DEFLATE, METHOD_DEFLATE64};

// The ways the codec is run on memory: fast steps whole and in pieces that
// put every symbol at a buffer's end somewhere (1 byte, a few, less than and
// about a fast step's margin, the entry reader's buffer), and careful steps.
// The fast ways run with every instruction set the CPU has (BMI2 where
// there is one) and with none (the portable loop).
struct Way {
    const char* what;
    bool fast;
    std::size_t piece;
    std::uint32_t cpu;
};
const Way WAYS[] = {{"fast, whole", true, 0, CPU_ALL_FEATURES},
                    {"fast portable, whole", true, 0, 0},
                    {"fast, 1-byte pieces", true, 1, CPU_ALL_FEATURES},
                    {"fast, 7-byte pieces", true, 7, CPU_ALL_FEATURES},
                    {"fast portable, 7-byte pieces", true, 7, 0},
                    {"fast, 33-byte pieces", true, 33, CPU_ALL_FEATURES},
                    {"fast portable, 61-byte pieces", true, 61, 0},
                    {"fast, 61-byte pieces", true, 61, CPU_ALL_FEATURES},
                    {"fast, 16384-byte pieces", true, 16384, CPU_ALL_FEATURES},
                    {"fast portable, 16384-byte pieces", true, 16384, 0},
                    {"careful, whole", false, 0, CPU_ALL_FEATURES},
                    {"careful, 5-byte pieces", false, 5, CPU_ALL_FEATURES}};

// Runs stream every way; all must agree with the first in result, bytes and
// the sizes handed on. Gives the first way's outcome.
inflate_memory::Outcome RunEveryWay(const std::vector<std::uint8_t>& stream, std::uint32_t method) {
    inflate_memory::Decoder decoder;
    inflate_memory::Outcome reference;
    for (const Way& way : WAYS) {
        inflate_memory::Options options;
        options.fastPaths = way.fast;
        options.pieceSize = way.piece;
        options.cpuFeatures = way.cpu;
        inflate_memory::Outcome run = decoder.Run(stream, method, options);
        if (&way == WAYS) {
            reference = run;
            continue;
        }
        SCOPED_TRACE(way.what);
        EXPECT_EQ(run.result, reference.result);
        EXPECT_TRUE(run.output == reference.output);
        EXPECT_EQ(run.writes, reference.writes);
    }
    return reference;
}

InflateResult ResultEveryWay(const std::vector<std::uint8_t>& stream, std::uint32_t method) {
    return RunEveryWay(stream, method).result;
}

void ExpectDecodes(const RunOutcome& run, const std::vector<std::uint8_t>& expected) {
    ASSERT_EQ(run.result, RC_OK);
    ASSERT_EQ(run.output.size(), expected.size());
    EXPECT_TRUE(run.output == AsText(expected));
    EXPECT_EQ(run.crc, ReferenceCrc32(expected.data(), expected.size()));
    EXPECT_EQ(run.bytesProduced, expected.size());
}

// Through the entry reader and every memory way.
void ExpectDecodes(const std::vector<std::uint8_t>& stream, std::uint32_t method,
                   const std::vector<std::uint8_t>& expected) {
    ExpectDecodes(RunInflate(stream, method), expected);
    const inflate_memory::Outcome run = RunEveryWay(stream, method);
    EXPECT_EQ(run.result, InflateResult::OK);
    EXPECT_TRUE(run.output == expected);
}

void ExpectBadData(const std::vector<std::uint8_t>& stream, std::uint32_t method) {
    EXPECT_EQ(RunInflate(stream, method).result, RC_BAD_DATA);
    EXPECT_EQ(ResultEveryWay(stream, method), InflateResult::BAD_DATA);
}

// --- block kinds ----------------------------------------------------------

TEST(Inflate, StoredFixedAndDynamicBlocksFollowEachOther) {
    const HuffmanCode lit = FixedLiterals();
    const HuffmanCode dist = FixedDistances();
    // Dynamic block: 'b' (2 bits), 'c' (2), end of block (2), length 3..10
    // codes 257 (3) and 258 (3); one distance code of 1 bit.
    std::vector<std::uint8_t> litLengths = LengthsOf(259, {{'b', 2}, {'c', 2}, {256, 2}, {257, 3}, {258, 3}});
    std::vector<std::uint8_t> distLengths = LengthsOf(2, {{0, 1}, {1, 1}});
    const HuffmanCode dynLit = Canonical(litLengths);
    const HuffmanCode dynDist = Canonical(distLengths);
    for (std::uint32_t method : BOTH_METHODS) {
        BitWriter w;
        StoredBlock(w, false, {'a', 'b', 'c'});  // "abc"
        StoredBlock(w, false, {});               // an empty stored block is valid
        BlockHeader(w, false, 1);                // fixed: "xy", then copy 4 from 2 back
        Symbol(w, lit, 'x');
        Symbol(w, lit, 'y');
        Length(w, lit, 4, method);
        Distance(w, dist, 2);
        Symbol(w, lit, 256);
        DynamicHeader(w, true, litLengths, distLengths);
        Symbol(w, dynLit, 'b');
        Symbol(w, dynLit, 'c');
        Length(w, dynLit, 3, method);  // "bcb" from 2 back
        Distance(w, dynDist, 2);
        Symbol(w, dynLit, 256);
        const std::string expected = "abcxyxyxybcbcb";
        ExpectDecodes(w.Finish(), method, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    }
}

TEST(Inflate, EmptyStoredBlockThenEmptyFinalFixedBlockWritesNothing) {
    BitWriter w;
    StoredBlock(w, false, {});
    BlockHeader(w, true, 1);
    Symbol(w, FixedLiterals(), 256);
    RunOutcome run = RunInflate(w.Finish(), METHOD_DEFLATE);
    ExpectDecodes(run, {});
    EXPECT_EQ(run.progressChunks, std::vector<std::uint32_t>{0});  // the final flush of 0 bytes
}

TEST(Inflate, OverlappingCopiesRepeatRecentBytes) {
    const HuffmanCode lit = FixedLiterals();
    const HuffmanCode dist = FixedDistances();
    struct Case {
        std::uint32_t distance;
        std::uint32_t length;
    };
    // Distance 1 repeats one byte; the others overlap by less than a word,
    // by more than a word, and not at all.
    const Case cases[] = {{1, 258}, {2, 7}, {3, 100}, {7, 30}, {9, 200}, {16, 16}};
    for (const Case& c : cases) {
        BitWriter w;
        BlockHeader(w, true, 1);
        std::vector<std::uint8_t> expected;
        for (std::uint32_t i = 0; i < 16; ++i) {
            Symbol(w, lit, 'a' + i);
            expected.push_back(static_cast<std::uint8_t>('a' + i));
        }
        Length(w, lit, c.length, METHOD_DEFLATE);
        Distance(w, dist, c.distance);
        CopyBack(expected, c.distance, c.length);
        Symbol(w, lit, 256);
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        ExpectDecodes(w.Finish(), METHOD_DEFLATE, expected);
    }
}

// --- the methods' differences -----------------------------------------------

TEST(Inflate, LengthCode285IsMaximal258InDeflateAndUpTo65538InDeflate64) {
    const HuffmanCode lit = FixedLiterals();
    const HuffmanCode dist = FixedDistances();
    {
        BitWriter w;
        BlockHeader(w, true, 1);
        Symbol(w, lit, 'z');
        Symbol(w, lit, 285);  // deflate: length 258, no extra bits
        Symbol(w, dist, 0);   // distance 1
        Symbol(w, lit, 256);
        ExpectDecodes(w.Finish(), METHOD_DEFLATE, std::vector<std::uint8_t>(259, 'z'));
    }
    for (std::uint32_t length : {3u, 258u, 65538u}) {
        // deflate64: base 3 plus 16 extra bits; 65538 bytes run across the
        // window's end and are flushed on the way.
        BitWriter w;
        BlockHeader(w, true, 1);
        Symbol(w, lit, 'q');
        Symbol(w, lit, 'r');
        Symbol(w, lit, 285);
        w.Bits(length - 3, 16);
        Symbol(w, dist, 1);  // distance 2
        Symbol(w, lit, 256);
        std::vector<std::uint8_t> expected = {'q', 'r'};
        CopyBack(expected, 2, length);
        SCOPED_TRACE("length " + std::to_string(length));
        const std::vector<std::uint8_t> stream = w.Finish();
        ExpectDecodes(stream, METHOD_DEFLATE64, expected);
        RunOutcome run = RunInflate(stream, METHOD_DEFLATE64);
        if (length == 65538) {
            EXPECT_EQ(run.progressChunks, (std::vector<std::uint32_t>{65536, 4}));
        }
    }
}

TEST(Inflate, DistanceCodes30And31ReachTheWholeWindowInDeflate64AndAreRefusedInDeflate) {
    const HuffmanCode lit = FixedLiterals();
    const HuffmanCode dist = FixedDistances();
    const std::vector<std::uint8_t> history = RandomBytes(65536 + 1000, 7);
    for (std::uint32_t method : BOTH_METHODS) {
        BitWriter w;
        std::vector<std::uint8_t> expected;
        for (std::size_t at = 0; at < history.size(); at += 40000) {
            const std::size_t n = std::min<std::size_t>(40000, history.size() - at);
            StoredBlock(w, false, std::vector<std::uint8_t>(history.begin() + at, history.begin() + at + n));
        }
        expected = history;
        BlockHeader(w, true, 1);
        // Code 30 (32769 + 14 bits), code 31 (49153 + 14 bits) at both ends
        // of its range: 49153 and 65536, the whole window.
        for (std::uint32_t distance : {32769u, 40000u, 49152u, 49153u, 60001u, 65536u}) {
            Length(w, lit, 10, method);
            Distance(w, dist, distance);
            CopyBack(expected, distance, 10);
        }
        Symbol(w, lit, 256);
        SCOPED_TRACE("method " + std::to_string(method));
        if (method == METHOD_DEFLATE64) {
            ExpectDecodes(w.Finish(), method, expected);
        } else {
            ExpectBadData(w.Finish(), method);  // the codes exist only in deflate64
        }
    }
}

// A code of a single one-bit code is accepted; its second, invented code
// decodes as symbol 0 in deflate and is invalid in deflate64.
TEST(Inflate, SingleOneBitCodesAreAcceptedAndTheirUnusedCodeDiffersByMethod) {
    // Literal/length code: only the end of block, 1 bit ("0"); no distances.
    const std::vector<std::uint8_t> litLengths = LengthsOf(257, {{256, 1}});
    const std::vector<std::uint8_t> distLengths = LengthsOf(1, {});
    for (std::uint32_t method : BOTH_METHODS) {
        BitWriter w;
        DynamicHeader(w, true, litLengths, distLengths);
        w.Code(1, 1);  // the invented code
        w.Code(0, 1);  // end of block
        if (method == METHOD_DEFLATE) {
            ExpectDecodes(w.Finish(), method, {0});
        } else {
            ExpectBadData(w.Finish(), method);
        }
    }
    // A distance code of one one-bit code: copies work through it.
    const std::vector<std::uint8_t> lit2 = LengthsOf(258, {{'a', 2}, {256, 2}, {257, 1}});
    const HuffmanCode code2 = Canonical(lit2);
    for (std::uint32_t method : BOTH_METHODS) {
        BitWriter w;
        DynamicHeader(w, true, lit2, LengthsOf(1, {{0, 1}}));
        Symbol(w, code2, 'a');
        Symbol(w, code2, 257);  // length 3
        w.Code(0, 1);           // distance code 0: distance 1
        Symbol(w, code2, 256);
        ExpectDecodes(w.Finish(), method, {'a', 'a', 'a', 'a'});
    }
}

// --- damaged streams ----------------------------------------------------------

std::vector<std::uint8_t> DynamicBlockWith(const std::vector<std::uint8_t>& litLengths,
                                           const std::vector<std::uint8_t>& distLengths) {
    BitWriter w;
    DynamicHeader(w, true, litLengths, distLengths);
    const HuffmanCode lit = Canonical(litLengths);
    if (litLengths[256] != 0) Symbol(w, lit, 256);
    return w.Finish();
}

TEST(Inflate, BadHeadersAndCodesEndWithBadData) {
    const std::vector<std::uint8_t> goodLit = LengthsOf(257, {{'a', 1}, {256, 1}});
    const std::vector<std::uint8_t> goodDist = LengthsOf(1, {{0, 1}});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
    };
    std::vector<Case> cases;
    {
        BitWriter w;
        BlockHeader(w, true, 3);  // reserved block type
        cases.push_back({"block type 3", w.Finish()});
    }
    {
        BitWriter w;
        BlockHeader(w, true, 0);
        w.Align();
        w.Bits(5, 16);       // LEN
        w.Bits(0xFFFB, 16);  // NLEN, one bit off the complement of 5 (0xFFFA)
        for (int i = 0; i < 5; ++i) w.Byte('x');
        cases.push_back({"stored NLEN mismatch", w.Finish()});
    }
    for (std::uint32_t hlit : {30u, 31u}) {
        // 287 and 288 literal/length codes; the rest would be a valid block.
        std::vector<std::uint8_t> lit(257 + hlit, 0);
        for (int s = 0; s < 256; ++s) lit[s] = 8;
        lit[256] = 8;
        cases.push_back({hlit == 30 ? "HLIT 30" : "HLIT 31", DynamicBlockWith(lit, goodDist)});
    }
    cases.push_back({"over-subscribed literal code",
                     DynamicBlockWith(LengthsOf(257, {{'a', 1}, {'b', 1}, {256, 1}}), goodDist)});
    cases.push_back({"incomplete literal code",
                     DynamicBlockWith(LengthsOf(257, {{'a', 2}, {256, 1}}), goodDist)});
    cases.push_back({"over-subscribed distance code",
                     DynamicBlockWith(goodLit, LengthsOf(3, {{0, 1}, {1, 1}, {2, 1}}))});
    cases.push_back({"incomplete distance code other than one one-bit code",
                     DynamicBlockWith(goodLit, LengthsOf(2, {{0, 1}, {1, 2}}))});
    cases.push_back({"incomplete distance code of one two-bit code",
                     DynamicBlockWith(goodLit, LengthsOf(1, {{0, 2}}))});
    cases.push_back({"empty literal/length code", DynamicBlockWith(LengthsOf(257, {}), goodDist)});
    {
        BitWriter w;
        BlockHeader(w, true, 2);
        w.Bits(0, 5);   // HLIT: 257 codes
        w.Bits(0, 5);   // HDIST: 1 code
        w.Bits(15, 4);  // HCLEN: 19 code length code lengths, all 0
        w.Bits(0, 19 * 3);
        cases.push_back({"empty code length code", w.Finish()});
    }
    {
        BitWriter w;
        BlockHeader(w, true, 2);
        w.Bits(0, 5);   // HLIT: 257 codes
        w.Bits(0, 5);   // HDIST: 1 code
        w.Bits(15, 4);  // HCLEN: 19
        // Code length code: three symbols of 1 bit (0, 8 and 18).
        w.Bits(0, 3); w.Bits(0, 3); w.Bits(1, 3); w.Bits(1, 3); w.Bits(1, 3);
        w.Bits(0, 14 * 3);
        cases.push_back({"over-subscribed code length code", w.Finish()});
    }
    {
        // Code length code: 0, 8 and 18 of two bits, 16 of two bits; 18 with
        // 138 zeros twice is 276 > 258 lengths.
        BitWriter w;
        BlockHeader(w, true, 2);
        w.Bits(0, 5);   // HLIT: 257
        w.Bits(0, 5);   // HDIST: 1
        w.Bits(15, 4);  // HCLEN: 19
        std::vector<std::uint8_t> cl(19, 0);
        cl[0] = cl[8] = cl[16] = cl[18] = 2;
        static const int ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (int s : ORDER) w.Bits(cl[s], 3);
        const HuffmanCode clCode = Canonical(cl);
        Symbol(w, clCode, 18);
        w.Bits(127, 7);  // 138 zeros
        Symbol(w, clCode, 18);
        w.Bits(127, 7);  // 138 more: past the 258 lengths
        cases.push_back({"repeat beyond the code count", w.Finish()});
    }
    {
        // Only literals have codes: a length symbol has no distance to use.
        const std::vector<std::uint8_t> lit = LengthsOf(258, {{'a', 2}, {256, 2}, {257, 1}});
        BitWriter w;
        DynamicHeader(w, true, lit, LengthsOf(1, {}));
        const HuffmanCode code = Canonical(lit);
        Symbol(w, code, 'a');
        Symbol(w, code, 257);
        Symbol(w, code, 256);
        cases.push_back({"length without a distance code", w.Finish()});
    }
    {
        BitWriter w;
        BlockHeader(w, true, 1);
        Symbol(w, FixedLiterals(), 286);  // never valid
        cases.push_back({"literal/length symbol 286", w.Finish()});
    }
    for (const Case& c : cases) {
        for (std::uint32_t method : BOTH_METHODS) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
            ExpectBadData(c.stream, method);
        }
    }
}

TEST(Inflate, ValidEdgesOfTheDynamicHeader) {
    // HLIT 29: 286 codes, 226 of 8 bits and 60 of 9 (226/256 + 60/512 = 1),
    // and HDIST 31: 32 distance codes of 5 bits.
    std::vector<std::uint8_t> lit(286, 8);
    for (int s = 226; s < 286; ++s) lit[s] = 9;
    const std::vector<std::uint8_t> dist(32, 5);
    const HuffmanCode litCode = Canonical(lit);
    const HuffmanCode distCode = Canonical(dist);
    BitWriter w;
    DynamicHeader(w, true, lit, dist);
    Symbol(w, litCode, 'k');
    Length(w, litCode, 20, METHOD_DEFLATE);  // code 269: 19 plus 2 extra bits
    Distance(w, distCode, 1);
    Symbol(w, litCode, 256);
    ExpectDecodes(w.Finish(), METHOD_DEFLATE, std::vector<std::uint8_t>(21, 'k'));

    // A repeat symbol 16 at the very start repeats the length 0.
    BitWriter r;
    BlockHeader(r, true, 2);
    r.Bits(0, 5);   // HLIT: 257
    r.Bits(0, 5);   // HDIST: 1
    r.Bits(15, 4);  // HCLEN: 19
    std::vector<std::uint8_t> cl(19, 0);
    cl[0] = cl[1] = cl[16] = cl[18] = 2;  // code length symbols 0, 1, 16, 18: two bits each
    static const int ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int s : ORDER) r.Bits(cl[s], 3);
    const HuffmanCode clCode = Canonical(cl);
    Symbol(r, clCode, 16);
    r.Bits(3, 2);  // 6 times the previous length, 0 at the start: symbols 0..5
    Symbol(r, clCode, 1);  // symbol 6 ('\6'): 1 bit
    Symbol(r, clCode, 18);
    r.Bits(127, 7);  // 138 zeros: 7..144
    Symbol(r, clCode, 18);
    r.Bits(100, 7);  // 111 zeros: 145..255
    Symbol(r, clCode, 1);  // 256: 1 bit
    Symbol(r, clCode, 1);  // distance code 0: 1 bit
    r.Code(0, 1);          // literal 6
    r.Code(1, 1);          // end of block
    ExpectDecodes(r.Finish(), METHOD_DEFLATE, {6});
}

// --- the window -----------------------------------------------------------------

TEST(Inflate, ExactlyOneWindowIsFlushedOnceThenZeroBytes) {
    const HuffmanCode lit = FixedLiterals();
    const HuffmanCode dist = FixedDistances();
    BitWriter w;
    BlockHeader(w, true, 1);
    Symbol(w, lit, 'w');
    std::uint32_t made = 1;
    while (made < INFLATE_WINDOW_SIZE) {
        const std::uint32_t length = std::min<std::uint32_t>(258, INFLATE_WINDOW_SIZE - made);
        const std::uint32_t take = (INFLATE_WINDOW_SIZE - made - length != 0 &&
                                    INFLATE_WINDOW_SIZE - made - length < 3)
                                       ? length - 3
                                       : length;
        Length(w, lit, take, METHOD_DEFLATE);
        Distance(w, dist, 1);
        made += take;
    }
    Symbol(w, lit, 256);
    const std::vector<std::uint8_t> stream = w.Finish();
    ExpectDecodes(stream, METHOD_DEFLATE, std::vector<std::uint8_t>(INFLATE_WINDOW_SIZE, 'w'));
    RunOutcome run = RunInflate(stream, METHOD_DEFLATE);
    EXPECT_EQ(run.progressChunks, (std::vector<std::uint32_t>{INFLATE_WINDOW_SIZE, 0}));
}

// A distance may reach back to the entry's first byte and no further, in the
// careful steps (a short stream) and in the fast ones (enough input behind
// the match for them), also once the first window has been handed on.
TEST(Inflate, DistancesReachingBeforeTheEntrysFirstByteAreRefused) {
    const HuffmanCode lit = FixedLiterals();
    const HuffmanCode dist = FixedDistances();
    struct Case {
        const char* what;
        std::uint32_t before;  // bytes made before the match
        std::uint32_t distance;
        bool valid;
    };
    const Case cases[] = {
        {"first symbol a match", 0, 1, false},
        {"back to the first byte", 40, 40, true},
        {"one byte before it", 40, 41, false},
        {"after a whole window", INFLATE_WINDOW_SIZE + 100, 32768, true},
    };
    for (std::uint32_t method : BOTH_METHODS) {
        for (const Case& c : cases) {
            for (std::uint32_t trailing : {0u, 200u}) {
                BitWriter w;
                BlockHeader(w, true, 1);
                std::vector<std::uint8_t> expected;
                std::uint32_t made = 0;
                while (made < c.before) {
                    const std::uint32_t run = std::min<std::uint32_t>(258, c.before - made);
                    if (made == 0 || run < 3) {
                        const auto b = static_cast<std::uint8_t>('a' + made % 26);
                        Symbol(w, lit, b);
                        expected.push_back(b);
                        ++made;
                        continue;
                    }
                    Length(w, lit, run, method);
                    Distance(w, dist, 1);
                    CopyBack(expected, 1, run);
                    made += run;
                }
                Length(w, lit, 5, method);
                Distance(w, dist, c.distance);
                if (c.valid) CopyBack(expected, c.distance, 5);
                for (std::uint32_t i = 0; i < trailing; ++i) {
                    Symbol(w, lit, 'z');
                    expected.push_back('z');
                }
                Symbol(w, lit, 256);
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(trailing) +
                             " literals behind, method " + std::to_string(method));
                if (c.valid) {
                    ExpectDecodes(w.Finish(), method, expected);
                } else {
                    ExpectBadData(w.Finish(), method);
                }
            }
        }
    }
}

// --- outcomes from outside the decoder ---------------------------------------

std::vector<std::uint8_t> LongRun(std::uint32_t total) {
    const HuffmanCode lit = FixedLiterals();
    BitWriter w;
    BlockHeader(w, true, 1);
    Symbol(w, lit, 'r');
    for (std::uint32_t made = 1; made + 258 <= total; made += 258) {
        Symbol(w, lit, 285);  // 258
        Symbol(w, FixedDistances(), 0);
    }
    Symbol(w, lit, 256);
    return w.Finish();
}

TEST(Inflate, CancelInProgressStopsAtTheNextSymbolAndFlushesWhatIsHeld) {
    const std::vector<std::uint8_t> stream = LongRun(4 * INFLATE_WINDOW_SIZE);
    RunOptions options;
    options.cancelAtProgressCall = 0;
    options.uncompressedSize = 4 * INFLATE_WINDOW_SIZE;
    RunOutcome run = RunInflate(stream, METHOD_DEFLATE, options);
    EXPECT_EQ(run.result, RC_ABORTED);
    EXPECT_EQ(run.progressChunks.size(), 1u);  // no report after the cancel
    // The first window, plus the rest of the copy that filled it: one symbol.
    EXPECT_GE(run.output.size(), INFLATE_WINDOW_SIZE);
    EXPECT_LT(run.output.size(), INFLATE_WINDOW_SIZE + 258u);
    EXPECT_EQ(run.output, std::string(run.output.size(), 'r'));
}

// The codec's own stops, fast and careful alike: a sink that stops decoding
// gets the rest of the symbol under way and nothing after it; a source that
// stops (a volume that cannot be opened) ends decoding at the next symbol.
// Either way what the window holds is handed on once more.
TEST(Inflate, StopsOfTheSinkOrTheSourceEndAtTheNextSymbol) {
    const std::vector<std::uint8_t> stream = LongRun(4 * INFLATE_WINDOW_SIZE);
    std::vector<std::uint8_t> sourceStopOutput[2];
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "careful");
        inflate_memory::Decoder decoder;
        inflate_memory::Options options;
        options.fastPaths = fast;
        options.stopAtWrite = 0;
        const inflate_memory::Outcome sinkStop = decoder.Run(stream, METHOD_DEFLATE, options);
        EXPECT_EQ(sinkStop.result, InflateResult::STOPPED);
        ASSERT_EQ(sinkStop.writes.size(), 2u);
        EXPECT_EQ(sinkStop.writes[0], INFLATE_WINDOW_SIZE);
        EXPECT_LT(sinkStop.writes[1], 258u);  // the copy that filled the window, finished

        options.stopAtWrite = -1;
        options.stopInput = true;
        const std::size_t cut = stream.size() / 2;
        const inflate_memory::Outcome sourceStop = decoder.Run(stream.data(), cut, METHOD_DEFLATE, options);
        EXPECT_EQ(sourceStop.result, InflateResult::STOPPED);
        // Every window decoded from the data given, then the rest held (the
        // symbol cut off by the stop is finished from one bits).
        ASSERT_GE(sourceStop.size, 2 * INFLATE_WINDOW_SIZE - 258u);
        EXPECT_TRUE(std::all_of(sourceStop.output.begin(), sourceStop.output.end() - 258,
                                [](std::uint8_t b) { return b == 'r'; }));
        sourceStopOutput[fast ? 0 : 1] = sourceStop.output;
    }
    EXPECT_TRUE(sourceStopOutput[0] == sourceStopOutput[1]);
}

TEST(Inflate, WriteFailureRecordsDiskFullAndReportsNothing) {
    RunOptions options;
    options.failWrites = true;
    RunOutcome run = RunInflate(LongRun(2 * INFLATE_WINDOW_SIZE), METHOD_DEFLATE, options);
    EXPECT_EQ(run.result, RC_DISK_FULL);
    EXPECT_TRUE(run.progressChunks.empty());
    // Decoding stopped after the copy that filled the first window, and the
    // CRC covers every byte flushed although the writes failed.
    const std::size_t copies = (INFLATE_WINDOW_SIZE - 1 + 257) / 258;
    const std::vector<std::uint8_t> flushed(1 + copies * 258, 'r');
    EXPECT_EQ(run.crc, ReferenceCrc32(flushed.data(), flushed.size()));
}

TEST(Inflate, StreamsThatRunPastTheirDataEndWithBadData) {
    const HuffmanCode lit = FixedLiterals();
    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases;
    {
        BitWriter w;
        BlockHeader(w, false, 1);  // literals and no end of block: then only ones
        for (int i = 0; i < 100; ++i) Symbol(w, lit, 'a');
        cases.push_back({"fixed block cut short", w.Finish()});
    }
    {
        BitWriter w;
        BlockHeader(w, false, 1);  // a complete, not final block, and nothing after it
        Symbol(w, lit, 'a');
        Symbol(w, lit, 256);
        cases.push_back({"no final block", w.Finish()});
    }
    {
        BitWriter w;
        StoredBlock(w, true, std::vector<std::uint8_t>(40000, 's'));
        std::vector<std::uint8_t> s = w.Finish();
        s.resize(20000);  // a stored block longer than the data: the rest is ones
        cases.push_back({"stored block cut short", s});
    }
    cases.push_back({"no data at all", {}});
    for (const auto& c : cases) {
        for (std::uint32_t method : BOTH_METHODS) {
            SCOPED_TRACE(std::string(c.first) + ", method " + std::to_string(method));
            ExpectBadData(c.second, method);
        }
    }
    // A stream whose end-of-block code ends on the last bit of its data needs
    // nothing beyond it; one byte less, and the code is damaged. The
    // compressed size, not the file, bounds the data.
    BitWriter w;
    BlockHeader(w, true, 1);
    for (int i = 0; i < 6; ++i) Symbol(w, lit, 200);  // 3 + 6 * 9 bits
    Symbol(w, lit, 256);                              // 7 bits: 64 in all
    const std::vector<std::uint8_t> exact = w.Finish();
    ASSERT_EQ(exact.size(), 8u);
    ExpectDecodes(exact, METHOD_DEFLATE, std::vector<std::uint8_t>(6, 200));
    RunOptions shortSize;
    shortSize.compressedSize = 7;
    EXPECT_EQ(RunInflate(exact, METHOD_DEFLATE, shortSize).result, RC_BAD_DATA);
}

TEST(Inflate, TestRunChecksWithoutWriting) {
    RunOptions options;
    options.testOnly = true;
    RunOutcome run = RunInflate(LongRun(3 * INFLATE_WINDOW_SIZE), METHOD_DEFLATE, options);
    EXPECT_EQ(run.result, RC_OK);
    EXPECT_TRUE(run.output.empty());
    const std::uint64_t produced = 1 + (3 * INFLATE_WINDOW_SIZE - 1) / 258 * 258;
    EXPECT_EQ(run.bytesProduced, produced);
    EXPECT_EQ(run.progressChunks.size(), produced / INFLATE_WINDOW_SIZE + 1);  // full windows, the rest
}

#ifdef ZELTO_HAVE_ZLIB

std::vector<std::uint8_t> ZlibDeflate(const std::vector<std::uint8_t>& data, int level,
                                      int strategy) {
    z_stream z = {};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<std::uint8_t> TextLike(std::size_t n, std::uint32_t seed) {
    static const char* const WORDS[] = {"the ", "archive ", "stub ", "entry ", "window ",
                                        "deflate ", "of ", "and ", "\n", "volume ", "Zelto "};
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out;
    while (out.size() < n) {
        const char* word = WORDS[random() % (sizeof WORDS / sizeof *WORDS)];
        out.insert(out.end(), word, word + std::strlen(word));
    }
    out.resize(n);
    return out;
}

TEST(InflateZlib, DecodesWhatZlibMakesAtEveryLevelAndStrategy) {
    struct Data {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Data data[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"text across input buffers", TextLike(16384 * 3 + 77, 1)},
        {"text of one window", TextLike(INFLATE_WINDOW_SIZE, 2)},
        {"text of several windows", TextLike(300000, 3)},
        {"random", RandomBytes(70000, 4)},
    };
    const struct {
        int level;
        int strategy;
    } settings[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
                    {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},            {6, Z_HUFFMAN_ONLY},
                    {6, Z_RLE}};
    for (const Data& d : data) {
        for (const auto& s : settings) {
            SCOPED_TRACE(std::string(d.what) + ", level " + std::to_string(s.level) + ", strategy " +
                         std::to_string(s.strategy));
            const std::vector<std::uint8_t> stream = ZlibDeflate(d.bytes, s.level, s.strategy);
            ExpectDecodes(stream, METHOD_DEFLATE, d.bytes);
            RunOutcome run = RunInflate(stream, METHOD_DEFLATE);
            EXPECT_EQ(run.crc, crc32(0, d.bytes.data(), static_cast<uInt>(d.bytes.size())));
        }
    }
}

// The decoder takes whole words from the input buffer while enough of the
// entry's data is there, and bytes one by one near its end: whatever the
// symbols at that edge, it takes nothing beyond the data, and the archive
// bytes after it stay unread. Many short streams of mixed data put every
// kind of symbol at the edge.
TEST(InflateZlib, TakesNothingBeyondTheEntrysData) {
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> data = TextLike(200 + random() % 3000, i);
        for (std::uint8_t& b : data) {
            if (random() % 4 == 0) b = static_cast<std::uint8_t>(random());
        }
        const std::vector<std::uint8_t> stream = ZlibDeflate(data, 1 + i % 9, Z_DEFAULT_STRATEGY);
        std::vector<std::uint8_t> archive = stream;
        archive.resize(stream.size() + 64, 0x5A);  // the next record of the archive
        RunOptions options;
        options.compressedSize = static_cast<std::int64_t>(stream.size());
        SCOPED_TRACE("stream " + std::to_string(i));
        const RunOutcome run = RunInflate(archive, METHOD_DEFLATE, options);
        ExpectDecodes(run, data);
        EXPECT_LE(run.compressedLeft, stream.size());
        EXPECT_EQ(run.compressedUnread, 0u);
        if (::testing::Test::HasFailure()) break;
    }
}

#endif  // ZELTO_HAVE_ZLIB

}  // namespace
