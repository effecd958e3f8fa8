// Inflate: deflate (RFC 1951) and deflate64 for one entry, as a codec with no
// I/O of its own.
//
// One source for both methods: the block readers, the table builder and the
// decode loops are templates over an InflateMethod record (length bases and
// extra bits, how many distance codes are valid, how far back a distance
// reaches), so each method gets its own loop with its constants folded in.
//
// Why it is quick:
//  - A literal/length table entry holds everything one lookup can give: a
//    literal, or a length base together with its extra-bit count, so that a
//    length and its extra bits are taken in one shift; distances likewise.
//    The tables live in the state, sized by proven bounds, and the fixed
//    codes' tables are built once.
//  - The fast loop runs while the input buffer and the window have a margin
//    that no step can exceed: its refills are branch-free word loads (32 bits
//    on i686, 64 on x86-64), a 64-bit refill covers three literals or a whole
//    deflate pair, and literals need no test for a full window.
//  - Output goes to a flat buffer, the history in front of the window being
//    filled, so no match wraps: a match is one forward copy of 8-byte words.
//    When the window is full it goes to the sink and the last history's worth
//    of it moves to the front.
//  - Stored blocks are copied straight from the input buffer in large pieces.
//  - On x86-64 CPUs with BMI2 the same loop is compiled for it and chosen
//    once per entry through a pointer; the portable loop stays for every
//    other CPU. The 32-bit build (the stub) carries the portable loop only:
//    there the BMI2 copy gained about 2.5% for some 6 KiB of the stub.
// Near the ends of the input and the window, careful steps take over: bytes
// one at a time from the source, and copies byte by byte with a flush at the
// window's end. With fastPaths off only they run; the two must agree.
//
// Hostile data: a distance reaching before the entry's first byte is refused,
// and so are deflate's distance codes 30 and 31. Past the end of the entry's
// data the stream reads one bits; a valid stream reads at most one table
// lookup beyond its end, so more than INPUT_OVERRUN_LIMIT such bytes mean it
// is damaged.
#include "extract/inflate.h"

#include <cstring>

#include "cpu/cpu_features.h"
#include "extract/inflate_tables.h"

#if defined(__x86_64__)
#define ZELTO_INFLATE_BMI2 1
#endif

namespace {

// A decode table entry, packed into 32 bits:
//
//    31 30             16 15 14 13 12  11     8 7          0
//   +--+-----------------+--+--+--+--+---------+------------+
//   |L |      value      |X |S |E |0 |  code   |   total    |
//   +--+-----------------+--+--+--+--+---------+------------+
//
//   L      a literal (its byte in bits 16 to 23)
//   value  a length or distance base (distances use bits 16 to 31), a code
//          length symbol, or for a link the sub-table's start
//   X      exceptional: a link, the end of block, or an invalid code
//   S      a link to a sub-table; E the end of block
//   code   the bits of the code in this table (a link: the sub-table's
//          index bits)
//   total  code bits plus extra bits, taken together (a link: the bits of
//          the first level, dropped before the sub-table's lookup)
constexpr HuffmanEntry ENTRY_LITERAL = 0x80000000u;
constexpr HuffmanEntry ENTRY_EXCEPTIONAL = 0x8000u;
constexpr HuffmanEntry ENTRY_LINK = 0x4000u;
constexpr HuffmanEntry ENTRY_END_OF_BLOCK = 0x2000u;
constexpr HuffmanEntry ENTRY_INVALID = ENTRY_EXCEPTIONAL;

constexpr HuffmanEntry Entry(std::uint32_t value, std::uint32_t code, std::uint32_t total) {
    return value << 16 | code << 8 | total;
}

inline bool IsLiteral(HuffmanEntry e) { return static_cast<std::int32_t>(e) < 0; }
inline bool IsExceptional(HuffmanEntry e) { return (e & ENTRY_EXCEPTIONAL) != 0; }
inline bool IsLink(HuffmanEntry e) { return (e & ENTRY_LINK) != 0; }
inline bool IsEndOfBlock(HuffmanEntry e) { return (e & ENTRY_END_OF_BLOCK) != 0; }
inline std::uint32_t TotalBits(HuffmanEntry e) { return e & 0xFF; }
inline std::uint32_t CodeBits(HuffmanEntry e) { return (e >> 8) & 0xF; }
inline std::uint32_t Value(HuffmanEntry e) { return e >> 16; }
inline std::uint8_t LiteralByte(HuffmanEntry e) { return static_cast<std::uint8_t>(e >> 16); }

// What a method changes: its data, not its code.
struct InflateMethod {
    const std::uint16_t* lengthBases;
    const std::uint8_t* lengthExtraBits;
    std::uint32_t maxLengthExtraBits;
    std::uint32_t distanceCodes;         // valid distance codes, from 0
    std::uint32_t maxDistanceExtraBits;  // of those
    std::uint32_t maxDistance;           // the history a window must keep
    // An invented code (the second code of a single one-bit code) decodes as
    // symbol 0 in deflate; in deflate64 it is invalid (a code length code:
    // the one real symbol).
    bool inventedCodesInvalid;
};

constexpr InflateMethod DEFLATE_METHOD = {DEFLATE_LENGTH_BASES, DEFLATE_LENGTH_EXTRA_BITS, 5,
                                          DEFLATE_DISTANCE_CODES, 13, 32768, false};
constexpr InflateMethod DEFLATE64_METHOD = {DEFLATE64_LENGTH_BASES, DEFLATE64_LENGTH_EXTRA_BITS, 16,
                                            DISTANCE_SYMBOLS, 14, 65536, true};
static_assert(DEFLATE64_METHOD.maxDistance == INFLATE_HISTORY_SIZE, "the history holds the farthest distance");
static_assert(INFLATE_WINDOW_SIZE >= INFLATE_HISTORY_SIZE, "a full window refills the whole history");
static_assert(DISTANCE_BASES[DEFLATE_DISTANCE_CODES - 1] + (1u << DISTANCE_EXTRA_BITS[DEFLATE_DISTANCE_CODES - 1]) - 1 ==
                  DEFLATE_METHOD.maxDistance,
              "deflate's farthest distance");

// A valid stream reads past its end by at most one first-level lookup (two
// bytes); four leave room for that and still stop damaged data at once.
constexpr std::uint32_t INPUT_OVERRUN_LIMIT = 4;

// ---------------------------------------------------------------------------
// Table builder (canonical Huffman codes, RFC 1951, 3.2.2)

enum class TableKind { LITERAL_LENGTH, DISTANCE, CODE_LENGTH };

enum class TableBuild { OK, EMPTY, BAD };

HuffmanEntry SymbolEntry(const InflateMethod& m, TableKind kind, std::uint32_t symbol,
                         std::uint32_t code) {
    switch (kind) {
    case TableKind::CODE_LENGTH:
        return Entry(symbol, code, code);
    case TableKind::LITERAL_LENGTH: {
        if (symbol < LITERAL_SYMBOLS) return ENTRY_LITERAL | Entry(symbol, code, code);
        if (symbol == END_OF_BLOCK_SYMBOL) return ENTRY_EXCEPTIONAL | ENTRY_END_OF_BLOCK | Entry(0, code, code);
        const std::uint32_t i = symbol - LITERAL_LENGTH_SIMPLE_VALUES;
        if (m.lengthExtraBits[i] == INVALID_SYMBOL_EXTRA_BITS) return ENTRY_INVALID | Entry(0, code, code);
        return Entry(m.lengthBases[i], code, code + m.lengthExtraBits[i]);
    }
    case TableKind::DISTANCE:
        if (symbol >= m.distanceCodes) return ENTRY_INVALID | Entry(0, code, code);
        return Entry(DISTANCE_BASES[symbol], code, code + DISTANCE_EXTRA_BITS[symbol]);
    }
    return ENTRY_INVALID;
}

// Builds the decode table of the code given by lengths[0..n) (each 0 to 15)
// into table (capacity entries): a first level of tableBits index bits
// (shorter codes fill every slot they prefix, so that the decoder's masks
// are constants), and a sub-table for each first-level pattern that longer
// codes share, sized as small as the codes fill it (so the entry counts stay
// within the bounds of inflate.h).
// Gives EMPTY when every length is 0, BAD for an over-subscribed code or an
// incomplete one (a single one-bit code excepted, RFC 1951, 3.2.7).
template <const InflateMethod& M>
TableBuild BuildTable(TableKind kind, const std::uint8_t* lengths, std::uint32_t n,
                      HuffmanEntry* table, std::uint32_t capacity, std::uint32_t tableBits) {
    std::uint32_t count[MAX_CODE_LENGTH + 1] = {};
    for (std::uint32_t i = 0; i < n; ++i) ++count[lengths[i]];
    if (count[0] == n) return TableBuild::EMPTY;
    std::uint32_t longest = MAX_CODE_LENGTH;
    while (count[longest] == 0) --longest;

    // Codes of each length left unassigned (RFC 1951, 3.2.2: the codes of a
    // length take the next values of that length).
    std::int32_t unused = 1;
    for (std::uint32_t length = 1; length <= MAX_CODE_LENGTH; ++length) {
        unused = unused * 2 - static_cast<std::int32_t>(count[length]);
        if (unused < 0) return TableBuild::BAD;
    }
    const bool single = longest == 1 && count[1] == 1;
    if (unused != 0 && !single) return TableBuild::BAD;

    std::uint16_t sorted[LITERAL_LENGTH_SYMBOLS + 1];
    std::uint32_t offset[MAX_CODE_LENGTH + 2];
    offset[1] = 0;
    for (std::uint32_t length = 1; length <= MAX_CODE_LENGTH; ++length) {
        offset[length + 1] = offset[length] + count[length];
    }
    const std::uint32_t codes = offset[MAX_CODE_LENGTH + 1];
    for (std::uint32_t symbol = 0; symbol < n; ++symbol) {
        if (lengths[symbol] != 0) sorted[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    }

    const std::uint32_t bits = tableBits;
    const std::uint32_t rootSize = 1u << bits;
    std::uint32_t nextFree = rootSize;
    std::uint32_t subPrefix = rootSize;  // none yet
    std::uint32_t subStart = 0;
    std::uint32_t subBits = 0;
    std::uint32_t code = 0;  // the current code, bit-reversed (first stream bit in bit 0)
    std::uint32_t placed = 0;
    for (std::uint32_t length = 1; length <= longest; ++length) {
        // A single one-bit code is completed by an invented second code.
        std::uint32_t atLength = count[length] + (single ? 1 : 0);
        for (; atLength > 0; --atLength, ++placed) {
            HuffmanEntry entry;
            const std::uint32_t codeBits = length <= bits ? length : length - bits;
            if (placed < codes) {
                entry = SymbolEntry(M, kind, sorted[placed], codeBits);
            } else if (!M.inventedCodesInvalid) {
                entry = SymbolEntry(M, kind, 0, codeBits);
            } else if (kind == TableKind::CODE_LENGTH) {
                entry = SymbolEntry(M, kind, sorted[0], codeBits);
            } else {
                entry = ENTRY_INVALID | Entry(0, codeBits, codeBits);
            }
            if (length <= bits) {
                for (std::uint32_t slot = code; slot < rootSize; slot += 1u << length) table[slot] = entry;
            } else {
                const std::uint32_t prefix = code & (rootSize - 1);
                if (prefix != subPrefix) {
                    // The smallest sub-table that the codes from here fill:
                    // widen while patterns would be left over.
                    subBits = length - bits;
                    std::int32_t left = static_cast<std::int32_t>(1u << subBits);
                    std::uint32_t at = length;
                    std::uint32_t remaining = atLength;
                    for (;;) {
                        left -= static_cast<std::int32_t>(remaining);
                        if (left <= 0 || at >= longest) break;
                        ++at;
                        ++subBits;
                        left *= 2;
                        remaining = count[at];
                    }
                    if (nextFree + (1u << subBits) > capacity) return TableBuild::BAD;
                    table[prefix] = ENTRY_EXCEPTIONAL | ENTRY_LINK | Entry(nextFree, subBits, bits);
                    subStart = nextFree;
                    subPrefix = prefix;
                    nextFree += 1u << subBits;
                }
                HuffmanEntry* sub = table + subStart;
                for (std::uint32_t slot = code >> bits; slot < (1u << subBits); slot += 1u << codeBits) {
                    sub[slot] = entry;
                }
            }
            // The next canonical code, counted in bit-reversed order.
            std::uint32_t bit = 1u << (length - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;
        }
    }
    return TableBuild::OK;
}

// ---------------------------------------------------------------------------
// The decoder's working state for one entry

constexpr std::uint32_t BIT_BUFFER_BITS = sizeof(InflateBitBuffer) * 8;
// Bits a word refill leaves at least: whole bytes below the buffer's top.
constexpr std::uint32_t REFILLED_BITS = BIT_BUFFER_BITS - 8;

struct BlockTables {
    const HuffmanEntry* literals;   // LITERAL_TABLE_BITS first-level bits
    const HuffmanEntry* distances;  // DISTANCE_TABLE_BITS first-level bits
};
constexpr std::uint32_t LITERAL_MASK = (1u << LITERAL_TABLE_BITS) - 1;
constexpr std::uint32_t DISTANCE_MASK = (1u << DISTANCE_TABLE_BITS) - 1;

enum class Step { GO_ON, END_OF_BLOCK, BAD };

struct Decoder;
// A fast loop (DecodeFast below), for one instruction set.
using FastLoop = Step (*)(Decoder& d, const BlockTables& t);

struct Decoder {
    // Input: bits not yet consumed (bits above count are zero or the next
    // input bits, so a refill may OR bytes in again) and the source's bytes.
    InflateBitBuffer bits;
    std::uint32_t count;
    const std::uint8_t* next;
    const std::uint8_t* end;
    InflateSource* source;
    std::uint32_t pastEnd;  // one-bytes fed after the data ended
    bool inputEnded;
    // Output: history, then the window from windowStart to limit.
    std::uint8_t* windowStart;
    std::uint8_t* out;
    std::uint8_t* limit;
    std::uint8_t* first;  // the earliest byte of this entry still held
    std::uint32_t keep;   // history kept when a window is handed on
    InflateSink* sink;
    bool stopped;  // the sink or the source stopped decoding
    bool overrun;  // read too far past the end of the data
    bool fast;
    FastLoop fastLoop;  // chosen for the CPU once per entry
};

inline std::uint32_t LowBits(InflateBitBuffer bits, std::uint32_t n) {
    return static_cast<std::uint32_t>(bits) & ((1u << n) - 1);
}

inline void Drop(Decoder& d, std::uint32_t n) {
    d.bits >>= n;
    d.count -= n;
}

__attribute__((noinline)) void Refill(Decoder& d) {
    const InflateInputStatus status = PullInput(d.source, &d.next, &d.end);
    if (status != InflateInputStatus::MORE) {
        d.inputEnded = true;
        d.next = d.end;
        if (status == InflateInputStatus::STOPPED) d.stopped = true;
    }
}

// The careful refill: whole bytes until n (at most 16) bits are there; past
// the end of the data, one bits.
void Need(Decoder& d, std::uint32_t n) {
    while (d.count < n) {
        if (d.next == d.end && !d.inputEnded) Refill(d);
        InflateBitBuffer byte = 0xFF;
        if (d.next != d.end) {
            byte = *d.next++;
        } else if (++d.pastEnd > INPUT_OVERRUN_LIMIT) {
            d.overrun = true;
        }
        d.bits |= byte << d.count;
        d.count += 8;
    }
}

inline std::uint32_t Take(Decoder& d, std::uint32_t n) {
    Need(d, n);
    const std::uint32_t value = LowBits(d.bits, n);
    Drop(d, n);
    return value;
}

// Hands the full window on and moves the history in front of it.
__attribute__((noinline)) void FlushFullWindow(Decoder& d) {
    if (!d.sink->write(d.sink, d.windowStart, INFLATE_WINDOW_SIZE)) d.stopped = true;
    std::memcpy(d.windowStart - d.keep, d.limit - d.keep, d.keep);
    d.out = d.windowStart;
    d.first = d.windowStart - d.keep;
}

inline void PutByte(Decoder& d, std::uint8_t byte) {
    *d.out++ = byte;
    if (d.out == d.limit) FlushFullWindow(d);
}

// Copies length bytes from distance back, byte by byte (so that an overlap
// repeats the recent bytes, RFC 1951, 3.2.3), handing on each full window.
// Expects distance within the history.
__attribute__((noinline)) void CopyCarefully(Decoder& d, std::uint32_t distance, std::uint32_t length) {
    while (length-- > 0) PutByte(d, d.out[-static_cast<std::ptrdiff_t>(distance)]);
}

inline std::uint64_t Load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void Store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// The same bytes as CopyCarefully for a copy that ends before the window's
// last byte, in 8-byte words; it may write up to 40 bytes beyond the copy,
// which later output overwrites before the window is handed on.
//
// Words read only final bytes: with distance 8 or more a word ends before
// the copy's position; below 8, each step writes a word of which the first
// distance bytes are right, and moves on by distance.
inline void CopyFast(std::uint8_t* out, std::uint32_t distance, std::uint32_t length) {
    const std::uint8_t* from = out - distance;
    std::uint8_t* const end = out + length;
    if (distance >= 8) {
        // Most matches are short: their first words without a test.
        Store8(out, Load8(from));
        Store8(out + 8, Load8(from + 8));
        Store8(out + 16, Load8(from + 16));
        Store8(out + 24, Load8(from + 24));
        Store8(out + 32, Load8(from + 32));
        if (length <= 40) return;
        out += 40;
        from += 40;
        do {
            Store8(out, Load8(from));
            out += 8;
            from += 8;
        } while (out < end);
    } else if (distance == 1) {
        const std::uint64_t word = 0x0101010101010101ull * *from;
        Store8(out, word);
        Store8(out + 8, word);
        Store8(out + 16, word);
        Store8(out + 24, word);
        Store8(out + 32, word);
        if (length <= 40) return;
        out += 40;
        do {
            Store8(out, word);
            out += 8;
        } while (out < end);
    } else {
        do {
            Store8(out, Load8(from));
            out += distance;
            from += distance;
        } while (out < end);
    }
}
static_assert(INFLATE_COPY_SLACK >= 40, "room for a copy's first words");

// ---------------------------------------------------------------------------
// Decoding a block's symbols

// One literal, length/distance pair or end of block, the careful way.
template <const InflateMethod& M>
Step CarefulStep(Decoder& d, const BlockTables& t) {
    Need(d, LITERAL_TABLE_BITS);
    HuffmanEntry e = t.literals[static_cast<std::uint32_t>(d.bits) & LITERAL_MASK];
    if (IsLink(e)) {
        Drop(d, TotalBits(e));
        Need(d, CodeBits(e));
        e = t.literals[Value(e) + LowBits(d.bits, CodeBits(e))];
    }
    if (IsLiteral(e)) {
        Drop(d, CodeBits(e));
        PutByte(d, LiteralByte(e));
        return Step::GO_ON;
    }
    if (IsExceptional(e)) {
        if (!IsEndOfBlock(e)) return Step::BAD;
        Drop(d, CodeBits(e));
        return Step::END_OF_BLOCK;
    }
    Drop(d, CodeBits(e));
    const std::uint32_t length = Value(e) + Take(d, TotalBits(e) - CodeBits(e));

    Need(d, DISTANCE_TABLE_BITS);
    e = t.distances[static_cast<std::uint32_t>(d.bits) & DISTANCE_MASK];
    if (IsLink(e)) {
        Drop(d, TotalBits(e));
        Need(d, CodeBits(e));
        e = t.distances[Value(e) + LowBits(d.bits, CodeBits(e))];
    }
    if (IsExceptional(e)) return Step::BAD;
    Drop(d, CodeBits(e));
    const std::uint32_t distance = Value(e) + Take(d, TotalBits(e) - CodeBits(e));
    if (distance > static_cast<std::uint32_t>(d.out - d.first)) return Step::BAD;  // before the entry
    CopyCarefully(d, distance, length);
    return Step::GO_ON;
}

// The fast loop's margins. A step takes at most MAX_STEP_BITS bits: the
// literals decoded after one refill, then a length/distance pair. Every byte
// the input pointer passes enters the bit buffer, which holds fewer than
// BIT_BUFFER_BITS bits, so within a step the pointer moves on by at most
// (MAX_STEP_BITS + BIT_BUFFER_BITS - 1) / 8 bytes, and a refill loads one
// word from there.
//
// Literals per refill: the lookup of each needs LITERAL_TABLE_BITS valid
// bits, and a literal found in the first level takes at most that many
// (longer codes sit behind a link, which refills). 64-bit: three (five would
// fit, and measured no faster); i686: two.
constexpr std::uint32_t FAST_LITERALS =
    (REFILLED_BITS - LITERAL_TABLE_BITS) / LITERAL_TABLE_BITS + 1 > 3
        ? 3
        : (REFILLED_BITS - LITERAL_TABLE_BITS) / LITERAL_TABLE_BITS + 1;
constexpr std::uint32_t LengthBits(const InflateMethod& m) { return MAX_CODE_LENGTH + m.maxLengthExtraBits; }
constexpr std::uint32_t DistanceBits(const InflateMethod& m) {
    return MAX_CODE_LENGTH + m.maxDistanceExtraBits;
}
constexpr std::uint32_t MAX_STEP_BITS =
    FAST_LITERALS * MAX_CODE_LENGTH + LengthBits(DEFLATE64_METHOD) + DistanceBits(DEFLATE64_METHOD);
constexpr std::ptrdiff_t FAST_INPUT_MARGIN =
    (MAX_STEP_BITS + BIT_BUFFER_BITS - 1) / 8 + sizeof(InflateBitBuffer) + 1;
// Literals of one step (and one from a sub-table) never reach the window's
// end; a match checks its own length.
constexpr std::ptrdiff_t FAST_OUTPUT_MARGIN = FAST_LITERALS + 1;
constexpr std::uint32_t Smaller(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

inline InflateBitBuffer LoadWord(const std::uint8_t* p) {
    InflateBitBuffer word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = sizeof word == 8 ? __builtin_bswap64(word) : __builtin_bswap32(word);
#endif
    return word;
}

// Decodes while the margins hold. Gives GO_ON when a margin no longer holds
// or the sink stopped decoding (d.stopped), else the block's end or BAD.
// Inlined into each instruction-set variant below.
template <const InflateMethod& M>
__attribute__((always_inline)) inline Step DecodeFast(Decoder& d, const BlockTables& t) {
    // The pair's fields after its length code: where one refill covers the
    // whole pair, there is one refill before the length; otherwise a refill
    // before each field that may lack bits (and a field longer than a refill
    // gives is taken in two).
    constexpr std::uint32_t LENGTH_BITS = LengthBits(M);
    constexpr std::uint32_t DISTANCE_BITS = DistanceBits(M);
    constexpr bool PAIR_IN_ONE = LENGTH_BITS + DISTANCE_BITS <= REFILLED_BITS;
    constexpr std::uint32_t NEED_FOR_LENGTH =
        PAIR_IN_ONE ? LENGTH_BITS + DISTANCE_BITS : Smaller(LENGTH_BITS, REFILLED_BITS);
    constexpr std::uint32_t NEED_FOR_DISTANCE = Smaller(DISTANCE_BITS, REFILLED_BITS);

    InflateBitBuffer bits = d.bits;
    std::uint32_t count = d.count;
    const std::uint8_t* in = d.next;
    // In locals: the compiler cannot keep fields in registers across the
    // byte stores, which may alias anything.
    const std::uint8_t* const inEnd = d.end;
    std::uint8_t* out = d.out;
    const std::uint8_t* first = d.first;
    std::uint8_t* const limit = d.limit;
    const HuffmanEntry* const literals = t.literals;
    const HuffmanEntry* const distances = t.distances;
    Step outcome = Step::GO_ON;

    // Takes at least min(count, REFILLED_BITS) bits more.
    auto refill = [&]() __attribute__((always_inline)) {
        bits |= LoadWord(in) << count;
        in += (BIT_BUFFER_BITS - 1 - count) >> 3;
        count |= REFILLED_BITS;
    };
    auto drop = [&](std::uint32_t n) __attribute__((always_inline)) {
        bits >>= n;
        count -= n;
    };
    // A base plus its extra bits, in one shift where the bits are there.
    // Expects count >= min(MAX_BITS, REFILLED_BITS).
    auto takeValue = [&](HuffmanEntry e, std::uint32_t maxBits) __attribute__((always_inline)) -> std::uint32_t {
        const std::uint32_t total = TotalBits(e);
        const std::uint32_t code = CodeBits(e);
        std::uint32_t value;
        if (maxBits <= REFILLED_BITS || count >= total) {
            value = Value(e) + (LowBits(bits, total) >> code);
            drop(total);
        } else {
            drop(code);
            refill();
            value = Value(e) + LowBits(bits, total - code);
            drop(total - code);
        }
        return value;
    };

    // Whether the next step may run; each step ends by refilling and
    // looking up the entry of the next (for a match before its copy, so
    // that the lookup overlaps the copy).
    auto roomFor = [&](const std::uint8_t* at) __attribute__((always_inline)) {
        return inEnd - in >= FAST_INPUT_MARGIN && limit - at >= FAST_OUTPUT_MARGIN;
    };
    if (!roomFor(out)) return outcome;
    refill();
    HuffmanEntry e = literals[static_cast<std::uint32_t>(bits) & LITERAL_MASK];
    for (;;) {
        if (IsLiteral(e)) {
            // Runs of literals are the common case: up to FAST_LITERALS per
            // refill, each looked up with enough valid bits.
            drop(TotalBits(e));
            *out++ = LiteralByte(e);
            if (FAST_LITERALS >= 2) {
                e = literals[static_cast<std::uint32_t>(bits) & LITERAL_MASK];
                if (!IsLiteral(e)) goto non_literal;
                drop(TotalBits(e));
                *out++ = LiteralByte(e);
            }
            if (FAST_LITERALS >= 3) {
                e = literals[static_cast<std::uint32_t>(bits) & LITERAL_MASK];
                if (!IsLiteral(e)) goto non_literal;
                drop(TotalBits(e));
                *out++ = LiteralByte(e);
            }
            goto next_step;
        non_literal:
            if (count < NEED_FOR_LENGTH) refill();
        }
        if (IsExceptional(e)) {
            if (IsLink(e)) {
                drop(TotalBits(e));
                refill();
                e = literals[Value(e) + LowBits(bits, CodeBits(e))];
                if (IsLiteral(e)) {
                    drop(TotalBits(e));
                    *out++ = LiteralByte(e);
                    goto next_step;
                }
            }
            if (IsExceptional(e)) {
                if (IsEndOfBlock(e)) {
                    drop(CodeBits(e));
                    outcome = Step::END_OF_BLOCK;
                } else {
                    outcome = Step::BAD;
                }
                break;
            }
        }
        {
            const std::uint32_t length = takeValue(e, LENGTH_BITS);
            if (!PAIR_IN_ONE && count < NEED_FOR_DISTANCE) refill();
            e = distances[static_cast<std::uint32_t>(bits) & DISTANCE_MASK];
            if (IsExceptional(e)) {
                if (!IsLink(e)) {
                    outcome = Step::BAD;
                    break;
                }
                drop(TotalBits(e));
                refill();
                e = distances[Value(e) + LowBits(bits, CodeBits(e))];
                if (IsExceptional(e)) {
                    outcome = Step::BAD;
                    break;
                }
            }
            const std::uint32_t distance = takeValue(e, DISTANCE_BITS);
            if (distance > static_cast<std::uint32_t>(out - first)) {  // before the entry's first byte
                outcome = Step::BAD;
                break;
            }
            if (length < static_cast<std::uint32_t>(limit - out)) {
                std::uint8_t* const copy = out;
                out += length;
                if (!roomFor(out)) {
                    CopyFast(copy, distance, length);
                    break;
                }
                refill();
                e = literals[static_cast<std::uint32_t>(bits) & LITERAL_MASK];
                CopyFast(copy, distance, length);
                continue;
            }
            // To the window's end or across it: the careful copy hands the
            // window on.
            d.out = out;
            CopyCarefully(d, distance, length);
            out = d.out;
            first = d.first;
            if (d.stopped) break;
        }
    next_step:
        if (!roomFor(out)) break;
        refill();
        e = literals[static_cast<std::uint32_t>(bits) & LITERAL_MASK];
    }
    d.bits = bits;
    d.count = count;
    d.next = in;
    d.out = out;
    return outcome;
}

// The fast loop for any CPU, and (x86-64) for one with BMI2, whose shifts and
// bit extractions by a register count the loop is made of (about 1.2x).
template <const InflateMethod& M>
__attribute__((noinline)) Step DecodeFastPortable(Decoder& d, const BlockTables& t) {
    return DecodeFast<M>(d, t);
}
#ifdef ZELTO_INFLATE_BMI2
template <const InflateMethod& M>
__attribute__((noinline, target("bmi2"))) Step DecodeFastBmi2(Decoder& d, const BlockTables& t) {
    return DecodeFast<M>(d, t);
}
#endif

// The fast loop depends on the method only through the widest length and
// distance fields it must take (whose bits it refills for), so deflate64's
// loop decodes deflate too, through deflate's tables. The 64-bit build has
// a loop per method; the 32-bit build (the stub, where every byte counts)
// one for both, which costs deflate a compare per length.
template <const InflateMethod& M>
FastLoop ChooseFastLoop() {
#ifdef ZELTO_INFLATE_BMI2
    if (CpuHas(CPU_BMI2)) return DecodeFastBmi2<M>;
#endif
#if defined(__x86_64__) || !defined(__i386__)
    return DecodeFastPortable<M>;
#else
    return DecodeFastPortable<DEFLATE64_METHOD>;
#endif
}

// Decodes a block's symbols up to its end of block.
template <const InflateMethod& M>
Step DecodeCodes(Decoder& d, const BlockTables& t) {
    for (;;) {
        if (d.fast) {
            const Step step = d.fastLoop(d, t);
            if (step != Step::GO_ON) return step;
            if (d.stopped) return Step::GO_ON;
        }
        const Step step = CarefulStep<M>(d, t);
        if (step != Step::GO_ON) return step;
        if (d.stopped) return Step::GO_ON;
        if (d.overrun) return Step::BAD;
    }
}

// ---------------------------------------------------------------------------
// Blocks

// A stored block (RFC 1951, 3.2.4): the bytes still in the bit buffer, then
// straight from the input buffer in pieces as large as input and window
// allow. A stop of the sink takes effect after the block.
Step StoredBlock(Decoder& d) {
    Drop(d, d.count & 7);
    const std::uint32_t length = Take(d, STORED_LENGTH_BITS);
    const std::uint32_t complement = Take(d, STORED_LENGTH_BITS);
    if (length != (~complement & 0xFFFF) || d.overrun) return Step::BAD;
    std::uint32_t left = length;
    if (d.fast) {
        while (left > 0 && d.count >= 8) {
            PutByte(d, static_cast<std::uint8_t>(d.bits));
            Drop(d, 8);
            --left;
        }
        if (d.count == 0) d.bits = 0;  // its bits above the count may be bytes copied below
        while (left > 0 && d.count == 0) {
            if (d.next == d.end) {
                if (d.inputEnded) break;
                Refill(d);
                continue;
            }
            std::uint32_t piece = static_cast<std::uint32_t>(d.end - d.next);
            if (piece > left) piece = left;
            const auto room = static_cast<std::uint32_t>(d.limit - d.out);
            if (piece > room) piece = room;
            std::memcpy(d.out, d.next, piece);
            d.next += piece;
            d.out += piece;
            left -= piece;
            if (d.out == d.limit) FlushFullWindow(d);
        }
    }
    for (; left > 0; --left) {
        PutByte(d, static_cast<std::uint8_t>(Take(d, 8)));
        if (d.overrun) return Step::BAD;
    }
    return Step::END_OF_BLOCK;
}

// A block with the fixed codes (RFC 1951, 3.2.6), whose tables are built at
// the first fixed block of the method and kept.
template <const InflateMethod& M>
Step FixedBlock(Decoder& d, InflateState* state, std::uint32_t method) {
    if (state->fixedMethod != method) {
        // Their first levels take the longest fixed codes whole.
        std::uint8_t lengths[LITERAL_LENGTH_SYMBOLS];
        std::uint32_t symbol = 0;
        for (const FixedLengthRange& range : FIXED_LITERAL_LENGTHS) {
            while (symbol < range.end) lengths[symbol++] = range.length;
        }
        BuildTable<M>(TableKind::LITERAL_LENGTH, lengths, LITERAL_LENGTH_SYMBOLS, state->fixedLiteralTable,
                      FIXED_LITERAL_TABLE_SIZE, LITERAL_TABLE_BITS);
        std::memset(lengths, FIXED_DISTANCE_LENGTH, DISTANCE_SYMBOLS);
        BuildTable<M>(TableKind::DISTANCE, lengths, DISTANCE_SYMBOLS, state->fixedDistanceTable,
                      FIXED_DISTANCE_TABLE_SIZE, DISTANCE_TABLE_BITS);
        state->fixedMethod = method;
    }
    const BlockTables tables = {state->fixedLiteralTable, state->fixedDistanceTable};
    return DecodeCodes<M>(d, tables);
}

// A block with dynamic codes (RFC 1951, 3.2.7).
template <const InflateMethod& M>
Step DynamicBlock(Decoder& d, InflateState* state) {
    const std::uint32_t literalCount = Take(d, HLIT_BITS) + HLIT_BASE;
    const std::uint32_t distanceCount = Take(d, HDIST_BITS) + HDIST_BASE;
    const std::uint32_t codeLengthCount = Take(d, HCLEN_BITS) + HCLEN_BASE;
    // HLIT 30 and 31 would define the symbols 286 and 287, which never occur.
    if (literalCount > MAX_DYNAMIC_LITERAL_LENGTH_CODES) return Step::BAD;

    std::uint8_t codeLengthLengths[CODE_LENGTH_SYMBOLS] = {};
    for (std::uint32_t i = 0; i < codeLengthCount; ++i) {
        codeLengthLengths[CODE_LENGTH_ORDER[i]] = static_cast<std::uint8_t>(Take(d, CODE_LENGTH_LENGTH_BITS));
    }
    if (BuildTable<M>(TableKind::CODE_LENGTH, codeLengthLengths, CODE_LENGTH_SYMBOLS, state->codeLengthTable,
                      CODE_LENGTH_TABLE_ENOUGH, CODE_LENGTH_TABLE_BITS) != TableBuild::OK) {
        return Step::BAD;  // also an empty code length code: it describes no length
    }

    // Literal/length and distance lengths form one sequence (a repeat may
    // run from one into the other).
    std::uint8_t lengths[MAX_DYNAMIC_LITERAL_LENGTH_CODES + DISTANCE_SYMBOLS];
    const std::uint32_t total = literalCount + distanceCount;
    constexpr std::uint32_t CODE_LENGTH_MASK = (1u << CODE_LENGTH_TABLE_BITS) - 1;
    std::uint32_t previous = 0;
    std::uint32_t i = 0;
    while (i < total) {
        Need(d, CODE_LENGTH_TABLE_BITS);
        const HuffmanEntry e = state->codeLengthTable[static_cast<std::uint32_t>(d.bits) & CODE_LENGTH_MASK];
        Drop(d, CodeBits(e));
        const std::uint32_t symbol = Value(e);
        if (symbol < REPEAT_PREVIOUS_SYMBOL) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            previous = symbol;
            continue;
        }
        std::uint32_t repeat;
        std::uint32_t fill = 0;
        if (symbol == REPEAT_PREVIOUS_SYMBOL) {
            repeat = REPEAT_PREVIOUS_BASE + Take(d, REPEAT_PREVIOUS_BITS);
            fill = previous;
        } else if (symbol == SHORT_ZERO_RUN_SYMBOL) {
            repeat = SHORT_ZERO_RUN_BASE + Take(d, SHORT_ZERO_RUN_BITS);
            previous = 0;
        } else {
            repeat = LONG_ZERO_RUN_BASE + Take(d, LONG_ZERO_RUN_BITS);
            previous = 0;
        }
        if (repeat > total - i) return Step::BAD;
        std::memset(lengths + i, static_cast<int>(fill), repeat);
        i += repeat;
    }
    if (d.overrun) return Step::BAD;

    if (BuildTable<M>(TableKind::LITERAL_LENGTH, lengths, literalCount, state->literalTable, LITERAL_TABLE_ENOUGH,
                      LITERAL_TABLE_BITS) != TableBuild::OK) {
        return Step::BAD;  // also an empty one: no end of block
    }
    const TableBuild built = BuildTable<M>(TableKind::DISTANCE, lengths + literalCount, distanceCount,
                                           state->distanceTable, DISTANCE_TABLE_ENOUGH, DISTANCE_TABLE_BITS);
    if (built == TableBuild::BAD) return Step::BAD;
    if (built == TableBuild::EMPTY) {
        // Valid until a length needs a distance.
        for (std::uint32_t slot = 0; slot <= DISTANCE_MASK; ++slot) state->distanceTable[slot] = ENTRY_INVALID;
    }
    const BlockTables tables = {state->literalTable, state->distanceTable};
    return DecodeCodes<M>(d, tables);
}

template <const InflateMethod& M>
InflateResult InflateEntry(Decoder& d, InflateState* state, std::uint32_t method) {
    d.keep = M.maxDistance;
    d.fastLoop = ChooseFastLoop<M>();
    for (;;) {
        const bool last = Take(d, BLOCK_FINAL_BITS) != 0;
        const std::uint32_t type = Take(d, BLOCK_TYPE_BITS);
        Step step;
        switch (type) {
        case BLOCK_TYPE_STORED: step = StoredBlock(d); break;
        case BLOCK_TYPE_FIXED: step = FixedBlock<M>(d, state, method); break;
        case BLOCK_TYPE_DYNAMIC: step = DynamicBlock<M>(d, state); break;
        default: step = Step::BAD; break;  // type 3 is reserved
        }
        if (d.stopped) break;
        if (step == Step::BAD || d.overrun) return InflateResult::BAD_DATA;
        if (last) break;
    }
    // What the window still holds, also after a stop.
    const auto held = static_cast<std::uint32_t>(d.out - d.windowStart);
    if (!d.sink->write(d.sink, d.windowStart, held)) d.stopped = true;
    return d.stopped ? InflateResult::STOPPED : InflateResult::OK;
}

}  // namespace

InflateResult Inflate(InflateState* state, std::uint32_t method, InflateSource* source, InflateSink* sink) {
    Decoder d = {};
    d.source = source;
    d.next = source->next;
    d.end = source->end;
    d.windowStart = state->buffer + INFLATE_HISTORY_SIZE;
    d.out = d.first = d.windowStart;
    d.limit = d.windowStart + INFLATE_WINDOW_SIZE;
    d.sink = sink;
    d.fast = state->fastPaths;
    InflateResult result;
    if (method == METHOD_DEFLATE) {
        result = InflateEntry<DEFLATE_METHOD>(d, state, method);
    } else if (method == METHOD_DEFLATE64) {
        result = InflateEntry<DEFLATE64_METHOD>(d, state, method);
    } else {
        result = InflateResult::BAD_DATA;
    }
    source->next = d.next;
    return result;
}
