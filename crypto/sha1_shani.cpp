// SHA-1 on the SHA extensions (Intel, "New Instructions Supporting the
// Secure Hash Algorithm on Intel Architecture Processors", 2013).
//
// SHA1RNDS4 does four rounds on A..D with the round function chosen by its
// immediate (0 to 3 for rounds 0-19, 20-39, 40-59, 60-79), taking E (plus
// the four message words) from the top lane of its second operand;
// SHA1NEXTE derives the next E from the old A and adds it to the next four
// words; SHA1MSG1, an XOR and SHA1MSG2 compute W[t..t+3] from the sixteen
// words before. Group g of four rounds thus uses message register g % 4 and
// advances the schedule of the registers after it, two E registers taking
// turns; the first three groups, which only load, are written out.
#include <emmintrin.h>
#include <immintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

#include "crypto/cipher_paths.h"

#define ZELTO_SHANI_TARGET target("sse2,ssse3,sse4.1,sha")

// Rounds 4g..4g+3 for 3 <= g <= 19. The schedule steps of the last groups
// compute words no round needs; the compiler drops them.
#define SHA1NI_GROUP(f, eNow, eNext, m0, m1, m2, m3)     \
    eNow = _mm_sha1nexte_epu32(eNow, m0);                \
    eNext = abcd;                                        \
    m1 = _mm_sha1msg2_epu32(m1, m0);                     \
    abcd = _mm_sha1rnds4_epu32(abcd, eNow, f);           \
    m3 = _mm_sha1msg1_epu32(m3, m0);                     \
    m2 = _mm_xor_si128(m2, m0)

// The 32-bit Windows ABI promises only 4-byte stack alignment; XMM spills need 16.
__attribute__((ZELTO_SHANI_TARGET, force_align_arg_pointer))
void Sha1CompressShaNi(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
    // The whole block reversed: big-endian words, and W[t] in the top lane.
    const __m128i byteSwap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // A in the top lane, D in the bottom, as SHA1RNDS4 holds them.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    __m128i e1;
    for (; count > 0; --count, blocks += SHA1_BLOCK_SIZE) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        const __m128i* in = reinterpret_cast<const __m128i*>(blocks);
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(in), byteSwap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);
        // Rounds 0-3: E enters by a plain add.
        e0 = _mm_add_epi32(e0, m0);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        // Rounds 4-7 and 8-11: the schedule starts.
        e1 = _mm_sha1nexte_epu32(e1, m1);
        e0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
        m0 = _mm_sha1msg1_epu32(m0, m1);
        e0 = _mm_sha1nexte_epu32(e0, m2);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        m1 = _mm_sha1msg1_epu32(m1, m2);
        m0 = _mm_xor_si128(m0, m2);
        SHA1NI_GROUP(0, e1, e0, m3, m0, m1, m2);  // rounds 12-15
        SHA1NI_GROUP(0, e0, e1, m0, m1, m2, m3);
        SHA1NI_GROUP(1, e1, e0, m1, m2, m3, m0);  // rounds 20-23
        SHA1NI_GROUP(1, e0, e1, m2, m3, m0, m1);
        SHA1NI_GROUP(1, e1, e0, m3, m0, m1, m2);
        SHA1NI_GROUP(1, e0, e1, m0, m1, m2, m3);
        SHA1NI_GROUP(1, e1, e0, m1, m2, m3, m0);
        SHA1NI_GROUP(2, e0, e1, m2, m3, m0, m1);  // rounds 40-43
        SHA1NI_GROUP(2, e1, e0, m3, m0, m1, m2);
        SHA1NI_GROUP(2, e0, e1, m0, m1, m2, m3);
        SHA1NI_GROUP(2, e1, e0, m1, m2, m3, m0);
        SHA1NI_GROUP(2, e0, e1, m2, m3, m0, m1);
        SHA1NI_GROUP(3, e1, e0, m3, m0, m1, m2);  // rounds 60-63
        SHA1NI_GROUP(3, e0, e1, m0, m1, m2, m3);
        SHA1NI_GROUP(3, e1, e0, m1, m2, m3, m0);
        SHA1NI_GROUP(3, e0, e1, m2, m3, m0, m1);
        SHA1NI_GROUP(3, e1, e0, m3, m0, m1, m2);  // rounds 76-79
        // E of the next block from A of round 79, plus the chaining values.
        e0 = _mm_sha1nexte_epu32(e0, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef SHA1NI_GROUP
