#include "tools/pack/compressibility_probe.h"

#include <libdeflate.h>

namespace {

// Sixteen samples of 64 KiB: 1 MiB in all, a few milliseconds of work.
constexpr std::size_t PROBE_SAMPLE_COUNT = 16;
constexpr std::size_t PROBE_SAMPLE_SIZE = std::size_t(64) << 10;
// Less than 1 % smaller counts as no gain.
constexpr std::uint64_t GAIN_PERCENT = 1;

}  // namespace

std::vector<std::pair<std::uint64_t, std::size_t>> ProbeSamples(std::uint64_t fileSize) {
    std::vector<std::pair<std::uint64_t, std::size_t>> samples;
    if (fileSize <= PROBE_SAMPLE_COUNT * PROBE_SAMPLE_SIZE) {
        samples.emplace_back(0, static_cast<std::size_t>(fileSize));
        return samples;
    }
    const std::uint64_t stride = (fileSize - PROBE_SAMPLE_SIZE) / (PROBE_SAMPLE_COUNT - 1);
    for (std::size_t i = 0; i < PROBE_SAMPLE_COUNT; ++i) samples.emplace_back(i * stride, PROBE_SAMPLE_SIZE);
    return samples;
}

bool LooksIncompressible(libdeflate_compressor* fast, const std::uint8_t* samples, std::size_t size) {
    if (size == 0) return false;
    std::vector<std::uint8_t> out(size);
    // No room for even 1 % less: libdeflate gives 0 when the output does not fit.
    const std::size_t room = static_cast<std::size_t>(size * (100 - GAIN_PERCENT) / 100);
    return libdeflate_deflate_compress(fast, samples, size, out.data(), room) == 0;
}
