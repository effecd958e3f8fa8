// CRC-32 of ZIP, slicing-by-8: eight bytes per step with eight table lookups
// that do not depend on each other, instead of eight dependent steps.
//
// The plain loop is, per byte b:
//     crc = (crc >> 8) ^ T0[(crc ^ b) & 0xFF]
// The CRC is linear over GF(2), so feeding eight bytes b0..b7 equals feeding
// each byte's contribution separately and XOR-ing them. Let v = crc ^ (b0 |
// b1 << 8 | b2 << 16 | b3 << 24) (the first four bytes merge with the
// register) and u = b4 | b5 << 8 | b6 << 16 | b7 << 24. Byte i of v enters at
// position i and is then followed by 7 - i more bytes, which is what the table
// T(7-i) holds: Tk[x] is T0[x] advanced by k zero bytes. So
//     crc = T7[v & 0xFF] ^ T6[(v >> 8) & 0xFF] ^ T5[(v >> 16) & 0xFF] ^ T4[v >> 24]
//         ^ T3[u & 0xFF] ^ T2[(u >> 8) & 0xFF] ^ T1[(u >> 16) & 0xFF] ^ T0[u >> 24]
// The words are assembled from bytes, so the result is the same on any byte
// order and alignment; the few bytes before and after run the plain loop.
#include "extract/crc32.h"

#include "extract/crc32_tables.h"

namespace {

constexpr std::uint32_t SLICE_BYTES = 8;
static_assert(CRC32_SLICE_COUNT == SLICE_BYTES, "one table per byte of a step");

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint32_t ByteStep(std::uint32_t crc, std::uint8_t byte) {
    return (crc >> 8) ^ CRC32_TABLE[(crc ^ byte) & 0xFF];
}

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t length) {
    if (bytes == nullptr) return 0;
    const auto& T = CRC32_SLICE_TABLES;
    // Whole steps from an aligned address keep the loads cheap on every target.
    while (length > 0 && (reinterpret_cast<std::uintptr_t>(bytes) & (SLICE_BYTES - 1)) != 0) {
        crc = ByteStep(crc, *bytes++);
        --length;
    }
    while (length >= SLICE_BYTES) {
        const std::uint32_t v = crc ^ LoadLittleEndian32(bytes);
        const std::uint32_t u = LoadLittleEndian32(bytes + 4);
        crc = T[7][v & 0xFF] ^ T[6][(v >> 8) & 0xFF] ^ T[5][(v >> 16) & 0xFF] ^ T[4][v >> 24] ^
              T[3][u & 0xFF] ^ T[2][(u >> 8) & 0xFF] ^ T[1][(u >> 16) & 0xFF] ^ T[0][u >> 24];
        bytes += SLICE_BYTES;
        length -= SLICE_BYTES;
    }
    while (length > 0) {
        crc = ByteStep(crc, *bytes++);
        --length;
    }
    return crc;
}
