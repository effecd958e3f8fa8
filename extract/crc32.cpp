// CRC-32 of ZIP. Where the CPU has PCLMULQDQ, long buffers are folded by
// carry-less multiplication (crc32_clmul.cpp) and only their last bytes
// come here; everywhere else this slicing-by-16 code does it all, in plain C
// for any CPU: sixteen bytes per step with sixteen table lookups that do not
// depend on each other, instead of sixteen dependent steps.
//
// The plain loop is, per byte b:
//     crc = (crc >> 8) ^ T0[(crc ^ b) & 0xFF]
// The CRC is linear over GF(2), so feeding n bytes b0..b(n-1) equals feeding
// each byte's contribution separately and XOR-ing them. The first four bytes
// merge with the register: v = crc ^ (b0 | b1 << 8 | b2 << 16 | b3 << 24).
// Byte i of the step (of v for i < 4, else bi itself) enters at position i
// and is then followed by n - 1 - i more bytes, which is what the table
// T(n-1-i) holds: Tk[x] is T0[x] advanced by k zero bytes. With n = 16 and
// the words w1, w2, w3 of bytes 4 to 15:
//     crc = T15[v & 0xFF] ^ T14[(v >> 8) & 0xFF] ^ T13[(v >> 16) & 0xFF] ^ T12[v >> 24]
//         ^ T11[w1 & 0xFF] ^ ... ^ T8[w1 >> 24]
//         ^ T7[w2 & 0xFF]  ^ ... ^ T4[w2 >> 24]
//         ^ T3[w3 & 0xFF]  ^ ... ^ T0[w3 >> 24]
// Sixteen bytes a step halve the loop overhead and the one dependent XOR
// into the register of slicing-by-8, for 16 KiB of tables instead of 8.
// The words are assembled from bytes, so the result is the same on any byte
// order and alignment; the few bytes before and after run the plain loop.
//
// The 16 KiB of tables are computed when the program starts (a few
// microseconds) rather than stored in the executable.
#include "extract/crc32.h"

#include "archive/little_endian.h"
#include "cpu/cpu_features.h"
#include "extract/crc32_paths.h"

alignas(64) std::uint32_t CRC32_SLICE_TABLES[CRC32_SLICE_COUNT][256];

namespace {

constexpr std::uint32_t CRC32_POLYNOMIAL = 0xEDB88320u;  // ZIP note 4.4.7, reflected

// T0[b] is the register after feeding byte b into a zero register; slice k
// advances that by k further zero bytes: Tk[b] = (T(k-1)[b] >> 8) ^ T0[T(k-1)[b] & 0xFF].
void BuildCrc32Tables() {
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? CRC32_POLYNOMIAL : 0);
        CRC32_SLICE_TABLES[0][b] = crc;
    }
    for (std::uint32_t k = 1; k < CRC32_SLICE_COUNT; ++k) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            const std::uint32_t previous = CRC32_SLICE_TABLES[k - 1][b];
            CRC32_SLICE_TABLES[k][b] = (previous >> 8) ^ CRC32_SLICE_TABLES[0][previous & 0xFF];
        }
    }
}

// Built before main, so that no caller (the traditional encryption keys
// included) can see the tables empty.
struct Crc32TableBuilder {
    Crc32TableBuilder() { BuildCrc32Tables(); }
} crc32TableBuilder;

constexpr std::uint32_t SLICE_BYTES = 16;
static_assert(CRC32_SLICE_COUNT == SLICE_BYTES, "one table per byte of a step");
// Steps start on this boundary, so that their word loads are aligned.
constexpr std::uintptr_t STEP_ALIGNMENT = 8;

inline std::uint32_t ByteStep(std::uint32_t crc, std::uint8_t byte) {
    return (crc >> 8) ^ CRC32_TABLE[(crc ^ byte) & 0xFF];
}

// The four lookups of one word whose first byte is followed by `after` + 3
// more bytes of the step.
inline std::uint32_t WordTerms(std::uint32_t w, std::uint32_t after) {
    const auto& T = CRC32_SLICE_TABLES;
    return (T[after + 3][w & 0xFF] ^ T[after + 2][(w >> 8) & 0xFF]) ^
           (T[after + 1][(w >> 16) & 0xFF] ^ T[after][w >> 24]);
}

}  // namespace

std::uint32_t Crc32UpdateSlicing(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0 && (reinterpret_cast<std::uintptr_t>(bytes) & (STEP_ALIGNMENT - 1)) != 0) {
        crc = ByteStep(crc, *bytes++);
        --length;
    }
    while (length >= 2 * SLICE_BYTES) {
        // Two steps a pass: the second step's terms of bytes 4 to 15 are
        // independent of the first step, so they overlap its chain.
        const std::uint32_t ahead1 = WordTerms(ReadLE32(bytes + 4), 8) ^
                                     (WordTerms(ReadLE32(bytes + 8), 4) ^
                                      WordTerms(ReadLE32(bytes + 12), 0));
        const std::uint32_t ahead2 = WordTerms(ReadLE32(bytes + 20), 8) ^
                                     (WordTerms(ReadLE32(bytes + 24), 4) ^
                                      WordTerms(ReadLE32(bytes + 28), 0));
        crc = ahead1 ^ WordTerms(crc ^ ReadLE32(bytes), 12);
        crc = ahead2 ^ WordTerms(crc ^ ReadLE32(bytes + 16), 12);
        bytes += 2 * SLICE_BYTES;
        length -= 2 * SLICE_BYTES;
    }
    while (length >= SLICE_BYTES) {
        // The terms of bytes 4 to 15 do not wait for the register: they are
        // ready before the register's own lookups, which end the chain.
        const std::uint32_t ahead = WordTerms(ReadLE32(bytes + 4), 8) ^
                                    (WordTerms(ReadLE32(bytes + 8), 4) ^
                                     WordTerms(ReadLE32(bytes + 12), 0));
        crc = ahead ^ WordTerms(crc ^ ReadLE32(bytes), 12);
        bytes += SLICE_BYTES;
        length -= SLICE_BYTES;
    }
    while (length > 0) {
        crc = ByteStep(crc, *bytes++);
        --length;
    }
    return crc;
}

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t length) {
    if (bytes == nullptr) return 0;
    // Each path takes the whole length, so that both are tail calls: short
    // pieces, such as a small file's, pay for no register saves here.
    if (length >= CRC32_CLMUL_MIN_LENGTH && CpuHas(CPU_CRC32_CLMUL)) return Crc32UpdateClmul(crc, bytes, length);
    return Crc32UpdateSlicing(crc, bytes, length);
}
