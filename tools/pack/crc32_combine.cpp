// The CRC is the remainder of the message polynomial (times x^32, with the
// register's start and end complements) modulo P. Appending B shifts A's
// contribution by x^(8 |B|), and the complements cancel out between the
// two, so crc(AB) = crc(A) * x^(8 |B|) mod P  xor  crc(B). The power is
// built by squaring: x^(2^k) for each set bit of 8 |B|.
#include "tools/pack/crc32_combine.h"

namespace {

// The reflected polynomial: bit 31 stands for x^0, bit 0 for x^31.
constexpr std::uint32_t CRC32_POLYNOMIAL = 0xEDB88320u;
constexpr std::uint32_t X_POWER_0 = 1u << 31;
constexpr std::uint32_t X_POWER_1 = 1u << 30;

// a * b mod P, both reflected.
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = X_POWER_0; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ CRC32_POLYNOMIAL : b >> 1;  // b * x
    }
    return product;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
    std::uint32_t shift = X_POWER_0;
    std::uint32_t square = X_POWER_1;  // x^(2^k), from k = 0
    // 8 |B| in bits: the three low bits are zero, so start at x^8.
    for (int k = 0; k < 3; ++k) square = MultiplyModP(square, square);
    for (std::uint64_t n = lengthB; n != 0; n >>= 1) {
        if (n & 1) shift = MultiplyModP(shift, square);
        square = MultiplyModP(square, square);
    }
    return MultiplyModP(shift, crcA) ^ crcB;
}
