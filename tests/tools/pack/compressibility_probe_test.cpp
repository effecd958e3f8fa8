// The probe before the slow encoders: samples spread over the whole file,
// noise judged not worth encoding, text and a file mostly of text worth it.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <random>
#include <vector>

#include "tools/pack/compressibility_probe.h"

namespace {

TEST(CompressibilityProbe, SamplesSpanTheFile) {
    struct Case {
        std::uint64_t size;
        std::size_t count;
    } cases[] = {{0, 1}, {1000, 1}, {1u << 20, 1}, {(1u << 20) + 1, 16}, {5ull << 32, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto samples = ProbeSamples(c.size);
        ASSERT_EQ(samples.size(), c.count);
        EXPECT_EQ(samples.front().first, 0u);
        const std::uint64_t end = samples.back().first + samples.back().second;
        EXPECT_LE(end, c.size);
        EXPECT_LT(c.size - end, 16u);  // the last sample reaches the end
    }
}

TEST(CompressibilityProbe, NoiseIsNotWorthEncodingTextIs) {
    libdeflate_compressor* fast = libdeflate_alloc_compressor(1);
    std::mt19937 random(3);
    std::vector<std::uint8_t> noise(1 << 20), text(1 << 20), mostlyNoise(1 << 20);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<std::uint8_t>(random());
        text[i] = static_cast<std::uint8_t>("zelto packs text "[i % 17]);
        mostlyNoise[i] = i < noise.size() / 10 ? text[i] : noise[i];  // a tenth text still gains
    }
    EXPECT_TRUE(LooksIncompressible(fast, noise.data(), noise.size()));
    EXPECT_FALSE(LooksIncompressible(fast, text.data(), text.size()));
    EXPECT_FALSE(LooksIncompressible(fast, mostlyNoise.data(), mostlyNoise.size()));
    EXPECT_FALSE(LooksIncompressible(fast, nullptr, 0));
    libdeflate_free_compressor(fast);
}

}  // namespace
