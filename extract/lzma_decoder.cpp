// LZMA decoding for one entry, as a codec with no I/O of its own.
//
// The stream is a range-coded sequence of literals, matches and repeated
// matches over a sliding dictionary; every decision is a bit coded with an
// adaptive probability. The model (the probabilities, in the layout of Igor
// Pavlov's LZMA format description, as in the LZMA SDK) and the
// dictionary are allocated once per entry, in one block.
//
// Why it is quick, with no code of its own per CPU:
//  - The range decoder's registers, the input pointer and the window
//    position live in locals of one loop that decodes symbol after symbol;
//    the input is a plain pointer with one compare per byte taken, and the
//    source is asked for more only when a buffer is used up (mid-symbol is
//    fine: the source is pulled, not pushed, so no decoding state needs to
//    be resumable).
//  - The loop runs up to a limit (the dictionary's end, the next 64 KiB
//    piece for the sink, the declared size) that no literal can pass; only
//    a match that crosses it is cut and finished after the piece is handed on.
//  - Matches are copied in 8-byte words where the distance allows; until
//    the window wraps they may overshoot into bytes not yet written.
//
// Hostile data: a distance before the entry's first byte or beyond the
// dictionary, output past the declared size, an end marker before it, data
// that ends before the stream does, and a stream that goes on at the
// declared size where flag bit 1 says an end marker follows, are BAD_DATA.
#include "extract/lzma_decoder.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The range coder, as Igor Pavlov's LZMA format description lays it out.
using Prob = std::uint16_t;
constexpr std::uint32_t PROB_BITS = 11;
constexpr std::uint32_t PROB_ONE = 1u << PROB_BITS;
constexpr Prob PROB_INITIAL = PROB_ONE / 2;
constexpr std::uint32_t MOVE_BITS = 5;
constexpr std::uint32_t RANGE_TOP = 1u << 24;
constexpr std::uint32_t RANGE_INIT_BYTES = 5;

// Literal and match states: below LITERAL_STATES the last symbol was a literal.
constexpr std::uint32_t STATES = 12;
constexpr std::uint32_t LITERAL_STATES = 7;
constexpr std::uint32_t STATE_AFTER_MATCH[2] = {7, 10};
constexpr std::uint32_t STATE_AFTER_REP[2] = {8, 11};
constexpr std::uint32_t STATE_AFTER_SHORT_REP[2] = {9, 11};

// The properties byte: (pb * 5 + lp) * 9 + lc.
constexpr std::uint32_t MAX_LC = 8;
constexpr std::uint32_t MAX_LP = 4;
constexpr std::uint32_t MAX_PB = 4;
constexpr std::uint32_t PROPERTIES_LIMIT = (MAX_PB + 1) * (MAX_LP + 1) * (MAX_LC + 1);
constexpr std::uint32_t MAX_POS_STATES = 1u << MAX_PB;
constexpr std::uint32_t LITERAL_CODER_SIZE = 0x300;

// Lengths: 2 + low (3 bits), 10 + mid (3 bits) or 18 + high (8 bits).
constexpr std::uint32_t MATCH_MIN_LENGTH = 2;
constexpr std::uint32_t LENGTH_LOW_BITS = 3;
constexpr std::uint32_t LENGTH_MID_BITS = 3;
constexpr std::uint32_t LENGTH_HIGH_BITS = 8;
constexpr std::uint32_t LENGTH_LOW_SYMBOLS = 1u << LENGTH_LOW_BITS;
constexpr std::uint32_t LENGTH_MID_SYMBOLS = 1u << LENGTH_MID_BITS;

// Distances: a 6-bit slot per length state (lengths 2, 3, 4, 5 and more);
// slots 4 to 13 take their low bits from reverse trees of their own, the
// higher ones direct bits and then 4 aligned bits.
constexpr std::uint32_t DISTANCE_STATES = 4;
constexpr std::uint32_t POS_SLOT_BITS = 6;
constexpr std::uint32_t START_POS_MODEL_INDEX = 4;
constexpr std::uint32_t END_POS_MODEL_INDEX = 14;
constexpr std::uint32_t FULL_DISTANCES = 1u << (END_POS_MODEL_INDEX >> 1);
constexpr std::uint32_t ALIGN_BITS = 4;
// The distance an end marker codes (slot 63, every bit set), less one.
constexpr std::uint32_t END_MARKER_REP = 0xFFFFFFFFu;

// The dictionary as xz-utils sizes it (at least 4 KiB, rounded up to 16
// bytes), so that the two accept the same distances.
constexpr std::uint64_t MIN_DICTIONARY = 4096;
constexpr std::uint64_t DICTIONARY_ROUNDING = 16;
// Bytes behind the window that a word-wise copy may write past its end.
constexpr std::uint32_t COPY_SLACK = 8;
// The sink gets pieces of at most this much.
constexpr std::uint32_t PIECE_SIZE = 65536;

struct LengthModel {
    Prob choice;
    Prob choice2;
    Prob low[MAX_POS_STATES][LENGTH_LOW_SYMBOLS];
    Prob mid[MAX_POS_STATES][LENGTH_MID_SYMBOLS];
    Prob high[1u << LENGTH_HIGH_BITS];
};

// Every probability but the literals', which follow it in the same block
// (LITERAL_CODER_SIZE << (lc + lp) of them).
struct Model {
    Prob isMatch[STATES][MAX_POS_STATES];
    Prob isRep[STATES];
    Prob isRepG0[STATES];
    Prob isRepG1[STATES];
    Prob isRepG2[STATES];
    Prob isRep0Long[STATES][MAX_POS_STATES];
    Prob posSlot[DISTANCE_STATES][1u << POS_SLOT_BITS];
    // Indexed from 1 by slot, as the reverse trees of slots 4 to 13 start
    // at specPos[distance base - slot]; element 0 is never used.
    Prob specPos[1 + FULL_DISTANCES - END_POS_MODEL_INDEX];
    Prob align[1u << ALIGN_BITS];
    LengthModel length;
    LengthModel repLength;
};
static_assert(sizeof(Model) % sizeof(Prob) == 0 && alignof(Model) == alignof(Prob), "a model is probabilities only");

// What the input feeds once the data has ended: zeros, which decode to
// something, while the decoder's checks see that the data ended.
const std::uint8_t PAST_END[64] = {};

struct Decoder {
    const std::uint8_t* next;
    const std::uint8_t* end;
    CodecSource* source;
    bool inputEnded;  // a byte was needed past the entry's data
    bool stopped;     // the source or the sink stopped decoding

    Model* model;
    Prob* literals;
    std::uint32_t lc;
    std::uint32_t lpMask;
    std::uint32_t pbMask;

    std::uint32_t range;
    std::uint32_t code;
    std::uint32_t state;
    std::uint32_t rep0, rep1, rep2, rep3;  // distances less one
    std::uint32_t pendingLength;           // of a match cut at a limit

    // The dictionary: window[0, size), written at pos; bytes from flushed
    // to pos are not yet handed on; once wrapped, all of it is history.
    std::uint8_t* window;
    std::uint32_t size;
    std::uint32_t pos;
    std::uint32_t flushed;
    bool wrapped;
    std::uint32_t positionBase;  // output before window[0], modulo 2^32 (for the position bits)
    std::uint64_t left;          // declared bytes not yet decoded
    CodecSink* sink;
};

// Gives the decoder the source's next bytes; past the end, zeros.
__attribute__((noinline)) void RefillInput(Decoder& d) {
    if (!d.inputEnded) {
        const CodecInputStatus status = PullInput(d.source, &d.next, &d.end);
        if (status == CodecInputStatus::MORE) return;
        d.inputEnded = true;
        if (status == CodecInputStatus::STOPPED) d.stopped = true;
    }
    d.next = PAST_END;
    d.end = PAST_END + sizeof PAST_END;
}

inline std::uint8_t TakeByte(Decoder& d) {
    if (d.next == d.end) RefillInput(d);
    return *d.next++;
}

// Where the byte distance back from pos lies; expects distance <= size.
inline std::uint32_t Back(std::uint32_t pos, std::uint32_t distance, std::uint32_t size) {
    return pos >= distance ? pos - distance : pos + size - distance;
}

inline void Copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

// Copies n bytes forward, so that a source overlapping its destination
// repeats the recent bytes. A word reads only bytes already final: those
// at least 8 behind the destination, or any ahead of it (which the copy
// reaches only after reading them).
inline void CopyForward(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
    if (from > to || to - from >= 8) {
        for (; n >= 8; n -= 8, to += 8, from += 8) Copy8(to, from);
    }
    while (n-- > 0) *to++ = *from++;
}

// A copy whose source runs over the window's end: rare, so out of line.
__attribute__((noinline)) void CopyAcrossEnd(std::uint8_t* window, std::uint32_t size, std::uint32_t pos,
                                             std::uint32_t from, std::uint32_t n) {
    const std::uint32_t first = size - from;
    CopyForward(window + pos, window + from, first);
    CopyForward(window + pos + first, window, n - first);
}

// Copies n bytes from distance back to pos; pos + n <= size, distance <= size.
inline void CopyMatch(std::uint8_t* window, std::uint32_t size, std::uint32_t pos, std::uint32_t distance,
                      std::uint32_t n) {
    const std::uint32_t from = Back(pos, distance, size);
    if (n <= size - from) {
        CopyForward(window + pos, window + from, n);
    } else {
        CopyAcrossEnd(window, size, pos, from, n);
    }
}

enum class Step { LIMIT, END_MARKER, BAD };

// The range decoder's registers and the input pointer, as locals of the
// loop that uses them (so that they stay in registers: the window's byte
// stores may alias anything in memory). The primitives take them by
// reference and are always inlined.
struct RangeRegisters {
    const std::uint8_t* in;
    const std::uint8_t* inEnd;
    std::uint32_t range;
    std::uint32_t code;
};

inline RangeRegisters Registers(const Decoder& d) { return {d.next, d.end, d.range, d.code}; }
inline void Keep(Decoder& d, const RangeRegisters& r) {
    d.next = r.in;
    d.end = r.inEnd;
    d.range = r.range;
    d.code = r.code;
}

__attribute__((noinline)) const std::uint8_t* RefillFrom(Decoder& d, const std::uint8_t* at) {
    d.next = at;
    RefillInput(d);
    return d.next;
}

__attribute__((always_inline)) inline void Normalize(Decoder& d, RangeRegisters& r) {
    if (r.range < RANGE_TOP) {
        if (r.in == r.inEnd) {
            r.in = RefillFrom(d, r.in);
            r.inEnd = d.end;
        }
        r.range <<= 8;
        r.code = r.code << 8 | *r.in++;
    }
}

// One bit with probability *p of a 0, adapting *p (the range decoder's
// DecodeBit).
__attribute__((always_inline)) inline std::uint32_t Bit(Decoder& d, RangeRegisters& r, Prob* p) {
    Normalize(d, r);
    const std::uint32_t bound = (r.range >> PROB_BITS) * *p;
    if (r.code < bound) {
        r.range = bound;
        *p = static_cast<Prob>(*p + ((PROB_ONE - *p) >> MOVE_BITS));
        return 0;
    }
    r.range -= bound;
    r.code -= bound;
    *p = static_cast<Prob>(*p - (*p >> MOVE_BITS));
    return 1;
}

// A bit tree of n bits, top bit first; p[1] is its root.
__attribute__((always_inline)) inline std::uint32_t Tree(Decoder& d, RangeRegisters& r, Prob* p, std::uint32_t n) {
    std::uint32_t i = 1;
    for (std::uint32_t k = 0; k < n; ++k) i = i << 1 | Bit(d, r, p + i);
    return i - (1u << n);
}

// A bit tree of n bits, low bit first.
__attribute__((always_inline)) inline std::uint32_t ReverseTree(Decoder& d, RangeRegisters& r, Prob* p,
                                                                std::uint32_t n) {
    std::uint32_t i = 1;
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t b = Bit(d, r, p + i);
        i = i << 1 | b;
        value |= b << k;
    }
    return value;
}

// The rarer parts of a symbol, written apart and inlined into the loop,
// on the loop's registers (out of it, the trip of the registers through
// memory cost more than the bytes it saved).

// A match length less MATCH_MIN_LENGTH, past its choice bit (which the loop
// decodes: 0 means the low tree, which it decodes too).
__attribute__((always_inline)) inline std::uint32_t LongerLength(Decoder& d, RangeRegisters& r, LengthModel& lm,
                                                                 std::uint32_t posState) {
    std::uint32_t length;
    if (Bit(d, r, &lm.choice2) == 0) {
        length = LENGTH_LOW_SYMBOLS + Tree(d, r, lm.mid[posState], LENGTH_MID_BITS);
    } else {
        length = LENGTH_LOW_SYMBOLS + LENGTH_MID_SYMBOLS + Tree(d, r, lm.high, LENGTH_HIGH_BITS);
    }
    return length;
}

// The distance of a slot from 4 on, less one.
__attribute__((always_inline)) inline std::uint32_t FarDistance(Decoder& d, RangeRegisters& r, std::uint32_t slot) {
    const std::uint32_t directBits = (slot >> 1) - 1;
    std::uint32_t distance = (2 | (slot & 1)) << directBits;
    if (slot < END_POS_MODEL_INDEX) {
        distance += ReverseTree(d, r, d.model->specPos + distance - slot, directBits);
    } else {
        // The bits above the aligned ones, top first, each at probability
        // one half: range halves, and the bit is 1 where code lies in the
        // upper half (t = 0 then, else all ones, undoing the subtraction).
        std::uint32_t high = 0;
        for (std::uint32_t k = directBits - ALIGN_BITS; k > 0; --k) {
            Normalize(d, r);
            r.range >>= 1;
            r.code -= r.range;
            const std::uint32_t t = 0u - (r.code >> 31);
            r.code += r.range & t;
            high = (high << 1) + (t + 1);
        }
        distance += high << ALIGN_BITS;
        distance += ReverseTree(d, r, d.model->align, ALIGN_BITS);
    }
    return distance;
}

// Which earlier distance a repeated match takes, past isRepG0's 1 (the
// second to fourth last); the list moves it to the front.
__attribute__((always_inline)) inline void OlderRep(Decoder& d, RangeRegisters& r, std::uint32_t state,
                                                    std::uint32_t& rep0) {
    std::uint32_t distance;
    if (Bit(d, r, &d.model->isRepG1[state]) == 0) {
        distance = d.rep1;
    } else {
        if (Bit(d, r, &d.model->isRepG2[state]) == 0) {
            distance = d.rep2;
        } else {
            distance = d.rep3;
            d.rep3 = d.rep2;
        }
        d.rep2 = d.rep1;
    }
    d.rep1 = rep0;
    rep0 = distance;
}

// Decodes symbols until the window position reaches limit (a match cut
// there leaves pendingLength), an end marker, or a bad distance. Expects
// pos < size; with limit == pos, one symbol is decoded (the end check: only
// an end marker keeps pos at the limit). Data that ended shows in
// inputEnded, a stop in stopped.
Step DecodeSymbols(Decoder& d, const std::uint32_t limit) {
    RangeRegisters r = Registers(d);
    std::uint32_t state = d.state;
    std::uint32_t rep0 = d.rep0;
    std::uint32_t pos = d.pos;
    std::uint8_t* const window = d.window;
    const std::uint32_t size = d.size;
    Model* const m = d.model;
    Prob* const literals = d.literals;
    const std::uint32_t lc = d.lc;
    const std::uint32_t lpMask = d.lpMask;
    const std::uint32_t pbMask = d.pbMask;
    const std::uint32_t positionBase = d.positionBase;
    // Bytes a distance may reach back: the whole window once it wrapped.
    const bool wrapped = d.wrapped;
    Step outcome = Step::LIMIT;

    for (;;) {
        const std::uint32_t position = positionBase + pos;
        const std::uint32_t posState = position & pbMask;
        const bool afterLiteral = state < LITERAL_STATES;
        if (Bit(d, r, &m->isMatch[state][posState]) == 0) {
            const std::uint32_t previous = window[(pos == 0 ? size : pos) - 1];
            Prob* const p = literals + LITERAL_CODER_SIZE * (((position & lpMask) << lc) + (previous >> (8 - lc)));
            // After a match a literal is coded against the byte at the last
            // distance: while its bits agree with that byte's, they use the
            // probabilities p[0x100 + matchBit * 0x100 + symbol], after the
            // first difference the plain ones p[symbol]. offs is 0x100
            // while they agree and 0 after, so that offs + matchBit selects
            // the set without a branch; a literal after a literal starts
            // with offs 0, the plain coding.
            std::uint32_t symbol = 1;
            if (afterLiteral) {
                do symbol = symbol << 1 | Bit(d, r, p + symbol);
                while (symbol < 0x100);
            } else {
                std::uint32_t matchByte = window[Back(pos, rep0 + 1, size)];
                std::uint32_t offs = 0x100;
                do {
                    matchByte <<= 1;
                    const std::uint32_t matchBit = matchByte & offs;
                    const std::uint32_t b = Bit(d, r, p + offs + matchBit + symbol);
                    symbol = symbol << 1 | b;
                    offs &= b != 0 ? matchBit : ~matchBit;
                } while (symbol < 0x100);
            }
            window[pos++] = static_cast<std::uint8_t>(symbol);
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            if (pos >= limit) break;
            continue;
        }

        LengthModel* lengthModel;
        const bool newMatch = Bit(d, r, &m->isRep[state]) == 0;
        if (newMatch) {
            lengthModel = &m->length;
            state = STATE_AFTER_MATCH[afterLiteral ? 0 : 1];
        } else {
            // The last distances reach back no further than they did; only
            // at the entry's first byte is there nothing to repeat.
            if (pos == 0 && !wrapped) {
                outcome = Step::BAD;
                break;
            }
            if (Bit(d, r, &m->isRepG0[state]) == 0) {
                if (Bit(d, r, &m->isRep0Long[state][posState]) == 0) {
                    state = STATE_AFTER_SHORT_REP[afterLiteral ? 0 : 1];
                    window[pos] = window[Back(pos, rep0 + 1, size)];
                    ++pos;
                    if (pos >= limit) break;
                    continue;
                }
            } else {
                OlderRep(d, r, state, rep0);
            }
            lengthModel = &m->repLength;
            state = STATE_AFTER_REP[afterLiteral ? 0 : 1];
        }
        std::uint32_t len;
        if (Bit(d, r, &lengthModel->choice) == 0) {
            len = Tree(d, r, lengthModel->low[posState], LENGTH_LOW_BITS);
        } else {
            len = LongerLength(d, r, *lengthModel, posState);
        }

        if (newMatch) {
            d.rep3 = d.rep2;
            d.rep2 = d.rep1;
            d.rep1 = rep0;
            const std::uint32_t lengthState = len < DISTANCE_STATES - 1 ? len : DISTANCE_STATES - 1;
            rep0 = Tree(d, r, m->posSlot[lengthState], POS_SLOT_BITS);
            if (rep0 >= START_POS_MODEL_INDEX) {
                rep0 = FarDistance(d, r, rep0);
            }
            if (rep0 == END_MARKER_REP) {
                outcome = Step::END_MARKER;
                break;
            }
            // Nothing before the entry's first byte, nothing beyond the dictionary.
            if (rep0 >= (wrapped ? size : pos)) {
                outcome = Step::BAD;
                break;
            }
        }

        len += MATCH_MIN_LENGTH;
        const std::uint32_t room = limit - pos;
        const std::uint32_t now = len <= room ? len : room;
        if (!wrapped && rep0 >= 8 - 1) {
            // Until the window wraps, nothing after pos is history yet: the
            // copy may go on in whole words past its end (into the slack
            // behind the window at most), where later output overwrites it.
            std::uint8_t* to = window + pos;
            const std::uint8_t* from = to - (rep0 + 1);
            std::uint8_t* const end = to + now;
            do {
                Copy8(to, from);
                to += 8;
                from += 8;
            } while (to < end);
        } else {
            CopyMatch(window, size, pos, rep0 + 1, now);
        }
        pos += now;
        if (now < len) {
            d.pendingLength = len - now;
            break;
        }
        if (pos >= limit) break;
    }
    Keep(d, r);
    d.state = state;
    d.rep0 = rep0;
    d.pos = pos;
    return outcome;
}

// Hands on what the window holds beyond flushed.
__attribute__((cold)) void Flush(Decoder& d) {
    const std::uint32_t n = d.pos - d.flushed;
    d.flushed = d.pos;
    if (n != 0 && !d.sink->write(d.sink, d.window + d.pos - n, n)) d.stopped = true;
}

// Takes the byte a range decoder that normalizes before each bit has not
// yet taken after its last one.
__attribute__((cold)) void NormalizeAtEnd(Decoder& d) {
    if (d.range < RANGE_TOP) {
        d.range <<= 8;
        d.code = d.code << 8 | TakeByte(d);
    }
}

// The stream after the declared size's last byte: with flag bit 1 an end
// marker; without it, nothing or an end marker (as some writers put one
// there regardless). Either way the range decoder must then be finished, as
// an encoder's flush leaves it: code 0, and no byte missing.
__attribute__((cold)) LzmaResult FinishStream(Decoder& d, bool endMarker) {
    NormalizeAtEnd(d);
    if (endMarker || d.code != 0) {
        if (DecodeSymbols(d, d.pos) != Step::END_MARKER) return d.stopped ? LzmaResult::STOPPED : LzmaResult::BAD_DATA;
        NormalizeAtEnd(d);
    }
    if (d.stopped) return LzmaResult::STOPPED;
    if (d.inputEnded || d.code != 0) return LzmaResult::BAD_DATA;
    return LzmaResult::OK;
}

__attribute__((cold)) LzmaResult Decode(Decoder& d, bool endMarker) {
    for (;;) {
        if (d.left == 0) return FinishStream(d, endMarker);
        // Up to the dictionary's end, the next piece's end, the declared size.
        std::uint32_t limit = d.size - d.flushed > PIECE_SIZE ? d.flushed + PIECE_SIZE : d.size;
        if (d.left < limit - d.pos) limit = d.pos + static_cast<std::uint32_t>(d.left);
        const std::uint32_t start = d.pos;
        Step step = Step::LIMIT;
        if (d.pendingLength != 0) {
            const std::uint32_t room = limit - d.pos;
            const std::uint32_t now = d.pendingLength <= room ? d.pendingLength : room;
            CopyMatch(d.window, d.size, d.pos, d.rep0 + 1, now);
            d.pos += now;
            d.pendingLength -= now;
        }
        if (d.pendingLength == 0 && d.pos < limit) step = DecodeSymbols(d, limit);
        if (d.stopped) return LzmaResult::STOPPED;
        if (step != Step::LIMIT || d.inputEnded) return LzmaResult::BAD_DATA;  // an end marker before the size
        d.left -= d.pos - start;
        if (d.pos == d.size || d.pos - d.flushed >= PIECE_SIZE || d.left == 0) {
            Flush(d);
            if (d.stopped) return LzmaResult::STOPPED;
        }
        if (d.pos == d.size) {
            d.positionBase += d.size;
            d.pos = d.flushed = 0;
            d.wrapped = true;
        }
        if (d.left == 0 && d.pendingLength != 0) return LzmaResult::BAD_DATA;  // a match past the size
    }
}

inline std::uint32_t ReadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

__attribute__((cold)) LzmaResult DecodeLzma(const LzmaEntry& entry, CodecSource* source, CodecSink* sink) {
    Decoder d = {};
    d.source = source;
    d.next = source->next;
    d.end = source->end;
    d.sink = sink;

    std::uint8_t header[LZMA_HEADER_SIZE];
    for (std::uint8_t& byte : header) byte = TakeByte(d);
    if (d.stopped) return LzmaResult::STOPPED;
    const std::uint32_t propertiesSize = static_cast<std::uint32_t>(header[2]) | header[3] << 8;
    const std::uint32_t properties = header[LZMA_ZIP_HEADER_SIZE];
    if (d.inputEnded || propertiesSize != LZMA_PROPERTIES_SIZE || properties >= PROPERTIES_LIMIT) {
        return LzmaResult::BAD_DATA;
    }
    d.lc = properties % (MAX_LC + 1);
    const std::uint32_t lp = properties / (MAX_LC + 1) % (MAX_LP + 1);
    const std::uint32_t pb = properties / ((MAX_LC + 1) * (MAX_LP + 1));
    d.lpMask = (1u << lp) - 1;
    d.pbMask = (1u << pb) - 1;

    // The window: the dictionary, but never more than the entry needs (and
    // at least one byte, for the end check of an empty entry).
    std::uint64_t dictionary = ReadLE32(header + LZMA_ZIP_HEADER_SIZE + 1);
    if (dictionary < MIN_DICTIONARY) dictionary = MIN_DICTIONARY;
    dictionary = (dictionary + DICTIONARY_ROUNDING - 1) & ~(DICTIONARY_ROUNDING - 1);
    std::uint64_t windowSize = dictionary < entry.declaredSize ? dictionary : entry.declaredSize;
    if (windowSize == 0) windowSize = 1;
    // Positions in the window are 32-bit.
    if (windowSize > 0xFFFFFFFFu) return LzmaResult::NO_MEMORY;
    const std::size_t probabilities = sizeof(Model) / sizeof(Prob) + (LITERAL_CODER_SIZE << (d.lc + lp));
    const std::size_t modelBytes = probabilities * sizeof(Prob);
    if (windowSize > static_cast<std::size_t>(-1) - modelBytes - COPY_SLACK) return LzmaResult::NO_MEMORY;
    auto* block =
        static_cast<std::uint8_t*>(std::malloc(modelBytes + static_cast<std::size_t>(windowSize) + COPY_SLACK));
    if (block == nullptr) return LzmaResult::NO_MEMORY;
    Prob* const probs = reinterpret_cast<Prob*>(block);
    for (std::size_t i = 0; i < probabilities; ++i) probs[i] = PROB_INITIAL;
    d.model = reinterpret_cast<Model*>(block);
    d.literals = probs + sizeof(Model) / sizeof(Prob);
    d.window = block + modelBytes;
    d.size = static_cast<std::uint32_t>(windowSize);
    d.window[d.size - 1] = 0;  // the byte "before" the first: literals start from 0
    d.left = entry.declaredSize;

    // The range decoder starts with a zero byte and the code's four bytes.
    LzmaResult result = LzmaResult::BAD_DATA;
    const std::uint8_t first = TakeByte(d);
    for (std::uint32_t i = 1; i < RANGE_INIT_BYTES; ++i) d.code = d.code << 8 | TakeByte(d);
    d.range = 0xFFFFFFFFu;
    if (d.stopped) {
        result = LzmaResult::STOPPED;
    } else if (first == 0 && !d.inputEnded) {
        result = Decode(d, entry.endMarker);
    }
    std::free(block);
    source->next = d.next >= PAST_END && d.next <= PAST_END + sizeof PAST_END ? source->end : d.next;
    return result;
}
