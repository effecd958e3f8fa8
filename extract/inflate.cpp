// Inflate: deflate (RFC 1951) and deflate64 for one entry.
//
// One source for both methods: the block readers, the table builder and the
// decode loop are written once and take the method's constants (length bases
// and extra bits, and how table entries encode literals, the end of block and
// links) from an InflateMethod record; the hot functions are templates over
// that record, so each method gets a loop in which its constants are folded.
//
// Why it is quick although its byte source hands out one byte at a time: the
// decoder keeps its bit buffer, input pointer and window position in locals
// and refills a whole machine word straight from the reader's input buffer
// while at least a word of the entry's data is buffered there. Only at the
// end of a buffer (or of the data) does it fall back to NextByte, so the
// reader is asked for more data exactly when a byte-wise reader would ask.
// Away from those ends, fast steps decode without any check of the byte
// source or of a full window: one refill, then several literals or a whole
// length/distance pair. Output goes to a 65536-byte window that is flushed
// (CRC, file, progress) only when full and at the end.
//
// End of input: past the entry's data the byte source yields all-one bits. A
// valid stream reads at most the bits of one table lookup beyond its end;
// more than INPUT_OVERRUN_LIMIT such bytes mean the stream is damaged, and
// the entry ends with RC_BAD_DATA instead of decoding ones for ever.
#include "extract/inflate.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_context.h"
#include "extract/crc32.h"
#include "extract/entry_extraction.h"
#include "extract/entry_reader.h"
#include "extract/inflate_tables.h"
#include "extract/record_result.h"

namespace {

// A Huffman table entry, packed into 32 bits:
//
//    31                16 15         8 7          0
//   +--------------------+------------+------------+
//   |       value        |    bits    |     op     |
//   +--------------------+------------+------------+
//
//   op     what the entry is: a literal, the end of block, a link to a
//          sub-table of j more index bits, an invalid code, or a base value
//          with op extra bits (the encodings are the method's EntryEncoding)
//   bits   code bits this entry accounts for beyond the tables above it
//   value  the literal, the base of a length or distance, or for a link the
//          sub-table's offset from the start of the first-level table
#define ENTRY(op, bits, value) \
    (static_cast<HuffmanEntry>(value) << 16 | static_cast<HuffmanEntry>(bits) << 8 | \
     static_cast<HuffmanEntry>(op))

inline std::uint32_t EntryOp(HuffmanEntry e) { return e & 0xFF; }
inline std::uint32_t EntryBits(HuffmanEntry e) { return (e >> 8) & 0xFF; }
inline std::uint32_t EntryValue(HuffmanEntry e) { return e >> 16; }

constexpr std::uint32_t INVALID_OP = 99;
static_assert(INVALID_OP == INVALID_SYMBOL_EXTRA_BITS, "invalid symbols decode as invalid codes");

// A table and all its sub-tables share one allocation, so links are 16-bit
// offsets; real codes need a few hundred entries.
constexpr std::uint32_t MAX_TABLE_ENTRIES = 65536;

// Every field the decoder reads at once: a code (up to MAX_CODE_LENGTH bits,
// taken in at most two steps) or 16 extra bits.
constexpr std::uint32_t MAX_BITS_AT_ONCE = 16;
constexpr std::uint32_t BIT_BUFFER_BITS = sizeof(InflateBitBuffer) * 8;
static_assert(BIT_BUFFER_BITS - 8 >= MAX_BITS_AT_ONCE, "one refill covers the widest field");

// A valid stream reads past its end by at most one lookup (two bytes); four
// leave room for that and still stop damaged data at once.
constexpr std::uint32_t INPUT_OVERRUN_LIMIT = 4;

// Block results of InflateBlock and the block readers.
constexpr int BLOCK_OK = 0;
constexpr int BLOCK_BAD_DATA = 1;
constexpr int BLOCK_BAD_TYPE_OR_CODE = 2;  // block type 3, or an over-subscribed code
constexpr int BLOCK_NO_MEMORY = 3;

// Results of BuildHuffmanTable.
constexpr int TABLE_OK = 0;
constexpr int TABLE_INCOMPLETE = 1;
constexpr int TABLE_OVERSUBSCRIBED = 2;
constexpr int TABLE_NO_MEMORY = 3;
static_assert(TABLE_OVERSUBSCRIBED == BLOCK_BAD_TYPE_OR_CODE && TABLE_NO_MEMORY == BLOCK_NO_MEMORY,
              "a table failure is handed on as the block's result");

// How a method's table entries say what they are. Deflate64 needs extra-bit
// counts up to 16, which deflate's literal op 16 would shadow.
struct EntryEncoding {
    std::uint8_t literalOp;  // a literal byte; ops below endOp are base values
    std::uint8_t endOp;      // the end of block
    std::uint8_t linkOp;     // linkOp + j: a sub-table of j index bits
    // An invented code (completing a single one-bit code) decodes as invalid;
    // otherwise it decodes as symbol 0.
    bool inventedCodesInvalid;
};

struct InflateMethod {
    EntryEncoding encoding;
    const std::uint16_t* lengthBases;
    const std::uint8_t* lengthExtraBits;
};

// Deflate: literal 16, end of block 15, links 17 to 32, base values with 0 to
// 14 extra bits. Deflate64: literal 32, end of block 31, links 33 to 48, base
// values with 0 to 16 extra bits. Invalid codes are 99 in both.
constexpr InflateMethod DEFLATE_METHOD = {
    {16, 15, 16, false}, DEFLATE_LENGTH_BASES, DEFLATE_LENGTH_EXTRA_BITS};
constexpr InflateMethod DEFLATE64_METHOD = {
    {32, 31, 32, true}, DEFLATE64_LENGTH_BASES, DEFLATE64_LENGTH_EXTRA_BITS};

inline bool IsLink(const EntryEncoding& enc, std::uint32_t op) {
    return op > enc.literalOp && op != INVALID_OP;
}

inline std::uint32_t LowBits(InflateBitBuffer bits, std::uint32_t n) {
    return static_cast<std::uint32_t>(bits) & ((1u << n) - 1);
}

// ---------------------------------------------------------------------------
// Table builder (canonical Huffman codes, RFC 1951, 3.2.2)

// What the placement of codes needs, shared by its counting and filling passes.
struct CodeSet {
    std::uint32_t count[MAX_CODE_LENGTH + 1];  // codes of each length, invented ones included
    std::uint16_t sorted[LITERAL_LENGTH_SYMBOLS];  // symbols by length, then by symbol
    std::uint32_t realCodes;  // codes that have a symbol; invented ones follow
    std::uint32_t shortest;
    std::uint32_t longest;
    std::uint32_t lookupBits;
    std::uint32_t endLength;  // length of the end-of-block code, or MAX_CODE_LENGTH
    std::uint32_t simpleValues;
    const std::uint16_t* bases;
    const std::uint8_t* extraBits;
    const EntryEncoding* encoding;
};

HuffmanEntry SymbolEntry(const CodeSet& set, std::uint32_t symbol, std::uint32_t bits) {
    if (symbol < set.simpleValues) {
        const std::uint32_t op =
            symbol < LITERAL_SYMBOLS ? set.encoding->literalOp : set.encoding->endOp;
        return ENTRY(op, bits, symbol);
    }
    return ENTRY(set.extraBits[symbol - set.simpleValues], bits,
                 set.bases[symbol - set.simpleValues]);
}

// Places every code into a tree of tables: a first-level table indexed by the
// next lookupBits (or fewer) bits of the stream, and sub-tables for the codes
// that need more. With table null it only counts the entries; otherwise it
// fills table, which holds that count and is pre-filled with invalid entries.
// Gives the entry count (0 when it would exceed MAX_TABLE_ENTRIES) and the
// first level's index bits.
std::uint32_t PlaceCodes(const CodeSet& set, HuffmanEntry* table, std::uint32_t* rootBits) {
    const EntryEncoding& enc = *set.encoding;
    std::uint32_t levelBits[MAX_CODE_LENGTH + 1];
    std::uint32_t levelOffset[MAX_CODE_LENGTH + 1];
    std::uint32_t levelPrefix[MAX_CODE_LENGTH + 1];
    int level = -1;
    std::uint32_t covered = 0;  // code bits decoded by the tables above the current one
    std::uint32_t code = 0;     // the current code, bit-reversed (first stream bit in bit 0)
    std::uint32_t total = 0;
    std::uint32_t placed = 0;
    HuffmanEntry previous = 0;
    for (std::uint32_t length = set.shortest; length <= set.longest; ++length) {
        for (std::uint32_t left = set.count[length]; left > 0; --left) {
            // Open tables until one reaches this code's length.
            while (length > covered + (level >= 0 ? levelBits[level] : 0)) {
                if (level >= 0) covered += levelBits[level];
                ++level;
                std::uint32_t limit = set.longest - covered;
                if (limit > set.lookupBits) limit = set.lookupBits;
                // The smallest table that the codes from here on fill: widen
                // while the patterns left over would stay unused.
                std::uint32_t bits = length - covered;
                if ((1u << bits) > left) {
                    std::uint32_t spare = (1u << bits) - left;
                    std::uint32_t next = length;
                    while (++bits < limit) {
                        spare <<= 1;
                        ++next;
                        if (spare <= set.count[next]) break;
                        spare -= set.count[next];
                    }
                }
                // The end-of-block code ends exactly at a table's edge.
                if (covered + bits > set.endLength && covered < set.endLength) {
                    bits = set.endLength - covered;
                }
                levelBits[level] = bits;
                levelOffset[level] = total;
                levelPrefix[level] = code & ((1u << covered) - 1);
                total += 1u << bits;
                if (total > MAX_TABLE_ENTRIES) return 0;
                if (level > 0 && table != nullptr) {
                    const std::uint32_t parentBits = levelBits[level - 1];
                    const std::uint32_t slot = levelPrefix[level] >> (covered - parentBits);
                    table[levelOffset[level - 1] + slot] =
                        ENTRY(enc.linkOp + bits, parentBits, levelOffset[level]);
                }
            }

            const std::uint32_t bits = length - covered;
            HuffmanEntry entry;
            if (placed < set.realCodes) {
                entry = SymbolEntry(set, set.sorted[placed], bits);
            } else if (enc.inventedCodesInvalid) {
                entry = ENTRY(INVALID_OP, bits, EntryValue(previous));
            } else {
                entry = SymbolEntry(set, 0, bits);
            }
            previous = entry;
            ++placed;
            if (table != nullptr) {
                // Every slot whose low bits are this code's bits in the table.
                const std::uint32_t size = 1u << levelBits[level];
                HuffmanEntry* slots = table + levelOffset[level];
                for (std::uint32_t slot = code >> covered; slot < size; slot += 1u << bits) {
                    slots[slot] = entry;
                }
            }

            // The next canonical code, counted in bit-reversed order.
            std::uint32_t bit = 1u << (length - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            // Close the tables whose prefix the next code leaves.
            while ((code & ((1u << covered) - 1)) != levelPrefix[level]) {
                --level;
                covered -= levelBits[level];
            }
        }
    }
    *rootBits = levelBits[0];
    return total;
}

// Builds the lookup table of the code given by lengths[0..n) (each 0 to 16).
// Symbols below simpleValues are literals (below 256) or the end of block;
// symbol s at or above takes bases[s - simpleValues] and
// extraBits[s - simpleValues]. lookupBits: the wanted first-level index bits
// on entry, the built ones on return.
// Gives TABLE_OK with *table set (null for an empty code, lookupBits 0),
// TABLE_INCOMPLETE for a code that leaves patterns unassigned (a single
// one-bit code excepted; no table is kept then), TABLE_OVERSUBSCRIBED, or
// TABLE_NO_MEMORY.
int BuildHuffmanTable(const std::uint8_t* lengths, std::uint32_t n, std::uint32_t simpleValues,
                      const std::uint16_t* bases, const std::uint8_t* extraBits,
                      const EntryEncoding& encoding, HuffmanEntry** table,
                      std::uint32_t* lookupBits) {
    *table = nullptr;
    CodeSet set;
    std::memset(set.count, 0, sizeof set.count);
    for (std::uint32_t i = 0; i < n; ++i) ++set.count[lengths[i]];
    if (set.count[0] == n) {
        *lookupBits = 0;
        return TABLE_OK;
    }
    set.shortest = 1;
    while (set.count[set.shortest] == 0) ++set.shortest;
    set.longest = MAX_CODE_LENGTH;
    while (set.count[set.longest] == 0) --set.longest;
    set.lookupBits = *lookupBits;
    if (set.lookupBits < set.shortest) set.lookupBits = set.shortest;
    if (set.lookupBits > set.longest) set.lookupBits = set.longest;

    // Patterns left at each length (RFC 1951, 3.2.2: the codes of a length
    // take the next values of that length).
    std::int32_t unused = 1 << set.shortest;
    for (std::uint32_t length = set.shortest; length < set.longest; ++length) {
        unused -= static_cast<std::int32_t>(set.count[length]);
        if (unused < 0) return TABLE_OVERSUBSCRIBED;
        unused *= 2;
    }
    unused -= static_cast<std::int32_t>(set.count[set.longest]);
    if (unused < 0) return TABLE_OVERSUBSCRIBED;
    // Every caller rejects an incomplete code, so none is built; the one
    // exception, a single one-bit code, is completed with an invented code.
    if (unused != 0 && set.longest != 1) return TABLE_INCOMPLETE;
    set.count[set.longest] += static_cast<std::uint32_t>(unused);

    std::uint32_t offset[MAX_CODE_LENGTH + 1];
    offset[1] = 0;
    for (std::uint32_t length = 1; length < MAX_CODE_LENGTH; ++length) {
        offset[length + 1] = offset[length] + set.count[length];
    }
    set.realCodes = 0;
    for (std::uint32_t symbol = 0; symbol < n; ++symbol) {
        if (lengths[symbol] != 0) {
            set.sorted[offset[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
            ++set.realCodes;
        }
    }
    set.endLength = n > END_OF_BLOCK_SYMBOL ? lengths[END_OF_BLOCK_SYMBOL] : MAX_CODE_LENGTH;
    set.simpleValues = simpleValues;
    set.bases = bases;
    set.extraBits = extraBits;
    set.encoding = &encoding;

    std::uint32_t rootBits = 0;
    const std::uint32_t entries = PlaceCodes(set, nullptr, &rootBits);
    if (entries == 0) return TABLE_NO_MEMORY;
    auto* built = static_cast<HuffmanEntry*>(std::malloc(entries * sizeof(HuffmanEntry)));
    if (built == nullptr) return TABLE_NO_MEMORY;
    for (std::uint32_t i = 0; i < entries; ++i) built[i] = ENTRY(INVALID_OP, 0, 0);
    PlaceCodes(set, built, &rootBits);
    *table = built;
    *lookupBits = rootBits;
    return TABLE_OK;
}

// Releases a table with all its sub-tables; an absent table is a no-op.
void FreeHuffmanTable(HuffmanEntry* table) { std::free(table); }

#undef ENTRY

// ---------------------------------------------------------------------------
// Byte source and bits

// Hands out the next byte of the entry's data, refilling the reader's buffer
// when it is empty; -1 once the data has ended or cannot be read on. Records
// RC_BAD_DATA when the stream reads more than INPUT_OVERRUN_LIMIT bytes past
// the end.
int NextByte(InflateState* state) {
    EntryState* entry = state->entryState;
    EntryReader* source = state->byteSource;
    if (entry->compressedLeft != 0) {
        const bool empty = source->readPosition == READ_POSITION_EMPTY ||
                           source->readPosition == static_cast<std::int32_t>(ENTRY_INPUT_BUFFER_SIZE);
        if (!empty || RefillInput(source)) {
            --entry->compressedLeft;
            return source->inputBuffer[source->readPosition++];
        }
    }
    if (++state->bytesPastEnd > INPUT_OVERRUN_LIMIT) RecordFirstResult(state->context, RC_BAD_DATA);
    return -1;
}

// The decoder's working copy of the bit buffer and of the reader's position.
// Bits above count are either zero, the next input bits, or (past the end)
// ones, so a refill may OR bytes in again.
struct BitReader {
    InflateBitBuffer bits;
    std::uint32_t count;
    const std::uint8_t* start;  // the reader's readPosition when loaded
    const std::uint8_t* next;
    const std::uint8_t* end;    // end of the entry's data in the buffer
    bool stopped;               // a result code is recorded
};

BitReader LoadReader(const InflateState* state) {
    BitReader r;
    r.bits = state->bitBuffer;
    r.count = state->bitCount;
    r.start = r.next = r.end = nullptr;
    const EntryReader* source = state->byteSource;
    const std::int32_t position = source->readPosition;
    if (position >= 0 && position < static_cast<std::int32_t>(ENTRY_INPUT_BUFFER_SIZE)) {
        std::uint64_t available = ENTRY_INPUT_BUFFER_SIZE - static_cast<std::uint32_t>(position);
        if (state->entryState->compressedLeft < available) {
            available = state->entryState->compressedLeft;
        }
        r.start = r.next = source->inputBuffer + position;
        r.end = r.next + available;
    }
    r.stopped = state->context->result != RC_OK;
    return r;
}

void SaveReader(InflateState* state, const BitReader& r) {
    state->bitBuffer = r.bits;
    state->bitCount = r.count;
    const auto consumed = static_cast<std::uint32_t>(r.next - r.start);
    if (consumed != 0) {
        state->byteSource->readPosition += static_cast<std::int32_t>(consumed);
        state->entryState->compressedLeft -= consumed;
    }
}

// The byte-wise refill: bytes from NextByte until n bits are there.
__attribute__((noinline)) void NeedSlowly(InflateState* state, std::uint32_t n) {
    while (state->bitCount < n) {
        const int byte = NextByte(state);
        // -1 shifts in as all one bits above the count.
        state->bitBuffer |= static_cast<InflateBitBuffer>(static_cast<std::intptr_t>(byte))
                            << state->bitCount;
        state->bitCount += 8;
    }
}

inline InflateBitBuffer LoadWord(const std::uint8_t* p) {
    InflateBitBuffer word;
    std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = sizeof word == 8 ? __builtin_bswap64(word) : __builtin_bswap32(word);
#endif
    return word;
}

// Takes the bytes of a whole input word that fit above the count; the
// count's low three bits stay, so (63 - count) / 8 bytes enter (64-bit case)
// and at least BIT_BUFFER_BITS - 8 bits are there afterwards. Expects a word
// of the entry's data at r.next.
inline void RefillWord(BitReader& r) {
    r.bits |= LoadWord(r.next) << r.count;
    r.next += (BIT_BUFFER_BITS - 1 - r.count) >> 3;
    r.count |= BIT_BUFFER_BITS - 8;
}

// Makes at least n (at most MAX_BITS_AT_ONCE) bits available.
inline void Need(InflateState* state, BitReader& r, std::uint32_t n) {
    if (r.count >= n) return;
    if (r.end - r.next >= static_cast<std::ptrdiff_t>(sizeof(InflateBitBuffer))) {
        RefillWord(r);
        return;
    }
    SaveReader(state, r);
    NeedSlowly(state, n);
    r = LoadReader(state);
}

inline void Drop(BitReader& r, std::uint32_t n) {
    r.bits >>= n;
    r.count -= n;
}

// Takes an n-bit field.
inline std::uint32_t Take(InflateState* state, BitReader& r, std::uint32_t n) {
    Need(state, r, n);
    const std::uint32_t value = LowBits(r.bits, n);
    Drop(r, n);
    return value;
}

// ---------------------------------------------------------------------------
// Window

// Hands window[0..n) on to entry extraction's output step (the size bound,
// the CRC, the write, the progress report).
void FlushWindow(InflateState* state, std::uint32_t n) {
    DeliverEntryOutput(state->context, state->window, n);
}

// Flushes a full window; gives whether decoding may go on.
inline bool FlushFullWindow(InflateState* state) {
    FlushWindow(state, INFLATE_WINDOW_SIZE);
    return state->context->result == RC_OK;
}

inline void Copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// Copies n bytes forward with the result of a byte-by-byte copy,
// so that a source just behind the destination repeats the recent bytes.
// Neither range wraps, and nothing beyond to[n) is written: the window ahead
// of the position holds the oldest bytes a later distance may still reach.
//
// With the ranges 8 or more bytes apart, 8-byte steps read only bytes that
// are final already; the last step ends at n and may cover bytes once more,
// with the values they already hold.
inline void CopyMatch(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
    const std::ptrdiff_t distance = to - from;
    constexpr std::ptrdiff_t STEP = 8;
    if (distance >= STEP || distance <= -STEP) {
        if (n >= STEP) {
            if (distance >= static_cast<std::ptrdiff_t>(n) && n >= 64) {
                std::memcpy(to, from, n);  // apart: one call for a long copy
                return;
            }
            for (std::uint32_t i = 0; i + STEP <= n; i += STEP) Copy8(to + i, from + i);
            Copy8(to + n - STEP, from + n - STEP);
        } else if (n >= 4) {
            std::uint32_t head;
            std::uint32_t tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else {
            while (n-- > 0) *to++ = *from++;
        }
    } else if (distance == 1) {
        std::memset(to, *from, n);
    } else if (distance != 0) {  // distance 0 is 65536 back: each byte is its own source
        while (n-- > 0) *to++ = *from++;
    }
}

// ---------------------------------------------------------------------------
// Blocks

// Fast steps. While the input buffer holds FAST_INPUT_BYTES of the entry's
// data and the window has room for FAST_LITERALS_PER_STEP literals, a step
// decodes without asking the byte source or checking for a full window
// after a literal: its refills are plain word loads and its literals cannot
// reach the window's end. A match still goes through the copy loop, which
// flushes. Everything else (the bits taken, the bytes written, the flush
// points) is what the careful step does.
//
// Why FAST_INPUT_BYTES suffices: a step takes at most MAX_STEP_BITS bits
// (literals, then a length code, its extra bits, a distance code and its
// extra bits). Every byte the input pointer passes enters the bit buffer,
// which holds fewer than BIT_BUFFER_BITS bits, so within a step the pointer
// moves on by at most (MAX_STEP_BITS + BIT_BUFFER_BITS - 1) / 8 bytes, and a
// refill reads one word from there.
constexpr std::uint32_t FAST_LITERALS_PER_STEP = 3;
constexpr std::uint32_t MaxExtraBits(const std::uint8_t* extraBits, std::uint32_t n) {
    std::uint32_t most = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (extraBits[i] != INVALID_SYMBOL_EXTRA_BITS && extraBits[i] > most) most = extraBits[i];
    }
    return most;
}
// The bits of a length/distance pair of method M.
constexpr std::uint32_t PairBits(const InflateMethod& m) {
    return MAX_CODE_LENGTH + MaxExtraBits(m.lengthExtraBits, LENGTH_CODES) + MAX_CODE_LENGTH +
           MaxExtraBits(DISTANCE_EXTRA_BITS, DISTANCE_SYMBOLS);
}
constexpr std::uint32_t MAX_STEP_BITS =
    (FAST_LITERALS_PER_STEP - 1) * MAX_CODE_LENGTH + PairBits(DEFLATE64_METHOD);
static_assert(PairBits(DEFLATE64_METHOD) >= PairBits(DEFLATE_METHOD), "deflate64 pairs are the longest");
constexpr std::ptrdiff_t FAST_INPUT_BYTES =
    (MAX_STEP_BITS + BIT_BUFFER_BITS - 1) / 8 + sizeof(InflateBitBuffer);
constexpr std::uint32_t FAST_POSITION_LIMIT = INFLATE_WINDOW_SIZE - FAST_LITERALS_PER_STEP;
// Bits a word refill leaves at least.
constexpr std::uint32_t REFILLED_BITS = BIT_BUFFER_BITS - 8;

// Results of DecodeStep.
constexpr int STEP_GO_ON = 0;
constexpr int STEP_INVALID_CODE = 1;
constexpr int STEP_END_OF_BLOCK = 2;

// A block's tables, as DecodeCodes was given them.
struct BlockTables {
    const HuffmanEntry* literals;
    std::uint32_t literalBits;
    std::uint32_t literalMask;
    const HuffmanEntry* distances;  // null: a length is an invalid code
    std::uint32_t distanceBits;
    std::uint32_t distanceMask;
};

// How a step makes the bits of a field available: from the byte source (the
// careful step), by a word refill when short, or not at all, where one
// refill covers every field up to the next (a 64-bit buffer holds three
// literals, and a whole deflate pair).
enum class StepRefill { CAREFUL, WORD, COVERED };

template <StepRefill HOW>
inline void StepNeed(InflateState* state, BitReader& r, std::uint32_t n) {
    if (HOW == StepRefill::CAREFUL) {
        Need(state, r, n);
    } else if (HOW == StepRefill::WORD && r.count < n) {
        RefillWord(r);
    }
}

template <StepRefill HOW>
inline std::uint32_t StepTake(InflateState* state, BitReader& r, std::uint32_t n) {
    StepNeed<HOW>(state, r, n);
    const std::uint32_t value = LowBits(r.bits, n);
    Drop(r, n);
    return value;
}

// Puts a literal into the window; a careful step flushes a full window
// (a failed flush stops the decoder).
template <bool FAST>
inline void PutLiteral(InflateState* state, BitReader& r, std::uint32_t& position, HuffmanEntry e) {
    state->window[position++] = static_cast<std::uint8_t>(EntryValue(e));
    if (!FAST && position == INFLATE_WINDOW_SIZE) {
        position = 0;
        if (!FlushFullWindow(state)) r.stopped = true;
    }
}

// Decodes one literal or length/distance pair (a fast step: up to
// FAST_LITERALS_PER_STEP literals, or literals and then a pair), or the end
// of block. Gives STEP_GO_ON, STEP_END_OF_BLOCK or STEP_INVALID_CODE; a
// result code recorded on the way (overrun, write failure, cancel) shows in
// r.stopped, the step itself goes on as far as its symbol.
template <const InflateMethod& M, bool FAST>
inline int DecodeStep(InflateState* state, BitReader& r, std::uint32_t& position,
                      const BlockTables& t) {
    constexpr const EntryEncoding& enc = M.encoding;
    constexpr StepRefill CAREFUL_OR_WORD = FAST ? StepRefill::WORD : StepRefill::CAREFUL;
    constexpr StepRefill LITERAL_REFILL = FAST && REFILLED_BITS >= FAST_LITERALS_PER_STEP * MAX_CODE_LENGTH
                                              ? StepRefill::COVERED
                                              : CAREFUL_OR_WORD;
    // After its length code, a fast pair refills once if short of the rest
    // of the pair; where that covers it, its fields refill no more.
    constexpr bool PAIR_COVERED = FAST && REFILLED_BITS >= PairBits(M);
    constexpr StepRefill PAIR_REFILL = PAIR_COVERED ? StepRefill::COVERED : CAREFUL_OR_WORD;
    if (FAST) {
        RefillWord(r);
    } else {
        Need(state, r, t.literalBits);
    }
    HuffmanEntry e = t.literals[static_cast<std::uint32_t>(r.bits) & t.literalMask];
    std::uint32_t op = EntryOp(e);
    if (FAST) {
        // Runs of literals found at the first level are the common case: the
        // first ones go here, the last with whatever follows them below.
        for (std::uint32_t n = 1; n < FAST_LITERALS_PER_STEP && op == enc.literalOp; ++n) {
            Drop(r, EntryBits(e));
            PutLiteral<FAST>(state, r, position, e);
            StepNeed<LITERAL_REFILL>(state, r, t.literalBits);
            e = t.literals[static_cast<std::uint32_t>(r.bits) & t.literalMask];
            op = EntryOp(e);
        }
    }
    // Most symbols are literals found at the first level: test for them first.
    if (op == enc.literalOp) {
        Drop(r, EntryBits(e));
        PutLiteral<FAST>(state, r, position, e);
        return STEP_GO_ON;
    }
    // Then lengths found there (ops below the end of block's); links,
    // invalid codes, literals of a sub-table and the end of block are rarer.
    if (op >= enc.endOp) {
        while (IsLink(enc, op)) {
            Drop(r, EntryBits(e));
            const std::uint32_t indexBits = op - enc.linkOp;
            StepNeed<LITERAL_REFILL>(state, r, indexBits);
            e = t.literals[EntryValue(e) + LowBits(r.bits, indexBits)];
            op = EntryOp(e);
        }
        if (op == INVALID_OP) return STEP_INVALID_CODE;
        if (op >= enc.endOp) {  // a literal or the end of block
            Drop(r, EntryBits(e));
            if (op == enc.literalOp) {
                PutLiteral<FAST>(state, r, position, e);
                return STEP_GO_ON;
            }
            return STEP_END_OF_BLOCK;
        }
    }
    // A length: base plus op extra bits, then its distance.
    std::uint32_t length;
    if (PAIR_COVERED) {
        // The code and its extra bits in one: the extra bits follow the code.
        const std::uint32_t codeBits = EntryBits(e);
        if (r.count < codeBits + PairBits(M) - MAX_CODE_LENGTH) RefillWord(r);
        length = EntryValue(e) + LowBits(r.bits >> codeBits, op);
        Drop(r, codeBits + op);
    } else {
        Drop(r, EntryBits(e));
        length = EntryValue(e) + StepTake<PAIR_REFILL>(state, r, op);
    }
    if (t.distances == nullptr) return STEP_INVALID_CODE;
    StepNeed<PAIR_REFILL>(state, r, t.distanceBits);
    e = t.distances[static_cast<std::uint32_t>(r.bits) & t.distanceMask];
    op = EntryOp(e);
    while (IsLink(enc, op)) {
        Drop(r, EntryBits(e));
        const std::uint32_t indexBits = op - enc.linkOp;
        StepNeed<PAIR_REFILL>(state, r, indexBits);
        e = t.distances[EntryValue(e) + LowBits(r.bits, indexBits)];
        op = EntryOp(e);
    }
    if (op == INVALID_OP) return STEP_INVALID_CODE;
    std::uint32_t distance;
    if (PAIR_COVERED) {
        distance = EntryValue(e) + LowBits(r.bits >> EntryBits(e), op);
        Drop(r, EntryBits(e) + op);
    } else {
        Drop(r, EntryBits(e));
        distance = EntryValue(e) + StepTake<PAIR_REFILL>(state, r, op);
    }
    // Distances are not checked against the output so far: the window
    // holds the previous entry's bytes (or zeros), and the CRC decides.
    std::uint8_t* const window = state->window;
    std::uint32_t source = (position - distance) & (INFLATE_WINDOW_SIZE - 1);
    if (FAST && source < position && length < INFLATE_WINDOW_SIZE - position) {
        // Neither range wraps and the window does not fill: one copy.
        CopyMatch(window + position, window + source, length);
        position += length;
        return STEP_GO_ON;
    }
    while (length > 0) {
        const std::uint32_t farther = source > position ? source : position;
        std::uint32_t run = INFLATE_WINDOW_SIZE - farther;
        if (run > length) run = length;
        CopyMatch(window + position, window + source, run);
        position += run;
        source = (source + run) & (INFLATE_WINDOW_SIZE - 1);
        length -= run;
        if (position == INFLATE_WINDOW_SIZE) {
            position = 0;
            if (!FlushFullWindow(state)) r.stopped = true;
        }
    }
    return STEP_GO_ON;
}

// Decodes literals and length/distance pairs up to the end of block with the
// tables given (an absent distance table is valid until a length needs it).
// Gives 0 at the end of block or when a result code is recorded (the state
// is saved either way), 1 for an invalid code.
template <const InflateMethod& M>
int DecodeCodes(InflateState* state, const HuffmanEntry* literals, std::uint32_t literalBits,
                const HuffmanEntry* distances, std::uint32_t distanceBits) {
    BitReader r = LoadReader(state);
    std::uint32_t position = state->windowPosition;
    const BlockTables tables = {literals,     literalBits,  (1u << literalBits) - 1,
                                distances,    distanceBits, (1u << distanceBits) - 1};
    int outcome = STEP_GO_ON;
    if (literals == nullptr && !r.stopped) outcome = STEP_INVALID_CODE;
    while (outcome == STEP_GO_ON && !r.stopped) {
        while (r.end - r.next >= FAST_INPUT_BYTES && position < FAST_POSITION_LIMIT) {
            outcome = DecodeStep<M, true>(state, r, position, tables);
            if (outcome != STEP_GO_ON || r.stopped) break;
        }
        if (outcome != STEP_GO_ON || r.stopped) break;
        outcome = DecodeStep<M, false>(state, r, position, tables);
    }
    SaveReader(state, r);
    state->windowPosition = position;
    return outcome == STEP_INVALID_CODE ? 1 : 0;
}

// A stored block (RFC 1951, 3.2.4). The recorded result code is not looked at
// here; a cancel takes effect after the block.
template <const InflateMethod& M>
int InflateStoredBlock(InflateState* state) {
    BitReader r = LoadReader(state);
    Drop(r, r.count & 7);
    const std::uint32_t length = Take(state, r, STORED_LENGTH_BITS);
    const std::uint32_t complement = Take(state, r, STORED_LENGTH_BITS);
    if (length != (~complement & 0xFFFF)) {
        SaveReader(state, r);
        return BLOCK_BAD_DATA;
    }
    std::uint8_t* const window = state->window;
    std::uint32_t position = state->windowPosition;
    std::uint32_t left = length;
    while (left > 0) {
        if (r.count >= 8) {
            // Whole bytes still in the bit buffer go first.
            window[position++] = static_cast<std::uint8_t>(r.bits);
            Drop(r, 8);
            --left;
        } else if (r.next < r.end) {
            // Byte-aligned and empty: copy straight from the input buffer.
            r.bits = 0;
            std::uint32_t chunk = static_cast<std::uint32_t>(r.end - r.next);
            if (chunk > left) chunk = left;
            if (chunk > INFLATE_WINDOW_SIZE - position) chunk = INFLATE_WINDOW_SIZE - position;
            std::memcpy(window + position, r.next, chunk);
            r.next += chunk;
            position += chunk;
            left -= chunk;
        } else {
            Need(state, r, 8);
            continue;
        }
        if (position == INFLATE_WINDOW_SIZE) {
            position = 0;
            FlushWindow(state, INFLATE_WINDOW_SIZE);
        }
    }
    SaveReader(state, r);
    state->windowPosition = position;
    return BLOCK_OK;
}

// A block with the fixed codes (RFC 1951, 3.2.6). Their tables are built at
// the first fixed block of an entry and kept until the entry ends.
template <const InflateMethod& M>
int InflateFixedBlock(InflateState* state) {
    if (state->fixedLiteralTable == nullptr) {
        std::uint8_t lengths[LITERAL_LENGTH_SYMBOLS];
        std::uint32_t symbol = 0;
        for (const FixedLengthRange& range : FIXED_LITERAL_LENGTHS) {
            while (symbol < range.end) lengths[symbol++] = range.length;
        }
        state->fixedLiteralBits = FIXED_LITERAL_LOOKUP_BITS;
        int built = BuildHuffmanTable(lengths, LITERAL_LENGTH_SYMBOLS, LITERAL_LENGTH_SIMPLE_VALUES,
                                      M.lengthBases, M.lengthExtraBits, M.encoding,
                                      &state->fixedLiteralTable, &state->fixedLiteralBits);
        if (built != TABLE_OK) {
            FreeHuffmanTable(state->fixedLiteralTable);
            state->fixedLiteralTable = nullptr;
            return built;
        }
        std::memset(lengths, FIXED_DISTANCE_LENGTH, DISTANCE_SYMBOLS);
        state->fixedDistanceBits = FIXED_DISTANCE_LOOKUP_BITS;
        built = BuildHuffmanTable(lengths, DISTANCE_SYMBOLS, 0, DISTANCE_BASES,
                                  DISTANCE_EXTRA_BITS, M.encoding, &state->fixedDistanceTable,
                                  &state->fixedDistanceBits);
        if (built > TABLE_INCOMPLETE) {
            FreeHuffmanTable(state->fixedLiteralTable);
            state->fixedLiteralTable = nullptr;
            state->fixedDistanceTable = nullptr;
            return built;
        }
    }
    return DecodeCodes<M>(state, state->fixedLiteralTable, state->fixedLiteralBits,
                          state->fixedDistanceTable, state->fixedDistanceBits) != 0
               ? BLOCK_BAD_DATA
               : BLOCK_OK;
}

// Maps a table result to the block result: an incomplete code is bad data.
inline int TableFailure(int built) { return built == TABLE_INCOMPLETE ? BLOCK_BAD_DATA : built; }

// A block with dynamic codes (RFC 1951, 3.2.7). Every table it builds is
// released on every way out.
template <const InflateMethod& M>
int InflateDynamicBlock(InflateState* state) {
    BitReader r = LoadReader(state);
    const std::uint32_t literalCount = Take(state, r, HLIT_BITS) + HLIT_BASE;
    const std::uint32_t distanceCount = Take(state, r, HDIST_BITS) + HDIST_BASE;
    const std::uint32_t codeLengthCount = Take(state, r, HCLEN_BITS) + HCLEN_BASE;
    // HLIT 30 and 31 would define the symbols 286 and 287, which never occur.
    if (literalCount > MAX_DYNAMIC_LITERAL_LENGTH_CODES) {
        SaveReader(state, r);
        return BLOCK_BAD_DATA;
    }

    std::uint8_t codeLengthLengths[CODE_LENGTH_SYMBOLS] = {};
    for (std::uint32_t i = 0; i < codeLengthCount; ++i) {
        codeLengthLengths[CODE_LENGTH_ORDER[i]] =
            static_cast<std::uint8_t>(Take(state, r, CODE_LENGTH_LENGTH_BITS));
    }
    HuffmanEntry* codeLengthTable = nullptr;
    std::uint32_t codeLengthBits = CODE_LENGTH_LOOKUP_BITS;
    int built = BuildHuffmanTable(codeLengthLengths, CODE_LENGTH_SYMBOLS, CODE_LENGTH_SYMBOLS,
                                  nullptr, nullptr, M.encoding, &codeLengthTable, &codeLengthBits);
    if (built != TABLE_OK || codeLengthTable == nullptr) {
        // An empty code length code cannot describe any length.
        SaveReader(state, r);
        return built != TABLE_OK ? TableFailure(built) : BLOCK_BAD_DATA;
    }

    // Literal/length and distance lengths form one sequence (a repeat may
    // run from one into the other).
    std::uint8_t lengths[MAX_DYNAMIC_LITERAL_LENGTH_CODES + DISTANCE_SYMBOLS];
    const std::uint32_t total = literalCount + distanceCount;
    std::uint32_t previous = 0;
    std::uint32_t i = 0;
    int outcome = BLOCK_OK;
    while (i < total) {
        Need(state, r, codeLengthBits);
        const HuffmanEntry e = codeLengthTable[LowBits(r.bits, codeLengthBits)];
        Drop(r, EntryBits(e));
        const std::uint32_t symbol = EntryValue(e);
        // Only the value and bits count here: a complete code of at most 7
        // bits needs no sub-table, and an invented code carries a value too.
        if (symbol < REPEAT_PREVIOUS_SYMBOL) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            previous = symbol;
            continue;
        }
        std::uint32_t repeat;
        std::uint32_t fill = 0;
        if (symbol == REPEAT_PREVIOUS_SYMBOL) {
            repeat = REPEAT_PREVIOUS_BASE + Take(state, r, REPEAT_PREVIOUS_BITS);
            fill = previous;
        } else if (symbol == SHORT_ZERO_RUN_SYMBOL) {
            repeat = SHORT_ZERO_RUN_BASE + Take(state, r, SHORT_ZERO_RUN_BITS);
            previous = 0;
        } else {
            repeat = LONG_ZERO_RUN_BASE + Take(state, r, LONG_ZERO_RUN_BITS);
            previous = 0;
        }
        if (repeat > total - i) {
            outcome = BLOCK_BAD_DATA;
            break;
        }
        std::memset(lengths + i, static_cast<int>(fill), repeat);
        i += repeat;
    }
    FreeHuffmanTable(codeLengthTable);
    SaveReader(state, r);
    if (outcome != BLOCK_OK) return outcome;

    HuffmanEntry* literalTable = nullptr;
    std::uint32_t literalBits = DYNAMIC_LITERAL_LOOKUP_BITS;
    built = BuildHuffmanTable(lengths, literalCount, LITERAL_LENGTH_SIMPLE_VALUES, M.lengthBases,
                              M.lengthExtraBits, M.encoding, &literalTable, &literalBits);
    if (built != TABLE_OK) return TableFailure(built);
    HuffmanEntry* distanceTable = nullptr;
    std::uint32_t distanceBits = DYNAMIC_DISTANCE_LOOKUP_BITS;
    built = BuildHuffmanTable(lengths + literalCount, distanceCount, 0, DISTANCE_BASES,
                              DISTANCE_EXTRA_BITS, M.encoding, &distanceTable, &distanceBits);
    if (built != TABLE_OK) {
        FreeHuffmanTable(literalTable);
        return TableFailure(built);
    }
    const int decoded = DecodeCodes<M>(state, literalTable, literalBits, distanceTable, distanceBits);
    FreeHuffmanTable(literalTable);
    FreeHuffmanTable(distanceTable);
    return decoded != 0 ? BLOCK_BAD_DATA : BLOCK_OK;
}

// One block: its header (RFC 1951, 3.2.3), then its data.
template <const InflateMethod& M>
int InflateBlock(InflateState* state, bool* last) {
    BitReader r = LoadReader(state);
    *last = Take(state, r, BLOCK_FINAL_BITS) != 0;
    const std::uint32_t type = Take(state, r, BLOCK_TYPE_BITS);
    SaveReader(state, r);
    switch (type) {
        case BLOCK_TYPE_STORED: return InflateStoredBlock<M>(state);
        case BLOCK_TYPE_FIXED: return InflateFixedBlock<M>(state);
        case BLOCK_TYPE_DYNAMIC: return InflateDynamicBlock<M>(state);
        default: return BLOCK_BAD_TYPE_OR_CODE;  // type 3 is reserved
    }
}

void ReleaseFixedTables(InflateState* state) {
    FreeHuffmanTable(state->fixedLiteralTable);
    FreeHuffmanTable(state->fixedDistanceTable);
    state->fixedLiteralTable = nullptr;
    state->fixedDistanceTable = nullptr;
}

template <const InflateMethod& M>
void InflateEntry(InflateState* state) {
    for (;;) {
        bool last = false;
        if (InflateBlock<M>(state, &last) != BLOCK_OK) {
            RecordFirstResult(state->context, RC_BAD_DATA);
            ReleaseFixedTables(state);
            return;
        }
        if (last || state->context->result != RC_OK) break;
    }
    // What the window still holds, also after a cancel or a failed write.
    FlushWindow(state, state->windowPosition);
    ReleaseFixedTables(state);
}

}  // namespace

InflateState::InflateState() = default;

InflateState::~InflateState() { ReleaseFixedTables(this); }

void InflateState::Attach(EntryReader* reader, std::uint8_t* runWindow, ArchiveContext* archive,
                          EntryState* entry) {
    byteSource = reader;
    window = runWindow;
    context = archive;
    entryState = entry;
}

void InflateState::Idle() {}

void Inflate(InflateState* state, std::uint32_t method) {
    state->method = method;
    state->windowPosition = 0;
    state->bitBuffer = 0;
    state->bitCount = 0;
    state->bytesPastEnd = 0;
    if (method == METHOD_DEFLATE) {
        InflateEntry<DEFLATE_METHOD>(state);
    } else if (method == METHOD_DEFLATE64) {
        InflateEntry<DEFLATE64_METHOD>(state);
    } else {
        RecordFirstResult(state->context, RC_UNSUPPORTED_METHOD);
    }
}
