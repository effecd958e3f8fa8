// SHA-1's message schedule four words at a time with SSSE3, after Locktyukhin,
// "Improving the Performance of the Secure Hash Algorithm (SHA-1)" (Intel,
// 2010), worked into the scalar rounds: while rounds 4r..4r+3 run, the
// vector unit computes words 4(r+4)..4(r+4)+3, and during the last sixteen
// rounds it loads the next block's first sixteen. A schedule made wholly
// before the rounds would leave one unit idle while the other works: the
// block would cost the sum of the two where it now costs about the rounds.
//
// W[t] = ROTL1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]) for t = 16..31. Four
// words t..t+3 at once need W[t+3]'s term W[t], which is computed in the
// same step: take the term as 0 in lane 3 (X), rotate, and add the missing
// part afterwards. Since W[t] = ROTL1(X0), W[t+3] = ROTL1(X3) ^ ROTL2(X0).
// From t = 32 on, applying the recurrence to itself gives
// W[t] = ROTL2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]), with no term inside the
// group of four. W + K goes to memory for the rounds, which read it sixteen
// rounds later.
#include <emmintrin.h>
#include <tmmintrin.h>

#include "crypto/cipher_paths.h"
#include "crypto/sha1_rounds.h"

namespace {

#define ZELTO_SSSE3 __attribute__((target("sse2,ssse3"), always_inline)) inline

ZELTO_SSSE3 __m128i RotateLeft(__m128i v, int n) {
    return _mm_or_si128(_mm_slli_epi32(v, n), _mm_srli_epi32(v, 32 - n));
}

// Words t-6..t-3 from the groups at t-8 and t-4.
ZELTO_SSSE3 __m128i Middle(__m128i older, __m128i newer) { return _mm_alignr_epi8(newer, older, 8); }

constexpr int SHA1_GROUPS = SHA1_ROUND_COUNT / 4;

// Words 4g..4g+3 of the block at `block` (g < 4) or from the groups before.
template <int G>
ZELTO_SSSE3 void ScheduleGroup(__m128i (&w)[SHA1_GROUPS], const std::uint8_t* block, __m128i byteSwap) {
    if constexpr (G < 4) {
        w[G] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * G)), byteSwap);
    } else if constexpr (G < 8) {
        const __m128i x = _mm_xor_si128(
            _mm_xor_si128(_mm_srli_si128(w[G - 1], 4), w[G - 2]),  // W[t-3..t-1], 0; W[t-8..]
            _mm_xor_si128(Middle(w[G - 4], w[G - 3]), w[G - 4]));  // W[t-14..]; W[t-16..]
        w[G] = _mm_xor_si128(RotateLeft(x, 1), RotateLeft(_mm_slli_si128(x, 12), 2));
    } else {
        const __m128i x = _mm_xor_si128(_mm_xor_si128(Middle(w[G - 2], w[G - 1]), w[G - 4]),
                                        _mm_xor_si128(w[G - 7], w[G - 8]));
        w[G] = RotateLeft(x, 2);
    }
}

// Group g's words plus K, where the rounds read them.
template <int G>
ZELTO_SSSE3 void StoreGroup(const __m128i (&w)[SHA1_GROUPS], std::uint32_t* wk) {
    const __m128i k = _mm_set1_epi32(static_cast<int>(SHA1_ROUND_CONSTANTS[G / 5]));
    _mm_store_si128(reinterpret_cast<__m128i*>(wk + 4 * G), _mm_add_epi32(w[G], k));
}

// The vector work beside the first round of group r: group r + 4 of this
// block, or for r >= 16 group r - 16 of the next.
template <int R>
ZELTO_SSSE3 void BesideGroup(__m128i (&w)[SHA1_GROUPS], std::uint32_t* wk, const std::uint8_t* next,
                             __m128i byteSwap) {
    if constexpr (R + 4 < SHA1_GROUPS) {
        ScheduleGroup<R + 4>(w, nullptr, byteSwap);
        StoreGroup<R + 4>(w, wk);
    } else {
        ScheduleGroup<R - 16>(w, next, byteSwap);
        StoreGroup<R - 16>(w, wk);
    }
}

}  // namespace

#define SHA1_WK(t) wkRead[t]
#define SHA1_BESIDE_ROUND(t) \
    if constexpr ((t) % 4 == 0) BesideGroup<(t) / 4>(w, wk, next, byteSwap)

// The 32-bit Windows ABI promises only 4-byte stack alignment; XMM spills need 16.
__attribute__((target("sse2,ssse3"), force_align_arg_pointer))
void Sha1CompressSsse3(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
    if (count == 0) return;
    // Each 32-bit word from big-endian bytes.
    const __m128i byteSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    alignas(16) std::uint32_t wk[SHA1_ROUND_COUNT];
    __m128i w[SHA1_GROUPS];
    ScheduleGroup<0>(w, blocks, byteSwap);
    ScheduleGroup<1>(w, blocks, byteSwap);
    ScheduleGroup<2>(w, blocks, byteSwap);
    ScheduleGroup<3>(w, blocks, byteSwap);
    StoreGroup<0>(w, wk);
    StoreGroup<1>(w, wk);
    StoreGroup<2>(w, wk);
    StoreGroup<3>(w, wk);
    // The rounds read W + K back from memory through a pointer the compiler
    // cannot see through: left to itself, it moves each word from the vector
    // register to the scalar one instead, which costs the vector unit three
    // instructions a group and the rounds their latency.
    const std::uint32_t* wkRead = wk;
    asm("" : "+r"(wkRead));
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (;;) {
        // The last block schedules itself again, for nothing, rather than
        // read past its end.
        const std::uint8_t* next = count > 1 ? blocks + SHA1_BLOCK_SIZE : blocks;
        SHA1_ALL_ROUNDS();
        a = state[0] += a;
        b = state[1] += b;
        c = state[2] += c;
        d = state[3] += d;
        e = state[4] += e;
        if (--count == 0) break;
        blocks = next;
    }
}

#undef SHA1_WK
#undef SHA1_BESIDE_ROUND
