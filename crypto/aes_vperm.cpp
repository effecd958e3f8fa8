// Counter mode on SSSE3 alone, for CPUs without AES-NI: the vector-permute
// AES of Mike Hamburg ("Accelerating AES with Vector Permute Instructions",
// CHES 2009). PSHUFB looks up 16 entries at once, indexed by the low four
// bits of each byte, so every byte-wide table of the cipher is split by
// nibble. The S-box inverse is taken in GF(2^8) seen as GF(2^4)^2, where
// inverses and products of nibbles are such 16-entry tables; the state is
// held in the basis that makes this cheap. No lookup depends on a secret
// address, so the path also runs in constant time, unlike the tables.
//
// The lookup tables below (nibble inverses, input transform, and the S-box
// outputs times 1 and 2 in that basis, and the last round's output in the
// standard basis) are the ones published with the paper, as OpenSSL's
// vpaes-x86_64.pl also carries them. Everything else is worked out here:
// round keys come from the portable schedule (crypto/aes.cpp) moved into
// the basis, and the byte moves of ShiftRows and MixColumns are derived
// from their definitions at compile time.
//
// ShiftRows is never done on the state: after round r the state is held
// with the bytes moved by SR^-r, so MixColumns' rotations within a column
// become the fixed byte moves of that layout (one of four, by r mod 4),
// and one move at the end gives the standard order.
#include <emmintrin.h>
#include <tmmintrin.h>

#include "crypto/cipher_paths.h"
#include "crypto/secure_wipe.h"

namespace {

#define ZELTO_VPERM __attribute__((target("sse2,ssse3"), always_inline)) inline

// Byte moves in PSHUFB's form: result[i] = source[index[i]].
struct alignas(16) ByteMove {
    std::uint8_t index[16];
};

// First `first`, then `second`.
constexpr ByteMove Then(const ByteMove& first, const ByteMove& second) {
    ByteMove m{};
    for (int i = 0; i < 16; ++i) m.index[i] = first.index[second.index[i]];
    return m;
}

constexpr ByteMove Power(const ByteMove& move, int n) {
    ByteMove m{};
    for (int i = 0; i < 16; ++i) m.index[i] = static_cast<std::uint8_t>(i);
    for (int k = 0; k < n; ++k) m = Then(m, move);
    return m;
}

// Bytes are column-major (byte 4c + r is row r of column c), as FIPS-197 3.4.
// ShiftRows: row r of column c comes from column c + r.
constexpr ByteMove MakeShiftRows() {
    ByteMove m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m.index[4 * c + r] = static_cast<std::uint8_t>(4 * ((c + r) % 4) + r);
    return m;
}

// Row r of a column from row r + 1 of the same column: with the identity,
// twice and three times this, MixColumns' row 2 3 1 1 (FIPS-197 5.1.3).
constexpr ByteMove MakeColumnRotation() {
    ByteMove m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m.index[4 * c + r] = static_cast<std::uint8_t>(4 * c + (r + 1) % 4);
    return m;
}

constexpr ByteMove SHIFT_ROWS = MakeShiftRows();
constexpr ByteMove COLUMN_ROTATION = MakeColumnRotation();

// For each layout r mod 4 (state held as SR^-r of the true state):
// `shiftRows` is SR^r, which moves the layout's bytes back to the true
// order (the output); SR^-r, into the layout (round keys), is entry
// (4 - r) mod 4. `forward` / `backward` are the column rotation by one and
// by three as seen in the layout.
struct LayoutMoves {
    ByteMove shiftRows[4];
    ByteMove forward[4];
    ByteMove backward[4];
};

constexpr int ToLayout(std::uint32_t r) { return static_cast<int>((4 - r % 4) % 4); }

constexpr LayoutMoves MakeLayoutMoves() {
    LayoutMoves l{};
    for (int r = 0; r < 4; ++r) l.shiftRows[r] = Power(SHIFT_ROWS, r);
    for (int r = 0; r < 4; ++r) {
        const ByteMove& fromLayout = l.shiftRows[r];
        const ByteMove& toLayout = l.shiftRows[ToLayout(r)];
        l.forward[r] = Then(Then(fromLayout, COLUMN_ROTATION), toLayout);
        l.backward[r] = Then(Then(fromLayout, Power(COLUMN_ROTATION, 3)), toLayout);
    }
    return l;
}

alignas(16) constexpr LayoutMoves LAYOUT = MakeLayoutMoves();
static_assert(LAYOUT.shiftRows[1].index[1] == 5 && LAYOUT.shiftRows[ToLayout(1)].index[1] == 13,
              "ShiftRows moves row 1 left by one column");

// Two 16-entry tables, by low and by high nibble; their XOR is the result.
struct alignas(16) NibbleTables {
    std::uint64_t low[2];
    std::uint64_t high[2];
};

// The tables of the paper, as 64-bit halves (bytes in little-endian order).
// Nibble inverses in GF(2^4) ("inv") and the quotient table ("inva"); 0x80 makes PSHUFB give 0.
alignas(16) constexpr std::uint64_t NIBBLE_INVERSE[2] = {0x0E05060F0D080180ull, 0x040703090A0B0C02ull};
alignas(16) constexpr std::uint64_t NIBBLE_QUOTIENT[2] = {0x01040A060F0B0780ull, 0x030D0E0C02050809ull};
// From the standard basis into the basis of the state.
constexpr NibbleTables INPUT_TRANSFORM = {{0xC2B2E8985A2A7000ull, 0xCABAE09052227808ull},
                                          {0x4C01307D317C4D00ull, 0xCD80B1FCB0FDCC81ull}};
// The S-box's linear part times 1 and times 2, in the state's basis.
constexpr NibbleTables SBOX_TIMES_1 = {{0xB19BE18FCB503E00ull, 0xA5DF7A6E142AF544ull},
                                       {0x3618D415FAE22300ull, 0x3BF7CCC10D2ED9EFull}};
constexpr NibbleTables SBOX_TIMES_2 = {{0xE27A93C60B712400ull, 0x5EB7E955BC982FCDull},
                                       {0x69EB88400AE12900ull, 0xC2A163C8AB82234Aull}};
// The S-box's linear part, in the standard basis (the last round).
constexpr NibbleTables SBOX_OUTPUT = {{0xD0D26D176FBDC700ull, 0x15AABF7AC502A878ull},
                                      {0xCFE474A55FBB6A00ull, 0x8E1E90D1412B35FAull}};

// The S-box's constant (FIPS-197 5.1.1), added through the round keys
// instead; in the state's basis it is INPUT_TRANSFORM of 0x63.
constexpr std::uint8_t SBOX_CONSTANT = 0x63;
constexpr std::uint8_t SBOX_CONSTANT_IN_BASIS = 0x5B;
static_assert(((INPUT_TRANSFORM.low[0] >> 8 * (SBOX_CONSTANT & 15)) ^
               (INPUT_TRANSFORM.high[0] >> 8 * (SBOX_CONSTANT >> 4))) % 256 == SBOX_CONSTANT_IN_BASIS,
              "the S-box constant in the state's basis");

ZELTO_VPERM __m128i Load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

ZELTO_VPERM __m128i Lookup(const NibbleTables& t, __m128i lowNibbles, __m128i highNibbles) {
    return _mm_xor_si128(_mm_shuffle_epi8(Load(t.low), lowNibbles),
                         _mm_shuffle_epi8(Load(t.high), highNibbles));
}

ZELTO_VPERM void SplitNibbles(__m128i x, __m128i& low, __m128i& high) {
    const __m128i mask = _mm_set1_epi8(0x0F);
    high = _mm_srli_epi32(_mm_andnot_si128(mask, x), 4);
    low = _mm_and_si128(x, mask);
}

ZELTO_VPERM __m128i ToBasis(__m128i x) {
    __m128i low, high;
    SplitNibbles(x, low, high);
    return Lookup(INPUT_TRANSFORM, low, high);
}

// The inverse of each byte as two nibble indices (io, jo) for the output tables.
ZELTO_VPERM void InverseIndices(__m128i x, __m128i& io, __m128i& jo) {
    __m128i k, i;
    SplitNibbles(x, k, i);
    const __m128i inverse = Load(NIBBLE_INVERSE);
    const __m128i ak = _mm_shuffle_epi8(Load(NIBBLE_QUOTIENT), k);
    const __m128i j = _mm_xor_si128(i, k);
    const __m128i iak = _mm_xor_si128(_mm_shuffle_epi8(inverse, i), ak);
    const __m128i jak = _mm_xor_si128(_mm_shuffle_epi8(inverse, j), ak);
    io = _mm_xor_si128(_mm_shuffle_epi8(inverse, iak), j);
    jo = _mm_xor_si128(_mm_shuffle_epi8(inverse, jak), i);
}

// Round keys as the rounds add them: in the state's basis and layout, the
// S-box constant folded in (MixColumns keeps a column of equal bytes as it is).
ZELTO_VPERM void PrepareKeys(const AesKeySchedule* schedule, __m128i* keys) {
    const __m128i* standard = reinterpret_cast<const __m128i*>(schedule->roundKeys);
    const std::uint32_t rounds = schedule->rounds;
    keys[0] = ToBasis(_mm_loadu_si128(standard));
    const __m128i constantInBasis = _mm_set1_epi8(static_cast<char>(SBOX_CONSTANT_IN_BASIS));
    for (std::uint32_t r = 1; r < rounds; ++r) {
        const __m128i key = _mm_xor_si128(ToBasis(_mm_loadu_si128(standard + r)), constantInBasis);
        keys[r] = _mm_shuffle_epi8(key, Load(&LAYOUT.shiftRows[ToLayout(r)]));
    }
    const __m128i last = _mm_xor_si128(_mm_loadu_si128(standard + rounds),
                                       _mm_set1_epi8(static_cast<char>(SBOX_CONSTANT)));
    keys[rounds] = _mm_shuffle_epi8(last, Load(&LAYOUT.shiftRows[ToLayout(rounds)]));
}

template <int N>
ZELTO_VPERM void EncryptBlocks(const __m128i* keys, std::uint32_t rounds, __m128i* block) {
    for (int b = 0; b < N; ++b) block[b] = _mm_xor_si128(ToBasis(block[b]), keys[0]);
    for (std::uint32_t r = 1; r < rounds; ++r) {
        const __m128i forward = Load(&LAYOUT.forward[r % 4]);
        const __m128i backward = Load(&LAYOUT.backward[r % 4]);
        for (int b = 0; b < N; ++b) {
            __m128i io, jo;
            InverseIndices(block[b], io, jo);
            const __m128i a = Lookup(SBOX_TIMES_1, io, jo);
            const __m128i a2 = Lookup(SBOX_TIMES_2, io, jo);
            // 2a + 3F(a) + F^2(a) + F^3(a) as (2a + Fa) + F^3(a) + F(2a + Fa).
            const __m128i t = _mm_xor_si128(a2, _mm_shuffle_epi8(a, forward));
            const __m128i u = _mm_xor_si128(t, _mm_shuffle_epi8(a, backward));
            block[b] = _mm_xor_si128(_mm_xor_si128(u, _mm_shuffle_epi8(t, forward)), keys[r]);
        }
    }
    const __m128i toStandard = Load(&LAYOUT.shiftRows[rounds % 4]);
    for (int b = 0; b < N; ++b) {
        __m128i io, jo;
        InverseIndices(block[b], io, jo);
        block[b] = _mm_shuffle_epi8(_mm_xor_si128(Lookup(SBOX_OUTPUT, io, jo), keys[rounds]),
                                    toStandard);
    }
}

// Several blocks side by side keep the shuffle unit busy: the lookups of
// one block wait on each other, those of different blocks do not. Even on
// the 32-bit target with its eight XMM registers four blocks beat two.
constexpr int VPERM_PARALLEL_BLOCKS = 4;

}  // namespace

// The 32-bit Windows ABI promises only 4-byte stack alignment; XMM spills need 16.
__attribute__((target("sse2,ssse3"), force_align_arg_pointer))
void AesCtrBlocksVperm(const AesKeySchedule* schedule, std::uint8_t counter[AES_BLOCK_SIZE],
                       std::uint8_t* bytes, std::size_t blocks, std::uint8_t lastStream[AES_BLOCK_SIZE]) {
    if (blocks == 0) return;
    __m128i keys[AES_MAX_ROUND_KEY_WORDS / 4];
    PrepareKeys(schedule, keys);
    const std::uint32_t rounds = schedule->rounds;
    const __m128i one = _mm_set_epi32(0, 0, 0, 1);
    __m128i count = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counter));
    __m128i last = _mm_setzero_si128();
    // A last group of fewer blocks is encrypted whole and only its first
    // blocks used: one copy of the rounds in the code, not two.
    while (blocks > 0) {
        const std::size_t used = blocks < VPERM_PARALLEL_BLOCKS ? blocks : VPERM_PARALLEL_BLOCKS;
        __m128i counters[VPERM_PARALLEL_BLOCKS], block[VPERM_PARALLEL_BLOCKS];
        for (int b = 0; b < VPERM_PARALLEL_BLOCKS; ++b) {
            count = _mm_add_epi64(count, one);
            counters[b] = block[b] = count;
        }
        EncryptBlocks<VPERM_PARALLEL_BLOCKS>(keys, rounds, block);
        for (std::size_t b = 0; b < used; ++b) {
            __m128i* at = reinterpret_cast<__m128i*>(bytes + AES_BLOCK_SIZE * b);
            _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), block[b]));
        }
        count = counters[used - 1];
        last = block[used - 1];
        bytes += AES_BLOCK_SIZE * used;
        blocks -= used;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counter), count);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lastStream), last);
    // The keys in the state's basis are as secret as the schedule.
    SecureWipe(keys, sizeof(keys));
}
