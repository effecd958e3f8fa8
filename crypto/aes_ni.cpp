// Counter mode on AES-NI (Intel, "Advanced Encryption Standard (AES) New
// Instructions Set", 2010). The round keys of the portable schedule are the
// FIPS-197 round keys as bytes in order, which is what AESENC takes, so the
// same schedule serves both paths.
//
// Several blocks are encrypted side by side: each AESENC waits for the one
// before on the same block, but the blocks do not wait for each other, so
// the unit's pipeline stays full. The 64-bit counter of ZIP is the low lane
// of the block (little-endian in bytes 0..7), so one 64-bit add per block
// counts exactly as the byte-wise carry through byte 7 does.
#include <emmintrin.h>
#include <wmmintrin.h>

#include "crypto/cipher_paths.h"

namespace {

// Eight blocks fill the pipeline; the 32-bit target has only eight XMM
// registers, so it takes four to leave room for the round key.
#if defined(__x86_64__)
constexpr int AES_NI_PARALLEL_BLOCKS = 8;
#else
constexpr int AES_NI_PARALLEL_BLOCKS = 4;
#endif

#define ZELTO_AESNI __attribute__((target("sse2,aes"), always_inline)) inline

template <int N>
ZELTO_AESNI void CtrGroup(const __m128i* roundKeys, std::uint32_t rounds, __m128i& counter,
                          std::uint8_t* bytes, __m128i& lastStream) {
    const __m128i one = _mm_set_epi32(0, 0, 0, 1);
    __m128i block[N];
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) {
        counter = _mm_add_epi64(counter, one);
        block[i] = _mm_xor_si128(counter, _mm_loadu_si128(roundKeys));
    }
    for (std::uint32_t r = 1; r < rounds; ++r) {
        const __m128i key = _mm_loadu_si128(roundKeys + r);
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) block[i] = _mm_aesenc_si128(block[i], key);
    }
    const __m128i key = _mm_loadu_si128(roundKeys + rounds);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) {
        block[i] = _mm_aesenclast_si128(block[i], key);
        __m128i* at = reinterpret_cast<__m128i*>(bytes + 16 * i);
        _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), block[i]));
    }
    lastStream = block[N - 1];
}

}  // namespace

// The 32-bit Windows ABI promises only 4-byte stack alignment; XMM spills need 16.
__attribute__((target("sse2,aes"), force_align_arg_pointer))
void AesCtrBlocksNi(const AesKeySchedule* schedule, std::uint8_t counter[AES_BLOCK_SIZE],
                    std::uint8_t* bytes, std::size_t blocks, std::uint8_t lastStream[AES_BLOCK_SIZE]) {
    if (blocks == 0) return;
    const __m128i* roundKeys = reinterpret_cast<const __m128i*>(schedule->roundKeys);
    __m128i count = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counter));
    __m128i last = _mm_setzero_si128();
    while (blocks >= AES_NI_PARALLEL_BLOCKS) {
        CtrGroup<AES_NI_PARALLEL_BLOCKS>(roundKeys, schedule->rounds, count, bytes, last);
        bytes += AES_NI_PARALLEL_BLOCKS * AES_BLOCK_SIZE;
        blocks -= AES_NI_PARALLEL_BLOCKS;
    }
    while (blocks > 0) {
        CtrGroup<1>(roundKeys, schedule->rounds, count, bytes, last);
        bytes += AES_BLOCK_SIZE;
        --blocks;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counter), count);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lastStream), last);
}
