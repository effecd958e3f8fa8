// CRC-32 by carry-less multiplication, after Gopal et al., "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction" (Intel,
// 2009), in its bit-reflected form.
//
// Over GF(2) the CRC of a message M is M(x) * x^32 mod P(x). A 128-bit piece
// A followed by n more bits contributes A(x) * x^n, and since only the
// residue matters, A may be replaced by any polynomial with the same residue
// that is shorter. Splitting A = H * x^64 + L, the piece moved n bits on
// is H * (x^(n+64) mod P) + L * (x^n mod P): two 64 x 32-bit carry-less
// products that fit into 128 bits again. Four such accumulators run side by
// side, each folded over the 64 bytes that follow it (n = 512); at the end
// they are folded into one (n = 128), which is then reduced to 64 and 32
// bits and finished by Barrett reduction with mu = x^64 / P.
//
// Bit reflection: ZIP's CRC keeps x^0 in the top bit, so every constant is
// the reflected residue, and the reflection of a 64 x 64 product is off by
// one bit, which the constants absorb by being shifted left once (the paper,
// section 4). The constants are computed below from the polynomial, so none
// is copied by hand; the static_asserts tie them to the paper's values.
#include <emmintrin.h>
#include <wmmintrin.h>

#include "extract/crc32_paths.h"

namespace {

constexpr std::uint64_t CRC32_POLYNOMIAL_FULL = 0x104C11DB7u;  // ZIP note 4.4.7, with x^32

constexpr std::uint64_t ReflectBits(std::uint64_t value, int bits) {
    std::uint64_t out = 0;
    for (int i = 0; i < bits; ++i) out |= ((value >> i) & 1) << (bits - 1 - i);
    return out;
}

// x^e mod P, reflected and shifted left by one: a 33-bit folding constant.
constexpr std::uint64_t FoldConstant(int exponent) {
    std::uint64_t r = 1;
    for (int i = 0; i < exponent; ++i) {
        r <<= 1;
        if (r >> 32) r ^= CRC32_POLYNOMIAL_FULL;
    }
    return ReflectBits(r, 32) << 1;
}

// floor(x^64 / P), 33 bits, reflected: long division one dividend bit at a
// time, the remainder window never wider than 33 bits.
constexpr std::uint64_t BarrettMu() {
    std::uint64_t remainder = 0;
    std::uint64_t quotient = 0;
    for (int i = 64; i >= 0; --i) {
        remainder = (remainder << 1) | (i == 64 ? 1 : 0);
        quotient <<= 1;
        if (remainder >> 32) {
            remainder ^= CRC32_POLYNOMIAL_FULL;
            quotient |= 1;
        }
    }
    return ReflectBits(quotient, 33);
}


constexpr int LANE_BITS = 128;
constexpr int LANES = 4;
// Fold one accumulator over the LANES * 16 bytes that follow: low half by
// x^(n-32), high half by x^(n+32) (the 32 accounts for the CRC's x^32).
constexpr std::uint64_t K1 = FoldConstant(LANES * LANE_BITS + 32);
constexpr std::uint64_t K2 = FoldConstant(LANES * LANE_BITS - 32);
// Fold over the next 16 bytes.
constexpr std::uint64_t K3 = FoldConstant(LANE_BITS + 32);
constexpr std::uint64_t K4 = FoldConstant(LANE_BITS - 32);
// 96 bits down to 64.
constexpr std::uint64_t K5 = FoldConstant(64);
constexpr std::uint64_t MU = BarrettMu();
constexpr std::uint64_t POLY = ReflectBits(CRC32_POLYNOMIAL_FULL, 33);

static_assert(K1 == 0x154442BD4u && K2 == 0x1C6E41596u, "fold-by-4 constants of the paper");
static_assert(K3 == 0x1751997D0u && K4 == 0x0CCAA009Eu, "fold-by-1 constants of the paper");
static_assert(K5 == 0x163CD6124u && MU == 0x1F7011641u && POLY == 0x1DB710641u,
              "reduction constants of the paper");

#define ZELTO_CLMUL __attribute__((target("sse2,pclmul"), always_inline)) inline

ZELTO_CLMUL __m128i Pair(std::uint64_t low, std::uint64_t high) {
    return _mm_set_epi32(static_cast<int>(high >> 32), static_cast<int>(high),
                         static_cast<int>(low >> 32), static_cast<int>(low));
}

// accumulator * constants, folded onto the data that follows it.
ZELTO_CLMUL __m128i Fold(__m128i accumulator, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(accumulator, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(accumulator, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

ZELTO_CLMUL __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

// The 32-bit Windows ABI promises only 4-byte stack alignment; XMM spills need 16.
__attribute__((target("sse2,pclmul"), force_align_arg_pointer))
std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    // The register enters as the first 32 bits of the message (reflected: the low bits).
    __m128i x0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(bytes + 16);
    __m128i x2 = Load(bytes + 32);
    __m128i x3 = Load(bytes + 48);
    bytes += 64;
    length -= 64;
    const __m128i k1k2 = Pair(K1, K2);
    while (length >= 64) {
        x0 = Fold(x0, k1k2, Load(bytes));
        x1 = Fold(x1, k1k2, Load(bytes + 16));
        x2 = Fold(x2, k1k2, Load(bytes + 32));
        x3 = Fold(x3, k1k2, Load(bytes + 48));
        bytes += 64;
        length -= 64;
    }
    const __m128i k3k4 = Pair(K3, K4);
    x0 = Fold(x0, k3k4, x1);
    x0 = Fold(x0, k3k4, x2);
    x0 = Fold(x0, k3k4, x3);
    while (length >= 16) {
        x0 = Fold(x0, k3k4, Load(bytes));
        bytes += 16;
        length -= 16;
    }
    // 128 bits to 96: the low half times x^96, onto the high half.
    const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(x0, k3k4, 0x10), _mm_srli_si128(x0, 8));
    // 96 bits to 64: the low 32 bits times x^64, onto the rest.
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, mask32), Pair(K5, 0), 0x00),
                       _mm_srli_si128(x0, 4));
    // Barrett: q = (low 32 bits * mu) mod x^32, crc = (value + q * P) / x^32.
    const __m128i barrett = Pair(POLY, MU);
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), barrett, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, mask32), barrett, 0x00);
    x0 = _mm_xor_si128(x0, q);
    crc = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x0, 4)));
    return length == 0 ? crc : Crc32UpdateSlicing(crc, bytes, length);
}
