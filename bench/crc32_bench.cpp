// CRC-32 against zlib's crc32 (and libdeflate's, where present) over buffers
// of a few sizes, after checking that all give the same value.
//
//   build/native/bench/zelto_crc32_bench
#include <benchmark/benchmark.h>
#include <zlib.h>

#ifdef ZELTO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "extract/crc32.h"

namespace {

using CrcFunction = std::uint32_t (*)(const std::uint8_t* bytes, std::size_t size);

std::uint32_t Zelto(const std::uint8_t* bytes, std::size_t size) {
    return ~Crc32Update(0xFFFFFFFFu, bytes, static_cast<std::uint32_t>(size));
}
std::uint32_t Zlib(const std::uint8_t* bytes, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(size)));
}
#ifdef ZELTO_HAVE_LIBDEFLATE
std::uint32_t Libdeflate(const std::uint8_t* bytes, std::size_t size) {
    return libdeflate_crc32(0, bytes, size);
}
#endif

const struct {
    const char* name;
    CrcFunction function;
} ENGINES[] = {
    {"zelto", Zelto},
    {"zlib", Zlib},
#ifdef ZELTO_HAVE_LIBDEFLATE
    {"libdeflate", Libdeflate},
#endif
};

}  // namespace

int main(int argc, char** argv) {
    static std::vector<std::uint8_t> data(1u << 20);
    std::mt19937 random(3);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    // The window flush hands over 65536 bytes at a time; the stored copy up to that.
    for (std::size_t size : {std::size_t{64}, std::size_t{4096}, std::size_t{65536}, data.size()}) {
        const std::uint32_t expected = Zlib(data.data(), size);
        for (const auto& engine : ENGINES) {
            if (engine.function(data.data(), size) != expected) {
                std::fprintf(stderr, "%s disagrees with zlib at %zu bytes\n", engine.name, size);
                return 1;
            }
            const std::string name = std::string("crc32/") + std::to_string(size) + "/" + engine.name;
            const CrcFunction function = engine.function;
            benchmark::RegisterBenchmark(name.c_str(), [function, size](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(function(data.data(), size));
                state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
            });
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
