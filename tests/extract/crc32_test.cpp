// CRC-32 of ZIP: known answers, the register contract, and agreement with a
// bitwise reference on every length and alignment, run once on each path
// (slicing only, and carry-less multiply where the CPU has it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "extract/crc32.h"
#include "support/cpu_paths.h"
#include "support/zip_writer.h"

#ifdef ZELTO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

std::uint32_t CrcOfText(const std::string& text) {
    return ~Crc32Update(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>(text.data()),
                        static_cast<std::uint32_t>(text.size()));
}

class Crc32 : public CpuPathTest {};

TEST_P(Crc32, KnownAnswers) {
    const struct {
        const char* text;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},  // the check value of CRC-32/ISO-HDLC
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const auto& c : cases) EXPECT_EQ(CrcOfText(c.text), c.crc) << '"' << c.text << '"';
    // The byte table of the polynomial 0xEDB88320 (its first, second and last entries).
    EXPECT_EQ(CRC32_TABLE[0], 0x00000000u);
    EXPECT_EQ(CRC32_TABLE[1], 0x77073096u);
    EXPECT_EQ(CRC32_TABLE[255], 0x2D02EF8Du);
}

TEST_P(Crc32, RegisterIsNeitherInvertedNorTouchedWithoutData) {
    const std::uint8_t byte = 0x31;
    EXPECT_EQ(Crc32Update(0x12345678u, &byte, 0), 0x12345678u);
    EXPECT_EQ(Crc32Update(0x12345678u, nullptr, 5), 0u);
    // One byte from a zero register is the table entry itself.
    EXPECT_EQ(Crc32Update(0, &byte, 1), CRC32_TABLE[0x31]);
}

TEST_P(Crc32, AgreesWithBitwiseReferenceOnEveryLengthAndAlignment) {
    std::mt19937 random(2026);
    std::vector<std::uint8_t> data(4096 + 16);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        // Around the folding path's 64-byte minimum and its 16-byte blocks.
        for (std::size_t length : {0, 1, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129,
                                   1000, 4096}) {
            const std::uint8_t* p = data.data() + offset;
            EXPECT_EQ(~Crc32Update(0xFFFFFFFFu, p, static_cast<std::uint32_t>(length)),
                      ReferenceCrc32(p, length))
                << "offset " << offset << ", length " << length;
        }
    }
    // Piecewise equals whole: the register carries on across calls.
    std::uint32_t piecewise = 0xFFFFFFFFu;
    for (std::size_t at = 0; at < 4096; at += 13) {
        const std::size_t n = std::min<std::size_t>(13, 4096 - at);
        piecewise = Crc32Update(piecewise, data.data() + at, static_cast<std::uint32_t>(n));
    }
    EXPECT_EQ(~piecewise, ReferenceCrc32(data.data(), 4096));
}

#ifdef ZELTO_HAVE_ZLIB
TEST_P(Crc32, AgreesWithZlibOnRandomLengths) {
    std::mt19937 random(5);
    std::vector<std::uint8_t> data(1 << 16);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (int i = 0; i < 200; ++i) {
        const std::size_t offset = random() % 64;
        const std::size_t length = random() % (data.size() - offset);
        const std::uint8_t* p = data.data() + offset;
        ASSERT_EQ(~Crc32Update(0xFFFFFFFFu, p, static_cast<std::uint32_t>(length)),
                  crc32(0, p, static_cast<uInt>(length)))
            << "offset " << offset << ", length " << length;
    }
}
#endif

// The 64 KiB window the decoders hand over, with a register that is not the
// start value: a wrong fold constant or a lost register shows here.
TEST_P(Crc32, WholeWindowFromAnyRegister) {
    std::vector<std::uint8_t> data(65536);
    std::mt19937 random(9);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    const std::uint32_t start = 0xA5C3F00Fu;
    std::uint32_t bitwise = start;
    for (std::uint8_t b : data) {
        bitwise ^= b;
        for (int bit = 0; bit < 8; ++bit) bitwise = (bitwise >> 1) ^ ((bitwise & 1) ? 0xEDB88320u : 0);
    }
    EXPECT_EQ(Crc32Update(start, data.data(), static_cast<std::uint32_t>(data.size())), bitwise);
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc32,
                         testing::Values(CpuPath{"Slicing", 0}, CpuPath{"Clmul", CPU_CRC32_CLMUL}),
                         CpuPathName);

}  // namespace
