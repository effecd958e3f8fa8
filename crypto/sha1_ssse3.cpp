// SHA-1's message schedule four words at a time with SSSE3, after Locktyukhin,
// "Improving the Performance of the Secure Hash Algorithm (SHA-1)" (Intel,
// 2010); the rounds stay scalar and are shared with the plain code.
//
// W[t] = ROTL1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]) for t = 16..31. Four
// words t..t+3 at once need W[t+3]'s term W[t], which is computed in the
// same step: take the term as 0 in lane 3 (X), rotate, and add the missing
// part afterwards. Since W[t] = ROTL1(X0), W[t+3] = ROTL1(X3) ^ ROTL2(X0).
// From t = 32 on, applying the recurrence to itself gives
// W[t] = ROTL2(W[t-6] ^ W[t-16] ^ W[t-28] ^ W[t-32]), with no term inside the
// group of four. W + K is stored for the rounds in the same step.
#include <emmintrin.h>
#include <tmmintrin.h>

#include "crypto/cipher_paths.h"

namespace {

#define ZELTO_SSSE3 __attribute__((target("sse2,ssse3"), always_inline)) inline

ZELTO_SSSE3 __m128i RotateLeft(__m128i v, int n) {
    return _mm_or_si128(_mm_slli_epi32(v, n), _mm_srli_epi32(v, 32 - n));
}

// Words t-6..t-3 from the groups at t-8 and t-4.
ZELTO_SSSE3 __m128i Middle(__m128i older, __m128i newer) { return _mm_alignr_epi8(newer, older, 8); }

}  // namespace

// The 32-bit Windows ABI promises only 4-byte stack alignment; XMM spills need 16.
__attribute__((target("sse2,ssse3"), force_align_arg_pointer))
void Sha1CompressSsse3(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
    // Each 32-bit word from big-endian bytes.
    const __m128i byteSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    alignas(16) std::uint32_t scheduled[SHA1_ROUND_COUNT];
    __m128i w[SHA1_ROUND_COUNT / 4];  // W[4g .. 4g+3]
    for (; count > 0; --count, blocks += SHA1_BLOCK_SIZE) {
        for (int g = 0; g < 4; ++g) {
            w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * g)),
                                    byteSwap);
        }
        for (int g = 4; g < 8; ++g) {
            const __m128i x = _mm_xor_si128(
                _mm_xor_si128(_mm_srli_si128(w[g - 1], 4), w[g - 2]),         // W[t-3..t-1], 0; W[t-8..]
                _mm_xor_si128(Middle(w[g - 4], w[g - 3]), w[g - 4]));        // W[t-14..]; W[t-16..]
            w[g] = _mm_xor_si128(RotateLeft(x, 1), RotateLeft(_mm_slli_si128(x, 12), 2));
        }
        for (int g = 8; g < 20; ++g) {
            const __m128i x = _mm_xor_si128(_mm_xor_si128(Middle(w[g - 2], w[g - 1]), w[g - 4]),
                                            _mm_xor_si128(w[g - 7], w[g - 8]));
            w[g] = RotateLeft(x, 2);
        }
        for (int g = 0; g < 20; ++g) {
            const __m128i k = _mm_set1_epi32(static_cast<int>(SHA1_ROUND_CONSTANTS[g / 5]));
            _mm_store_si128(reinterpret_cast<__m128i*>(scheduled + 4 * g), _mm_add_epi32(w[g], k));
        }
        Sha1Rounds(state, scheduled);
    }
}
