// bzip2 decoding as a codec with no I/O of its own: every stream of the
// entry's data, block by block, each block in four passes over memory
// allocated once for the entry:
//  1. the Huffman-coded symbols, through move-to-front and the RUNA/RUNB
//     runs, into the block's last column of the Burrows-Wheeler transform;
//  2. the inverse transform's links, one word per byte: entry p holds the
//     row that follows row p and that row's byte, so that
//  3. the walk from the origin row is one load per byte, and writes the
//     block's bytes in order (randomised blocks then have their bits
//     flipped back);
//  4. the run-length coding undone into the output window, whose pieces go
//     to the sink and into the block CRC.
//
// Why it is quick where libbz2 is not: a symbol is one lookup in a table of
// the code's first 10 bits (libbz2 compares one bit at a time), the bit
// buffer is refilled a machine word at a time, move-to-front shifts a word
// at once for the near positions, the walk does nothing but the walk, and
// the block CRC runs eight bytes a step over whole pieces of output.
//
// Damaged and hostile data is refused exactly where libbz2 refuses it, and
// what libbz2 accepts decodes to the same bytes: codes that are incomplete
// or over-subscribed decode as libbz2's canonical decoding does (the table
// is built by the same rule), with a code that reaches no symbol refused.
// Everything else is checked: the markers, the level, the table and
// selector counts, code lengths of 1 to 20, the origin within the block,
// the block size, a run of four bytes at a block's end without its count,
// the block and stream CRCs, and data that ends before the stream does.
#include "extract/bzip2_decoder.h"

#include <cstdlib>
#include <cstring>

#include "extract/bzip2_tables.h"

namespace {

// ---------------------------------------------------------------------------
// CRC of the blocks (most significant bit first), eight bytes a step:
// the plain step per byte b is
//     crc = (crc << 8) ^ T0[(crc >> 24) ^ b]
// and, as for the ZIP CRC (crc32.cpp, mirrored), Tk[x] is T0[x] advanced by
// k zero bytes, so eight bytes are eight independent lookups.

constexpr std::uint32_t CRC_SLICES = 8;
std::uint32_t crcTables[CRC_SLICES][256];

void BuildCrcTables() {
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc << 1) ^ ((crc & 0x80000000u) ? BZIP2_CRC_POLYNOMIAL : 0);
        crcTables[0][b] = crc;
    }
    for (std::uint32_t k = 1; k < CRC_SLICES; ++k) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            const std::uint32_t previous = crcTables[k - 1][b];
            crcTables[k][b] = (previous << 8) ^ crcTables[0][previous >> 24];
        }
    }
}

// Built before main, as the ZIP CRC's tables are, so that no thread sees
// them half made.
struct CrcTableBuilder {
    CrcTableBuilder() { BuildCrcTables(); }
} crcTableBuilder;

inline std::uint32_t LoadBigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint32_t BlockCrcUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    const auto& t = crcTables;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t a = crc ^ LoadBigEndian32(p);
        const std::uint32_t b = LoadBigEndian32(p + 4);
        crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^
              t[3][b >> 24] ^ t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
    }
    for (; n != 0; --n) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p++];
    return crc;
}

// ---------------------------------------------------------------------------
// Input: bits most significant first, the next one in the buffer's top bit.

using BitWord = std::uintptr_t;
constexpr std::uint32_t WORD_BITS = sizeof(BitWord) * 8;
// A refill leaves at least this many bits (24 on i686): enough for every
// field read at once (24 bits at most) and for the longest code.
constexpr std::uint32_t REFILLED_BITS = WORD_BITS - 8;
static_assert(REFILLED_BITS >= BZIP2_MAX_CODE_LENGTH && REFILLED_BITS >= BZIP2_ORIGIN_BITS,
              "one refill covers any field and any code");

struct Decoder {
    // Bits not yet consumed: the top count bits; below them zeros or the
    // next input bits again, so that a refill may OR bytes in once more.
    BitWord bits;
    std::uint32_t count;
    const std::uint8_t* next;
    const std::uint8_t* end;
    CodecSource* source;
    // Zero bytes fed after the data ended. They sit below the real bits, so
    // the stream has read past its data exactly when count < 8 * pastEnd.
    std::uint32_t pastEnd;
    bool inputEnded;
    bool stopped;  // the sink or the source stopped decoding
    CodecSink* sink;
};

inline BitWord LoadBigEndianWord(const std::uint8_t* p) {
    BitWord w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (sizeof(BitWord) == 8) {
        return static_cast<BitWord>(__builtin_bswap64(w));
    } else {
        return static_cast<BitWord>(__builtin_bswap32(static_cast<std::uint32_t>(w)));
    }
}

__attribute__((noinline)) void RefillSource(Decoder& d) {
    const CodecInputStatus status = PullInput(d.source, &d.next, &d.end);
    if (status != CodecInputStatus::MORE) {
        d.inputEnded = true;
        d.next = d.end;
        if (status == CodecInputStatus::STOPPED) d.stopped = true;
    }
}

// Whole bytes until at least REFILLED_BITS bits are there: a word at once
// where the source's buffer holds one, else byte by byte (zeros past the
// end of the data).
__attribute__((noinline)) void Refill(Decoder& d) {
    if (static_cast<std::size_t>(d.end - d.next) >= sizeof(BitWord)) {
        // (WORD_BITS - 1 - count) / 8 whole bytes fit below the bits held.
        d.bits |= LoadBigEndianWord(d.next) >> d.count;
        d.next += (WORD_BITS - 1 - d.count) >> 3;
        d.count |= WORD_BITS - 8;
        return;
    }
    while (d.count <= WORD_BITS - 8) {
        if (d.next == d.end && !d.inputEnded) RefillSource(d);
        BitWord byte = 0;
        if (d.next != d.end) {
            byte = *d.next++;
        } else {
            ++d.pastEnd;
        }
        d.bits |= byte << (WORD_BITS - 8 - d.count);
        d.count += 8;
    }
}

inline std::uint32_t Peek(const Decoder& d, std::uint32_t n) {
    return static_cast<std::uint32_t>(d.bits >> (WORD_BITS - n));
}

inline void Drop(Decoder& d, std::uint32_t n) {
    d.bits <<= n;
    d.count -= n;
}

// n is 1 to 24.
inline std::uint32_t Take(Decoder& d, std::uint32_t n) {
    if (d.count < n) Refill(d);
    const std::uint32_t value = Peek(d, n);
    Drop(d, n);
    return value;
}

std::uint32_t Take32(Decoder& d) {
    const std::uint32_t high = Take(d, 16);
    return high << 16 | Take(d, 16);
}

std::uint64_t Take48(Decoder& d) {
    const std::uint64_t high = Take(d, 24);
    return high << 24 | Take(d, 24);
}

// The stream has used bits that its data does not hold (it is cut short),
// or decoding was stopped.
inline bool Overrun(const Decoder& d) { return d.count < 8 * d.pastEnd || d.stopped; }

// ---------------------------------------------------------------------------
// Huffman tables. libbz2 decodes canonically from each code's lengths,
// whether or not they form a complete code: with first[L] the first code
// value of length L (0 for the shortest length, then
// first[L + 1] = 2 * (first[L] + count[L])), a code of L bits v whose
// shorter prefixes were no code is a code when v <= first[L] + count[L] - 1
// = limit[L], and stands for the (v - first[L])th symbol of that length in
// symbol order. So an incomplete code leaves patterns that reach no symbol
// (refused), and an over-subscribed one symbols that no pattern reaches.
//
// A lookup entry of the first LOOKUP_BITS bits:
//
//    15 14  13     9 8          0
//   +--+--+--------+------------+
//   |Lo|0 | length |   symbol   |
//   +--+--+--------+------------+
//
//   Lo  the code is longer than LOOKUP_BITS (or reaches no symbol): decode
//       it from limit[] and offset[]

constexpr std::uint32_t LOOKUP_BITS = 10;
constexpr std::uint16_t LOOKUP_LONG = 0x8000;
constexpr std::uint32_t LOOKUP_LENGTH_SHIFT = 9;
constexpr std::uint32_t LOOKUP_SYMBOL_MASK = (1u << LOOKUP_LENGTH_SHIFT) - 1;
static_assert(BZIP2_MAX_ALPHABET <= LOOKUP_SYMBOL_MASK + 1, "a symbol fits its field");
static_assert(LOOKUP_BITS < (LOOKUP_LONG >> LOOKUP_LENGTH_SHIFT) >> 1, "a length fits its field");
constexpr std::uint32_t NO_SYMBOL = 0xFFFF;

struct HuffmanTable {
    std::uint16_t lookup[1u << LOOKUP_BITS];
    std::int32_t limit[BZIP2_MAX_CODE_LENGTH + 1];   // -1: no code of this length
    std::int32_t offset[BZIP2_MAX_CODE_LENGTH + 1];  // code + offset = index into symbols
    std::uint16_t symbols[BZIP2_MAX_ALPHABET];       // by length, then by symbol
    std::uint32_t longest;
};

// lengths are each 1 to 20 (the reader checks them).
void BuildTable(HuffmanTable& t, const std::uint8_t* lengths, std::uint32_t alphabet) {
    std::uint32_t count[BZIP2_MAX_CODE_LENGTH + 2] = {};
    for (std::uint32_t s = 0; s < alphabet; ++s) ++count[lengths[s]];
    std::uint32_t shortest = 1;
    while (count[shortest] == 0) ++shortest;
    std::uint32_t longest = BZIP2_MAX_CODE_LENGTH;
    while (count[longest] == 0) --longest;
    t.longest = longest;

    std::uint32_t position[BZIP2_MAX_CODE_LENGTH + 2];
    std::uint32_t placed = 0;
    for (std::uint32_t length = 1; length <= BZIP2_MAX_CODE_LENGTH; ++length) {
        position[length] = placed;
        placed += count[length];
    }
    for (std::uint32_t s = 0; s < alphabet; ++s) t.symbols[position[lengths[s]]++] = static_cast<std::uint16_t>(s);

    for (std::uint32_t i = 0; i < (1u << LOOKUP_BITS); ++i) t.lookup[i] = LOOKUP_LONG;
    std::int32_t first = 0;  // at most 258 * 2^20: no overflow
    std::int32_t before = 0;  // symbols of shorter codes
    for (std::uint32_t length = 1; length <= BZIP2_MAX_CODE_LENGTH; ++length) {
        if (length < shortest || length > longest) {
            t.limit[length] = -1;
            t.offset[length] = 0;
            continue;
        }
        const auto n = static_cast<std::int32_t>(count[length]);
        t.limit[length] = first + n - 1;
        t.offset[length] = before - first;
        if (length <= LOOKUP_BITS) {
            const std::int32_t patterns = 1 << length;
            const std::uint32_t fill = LOOKUP_BITS - length;
            for (std::int32_t v = first; v <= t.limit[length] && v < patterns; ++v) {
                const std::uint16_t entry = static_cast<std::uint16_t>(
                    length << LOOKUP_LENGTH_SHIFT | t.symbols[v + t.offset[length]]);
                std::uint16_t* slot = t.lookup + (static_cast<std::uint32_t>(v) << fill);
                for (std::uint32_t k = 0; k < (1u << fill); ++k) slot[k] = entry;
            }
        }
        before += n;
        first = (first + n) * 2;
    }
}

// A code longer than the lookup's bits, or none: libbz2's bit-by-bit rule
// from LOOKUP_BITS + 1 on (no shorter prefix is a code). Expects at least
// the longest code's bits in the buffer.
__attribute__((noinline)) std::uint32_t DecodeLong(Decoder& d, const HuffmanTable& t) {
    for (std::uint32_t length = LOOKUP_BITS + 1; length <= t.longest; ++length) {
        const auto v = static_cast<std::int32_t>(Peek(d, length));
        if (v <= t.limit[length]) {
            Drop(d, length);
            return t.symbols[v + t.offset[length]];
        }
    }
    return NO_SYMBOL;
}

inline std::uint32_t DecodeSymbol(Decoder& d, const HuffmanTable& t) {
    if (d.count < BZIP2_MAX_CODE_LENGTH) Refill(d);
    const std::uint32_t entry = t.lookup[Peek(d, LOOKUP_BITS)];
    if (entry & LOOKUP_LONG) return DecodeLong(d, t);
    Drop(d, entry >> LOOKUP_LENGTH_SHIFT);
    return entry & LOOKUP_SYMBOL_MASK;
}

// ---------------------------------------------------------------------------
// Memory. The workspace (tables, selectors, output window) comes once per
// entry; the block arrays at the size the stream's level and the declared
// size allow.

constexpr std::uint32_t WINDOW_SIZE = 65536;
// Bytes read past a block's last byte by the run-length pass's look-ahead.
constexpr std::uint32_t BLOCK_SLACK = 8;

struct Workspace {
    HuffmanTable tables[BZIP2_MAX_TABLES];
    std::uint8_t selectors[BZIP2_MAX_SELECTORS];
    std::uint8_t lengths[BZIP2_MAX_ALPHABET];
    std::uint8_t bytesInUse[256];
    // Output: each piece is WINDOW_SIZE bytes; one run may go past it.
    std::uint8_t window[WINDOW_SIZE + BZIP2_LONGEST_RUN];
};

struct Block {
    std::uint32_t* links = nullptr;  // row << 8 | byte, for each row
    std::uint8_t* bytes = nullptr;   // the last column, then the block itself
    std::uint32_t capacity = 0;      // bytes a block may hold
};

struct Output {
    std::uint8_t* out;
    std::uint8_t* crcFrom;  // output not yet in the block CRC
    std::uint32_t blockCrc;
};

// Hands the full window on; what a run wrote past it moves to the front.
__attribute__((noinline)) void FlushWindow(Decoder& d, Workspace& w, Output& o) {
    o.blockCrc = BlockCrcUpdate(o.blockCrc, o.crcFrom, static_cast<std::size_t>(o.out - o.crcFrom));
    if (!d.sink->write(d.sink, w.window, WINDOW_SIZE)) d.stopped = true;
    const auto over = static_cast<std::size_t>(o.out - (w.window + WINDOW_SIZE));
    std::memmove(w.window, w.window + WINDOW_SIZE, over);
    o.out = o.crcFrom = w.window + over;
}

enum class Step { OK, BAD, STOP };

// ---------------------------------------------------------------------------
// One block, from after its magic to its last byte handed on. Gives the
// block's CRC in crc.

// The block header's tables: bytes in use, selectors, code lengths.
// Gives the alphabet's size, 0 for bad data.
std::uint32_t ReadTables(Decoder& d, Workspace& w, std::uint32_t* selectorCount) {
    std::uint32_t inUse = 0;
    const std::uint32_t ranges = Take(d, 16);
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (!(ranges & (0x8000u >> i))) continue;
        const std::uint32_t used = Take(d, 16);
        for (std::uint32_t j = 0; j < 16; ++j) {
            if (used & (0x8000u >> j)) w.bytesInUse[inUse++] = static_cast<std::uint8_t>(i * 16 + j);
        }
    }
    if (inUse == 0) return 0;
    const std::uint32_t alphabet = inUse + 2;

    const std::uint32_t tables = Take(d, BZIP2_GROUPS_BITS);
    if (tables < BZIP2_MIN_TABLES || tables > BZIP2_MAX_TABLES) return 0;
    std::uint32_t selectors = Take(d, BZIP2_SELECTORS_BITS);
    if (selectors == 0) return 0;
    // Each selector is its table's move-to-front position, in unary.
    std::uint8_t order[BZIP2_MAX_TABLES] = {0, 1, 2, 3, 4, 5};
    for (std::uint32_t i = 0; i < selectors; ++i) {
        std::uint32_t j = 0;
        while (Take(d, 1) != 0) {
            if (++j >= tables) return 0;
        }
        if (i >= BZIP2_MAX_SELECTORS) continue;  // never used; libbz2 ignores them too
        const std::uint8_t table = order[j];
        for (; j > 0; --j) order[j] = order[j - 1];
        order[0] = table;
        w.selectors[i] = table;
        if (Overrun(d)) return 0;
    }
    if (selectors > BZIP2_MAX_SELECTORS) selectors = BZIP2_MAX_SELECTORS;
    *selectorCount = selectors;

    // Code lengths: a 5-bit start, then for each symbol changes of one
    // (1 then 0: longer, 1 then 1: shorter) ended by a 0; each length met
    // must be 1 to 20.
    for (std::uint32_t t = 0; t < tables; ++t) {
        std::uint32_t length = Take(d, BZIP2_CODE_LENGTH_BITS);
        for (std::uint32_t s = 0; s < alphabet; ++s) {
            for (;;) {
                if (length < 1 || length > BZIP2_MAX_CODE_LENGTH) return 0;
                if (Take(d, 1) == 0) break;
                length = Take(d, 1) == 0 ? length + 1 : length - 1;
            }
            w.lengths[s] = static_cast<std::uint8_t>(length);
        }
        BuildTable(w.tables[t], w.lengths, alphabet);
    }
    return Overrun(d) ? 0 : alphabet;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the move-to-front word is little-endian");

// Move-to-front over the order held in words (little-endian: position k is
// byte k % W of word k / W): the byte at position n goes to the front and
// the bytes before it move up by one. The word holding n takes its bytes
// 0 to n % W shifted (the byte at n drops out) and keeps the rest; each
// word below takes the top byte of the one below it. Shifts, not memmove:
// the stub's memmove copies an overlap backwards a byte at a time.
inline std::uint8_t MoveToFront(BitWord* order, std::uint32_t n) {
    constexpr std::uint32_t WIDTH = sizeof(BitWord);
    constexpr std::uint32_t TOP = WORD_BITS - 8;
    const std::uint8_t byte = reinterpret_cast<const std::uint8_t*>(order)[n];
    const std::uint32_t q = n / WIDTH;
    const BitWord moved = ~static_cast<BitWord>(0) >> (8 * (WIDTH - 1 - n % WIDTH));
    const BitWord word = order[q];
    const BitWord carry = q == 0 ? byte : order[q - 1] >> TOP;
    order[q] = (((word << 8) | carry) & moved) | (word & ~moved);
    if (q != 0) {
        for (std::uint32_t k = q - 1; k != 0; --k) order[k] = (order[k] << 8) | (order[k - 1] >> TOP);
        order[0] = (order[0] << 8) | byte;
    }
    return byte;
}

// Pass 1: the symbols into the last column. Gives the block's size, or -1.
std::int32_t ReadSymbols(Decoder& d, Workspace& w, const Block& b, std::uint32_t alphabet,
                         std::uint32_t selectors, std::uint32_t* frequency) {
    // The front of the order is the byte a run repeats; positions hold the
    // bytes themselves, the bytes in use in order at first.
    BitWord order[256 / sizeof(BitWord)] = {};
    std::memcpy(order, w.bytesInUse, alphabet - 2);
    const std::uint8_t* front = reinterpret_cast<const std::uint8_t*>(order);
    const std::uint32_t endOfBlock = alphabet - 1;
    std::uint8_t* out = b.bytes;
    std::uint8_t* const limit = b.bytes + b.capacity;
    std::uint32_t run = 0;     // the run's length so far
    std::uint32_t weight = 1;  // the next RUNA/RUNB digit's weight
    for (std::uint32_t group = 0;; ++group) {
        if (group >= selectors || Overrun(d)) return -1;
        const HuffmanTable& t = w.tables[w.selectors[group]];
        for (std::uint32_t i = 0; i < BZIP2_GROUP_SIZE; ++i) {
            const std::uint32_t symbol = DecodeSymbol(d, t);
            if (symbol <= BZIP2_RUNB) {
                if (weight >= BZIP2_MAX_RUN_WEIGHT) return -1;
                run += (symbol + 1) * weight;
                weight <<= 1;
                continue;
            }
            if (symbol == NO_SYMBOL) return -1;
            if (run != 0) {
                if (run > static_cast<std::uint32_t>(limit - out)) return -1;
                std::memset(out, front[0], run);
                frequency[front[0]] += run;
                out += run;
                run = 0;
                weight = 1;
            }
            if (symbol == endOfBlock) return static_cast<std::int32_t>(out - b.bytes);
            if (out == limit) return -1;
            const std::uint8_t byte = MoveToFront(order, symbol - 1);
            ++frequency[byte];
            *out++ = byte;
        }
    }
}

// Passes 2 to 4, for a block of n bytes (n > 0) with its origin row.
Step InvertBlock(Decoder& d, Workspace& w, const Block& b, Output& o, std::uint32_t n,
                 std::uint32_t origin, bool randomised, const std::uint32_t* frequency) {
    // Pass 2: the rows starting with each byte follow each other in byte
    // order, and within a byte in the order of the rows ending with it.
    std::uint32_t next[256];
    std::uint32_t sum = 0;
    for (std::uint32_t c = 0; c < 256; ++c) {
        next[c] = sum;
        sum += frequency[c];
    }
    std::uint32_t* const links = b.links;
    const std::uint8_t* column = b.bytes;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = column[i];
        links[next[c]++] = i << 8 | c;
    }

    // Pass 3: the walk, four steps a round.
    std::uint8_t* block = b.bytes;
    std::uint32_t row = origin;
    std::uint32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        std::uint32_t e = links[row];
        block[j] = static_cast<std::uint8_t>(e);
        e = links[e >> 8];
        block[j + 1] = static_cast<std::uint8_t>(e);
        e = links[e >> 8];
        block[j + 2] = static_cast<std::uint8_t>(e);
        e = links[e >> 8];
        block[j + 3] = static_cast<std::uint8_t>(e);
        row = e >> 8;
    }
    for (; j < n; ++j) {
        const std::uint32_t e = links[row];
        block[j] = static_cast<std::uint8_t>(e);
        row = e >> 8;
    }
    if (randomised) {
        // libbz2 counts down each gap of the table, flipping the byte where
        // the count is 1: the bytes at gap[0] - 2, then every next gap on.
        std::uint32_t gap = 0;
        for (std::uint32_t at = BZIP2_RANDOM_GAPS[0] - 2; at < n;) {
            block[at] ^= 1;
            gap = (gap + 1) % BZIP2_RANDOM_TABLE_SIZE;
            at += BZIP2_RANDOM_GAPS[gap];
        }
    }
    std::memset(block + n, 0, BLOCK_SLACK);

    // Pass 4: four equal bytes are followed by the count of more.
    std::uint8_t* const flushAt = w.window + WINDOW_SIZE;
    std::uint8_t* out = o.out;
    for (std::uint32_t i = 0; i < n;) {
        if (out >= flushAt) {
            o.out = out;
            FlushWindow(d, w, o);
            if (d.stopped) return Step::STOP;
            out = o.out;
        }
        const std::uint8_t c = block[i];
        if (block[i + 1] != c || block[i + 2] != c || block[i + 3] != c || n - i < BZIP2_RUN_START) {
            *out++ = c;
            ++i;
            continue;
        }
        if (n - i == BZIP2_RUN_START) return Step::BAD;  // libbz2 would read past the block
        const std::uint32_t length = BZIP2_RUN_START + block[i + BZIP2_RUN_START];
        std::memset(out, c, length);
        out += length;
        i += BZIP2_RUN_START + 1;
    }
    o.out = out;
    return Step::OK;
}

// ---------------------------------------------------------------------------
// Streams

// The block arrays for a stream of the given level, grown when a later
// stream needs more. A block yields at least four bytes for every five, so
// one larger than 5/4 of the declared size could only break it.
bool SizeBlock(Block& b, std::uint32_t level, std::uint64_t declaredSize) {
    std::uint32_t capacity = level * BZIP2_BLOCK_UNIT;
    if (declaredSize < capacity) {
        const std::uint64_t bound = declaredSize + declaredSize / 4 + 1;
        if (bound < capacity) capacity = static_cast<std::uint32_t>(bound);
    }
    if (b.links != nullptr && capacity <= b.capacity) return true;
    std::free(b.links);
    const std::size_t bytes = static_cast<std::size_t>(capacity) * (sizeof(std::uint32_t) + 1) + BLOCK_SLACK;
    b.links = static_cast<std::uint32_t*>(std::malloc(bytes));
    b.bytes = reinterpret_cast<std::uint8_t*>(b.links + capacity);
    b.capacity = b.links != nullptr ? capacity : 0;
    return b.links != nullptr;
}

// Whether another stream follows, after a stream's end (aligned to a byte).
bool MoreInput(Decoder& d) {
    if (d.count > 8 * d.pastEnd) return true;
    if (d.next == d.end && !d.inputEnded) RefillSource(d);
    return d.next != d.end;
}

Bzip2Result DecodeStreams(Decoder& d, Workspace*& w, Block& b, Output& o, std::uint64_t declaredSize) {
    if (!MoreInput(d)) return d.stopped ? Bzip2Result::STOPPED : Bzip2Result::OK;
    do {
        // Stream header.
        for (std::uint8_t expected : BZIP2_SIGNATURE) {
            if (Take(d, 8) != expected) return Bzip2Result::BAD_DATA;
        }
        const std::uint32_t level = Take(d, 8) - '0';
        if (level < BZIP2_MIN_LEVEL || level > BZIP2_MAX_LEVEL || Overrun(d)) return Bzip2Result::BAD_DATA;
        if (w == nullptr) {
            w = static_cast<Workspace*>(std::malloc(sizeof(Workspace)));
            if (w == nullptr) return Bzip2Result::NO_MEMORY;
            o.out = o.crcFrom = w->window;
        }
        if (!SizeBlock(b, level, declaredSize)) return Bzip2Result::NO_MEMORY;

        std::uint32_t combinedCrc = 0;
        for (;;) {
            const std::uint64_t magic = Take48(d);
            const std::uint32_t storedCrc = Take32(d);
            if (magic == BZIP2_END_MAGIC) {
                if (storedCrc != combinedCrc || Overrun(d)) return Bzip2Result::BAD_DATA;
                break;
            }
            if (magic != BZIP2_BLOCK_MAGIC) return Bzip2Result::BAD_DATA;
            const bool randomised = Take(d, 1) != 0;
            const std::uint32_t origin = Take(d, BZIP2_ORIGIN_BITS);
            std::uint32_t selectors = 0;
            const std::uint32_t alphabet = ReadTables(d, *w, &selectors);
            if (alphabet == 0) return Bzip2Result::BAD_DATA;
            std::uint32_t frequency[256] = {};
            const std::int32_t n = ReadSymbols(d, *w, b, alphabet, selectors, frequency);
            if (n < 0 || origin >= static_cast<std::uint32_t>(n) || Overrun(d)) return Bzip2Result::BAD_DATA;
            o.blockCrc = 0xFFFFFFFFu;
            const Step step = InvertBlock(d, *w, b, o, static_cast<std::uint32_t>(n), origin, randomised, frequency);
            if (step == Step::STOP) return Bzip2Result::STOPPED;
            if (step == Step::BAD) return Bzip2Result::BAD_DATA;
            o.blockCrc = BlockCrcUpdate(o.blockCrc, o.crcFrom, static_cast<std::size_t>(o.out - o.crcFrom));
            o.crcFrom = o.out;
            const std::uint32_t blockCrc = ~o.blockCrc;
            if (blockCrc != storedCrc) return Bzip2Result::BAD_DATA;
            combinedCrc = (combinedCrc << 1 | combinedCrc >> 31) ^ blockCrc;
        }
        Drop(d, d.count & 7);  // a stream ends on a byte boundary
    } while (MoreInput(d));
    return d.stopped ? Bzip2Result::STOPPED : Bzip2Result::OK;
}

}  // namespace

Bzip2Result DecodeBzip2(std::uint64_t declaredSize, CodecSource* source, CodecSink* sink) {
    Decoder d = {};
    d.source = source;
    d.next = source->next;
    d.end = source->end;
    d.sink = sink;
    Workspace* w = nullptr;
    Block b;
    Output o = {};
    Bzip2Result result = DecodeStreams(d, w, b, o, declaredSize);
    if (d.stopped) result = Bzip2Result::STOPPED;
    // What the window holds, after a stop too; nothing after bad data.
    if (result == Bzip2Result::OK || result == Bzip2Result::STOPPED) {
        static const std::uint8_t none = 0;
        const std::uint8_t* held = w != nullptr ? w->window : &none;
        const auto count = static_cast<std::uint32_t>(w != nullptr ? o.out - w->window : 0);
        if (!sink->write(sink, held, count)) result = Bzip2Result::STOPPED;
    }
    source->next = d.next;
    std::free(b.links);
    std::free(w);
    return result;
}
