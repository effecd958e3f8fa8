// CRC-32: every path of ours (slicing, and carry-less multiply where the
// CPU has it) against zlib's crc32 and libdeflate's, over buffers of a few
// sizes, after checking that all give the same value.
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

#include "bench/bench_ratios.h"
#include "cpu/cpu_features.h"
#include "extract/crc32.h"

namespace {

using CrcFunction = std::uint32_t (*)(const std::uint8_t* bytes, std::size_t size);

// Crc32Update works on the raw register, so the all-ones start and the final inversion are done
// here; without both, the result could not equal zlib's, which does them inside crc32.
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

// features: what our code may use while this engine runs (peers ignore it).
const struct Engine {
    const char* name;
    CrcFunction function;
    std::uint32_t features;
} ENGINES[] = {
    {"zelto-slicing", Zelto, 0},
    {"zelto-clmul", Zelto, CPU_CRC32_CLMUL},
    {"zlib", Zlib, 0},
#ifdef ZELTO_HAVE_LIBDEFLATE
    {"libdeflate", Libdeflate, 0},
#endif
};

// All bits of the mask must be present. A mask of 0 passes on every CPU, so slicing and the peers
// always take part.
bool Available(const Engine& engine) {
    return (DetectedCpuFeatures() & engine.features) == engine.features;
}

}  // namespace

int main(int argc, char** argv) {
    // Static storage lets the benchmark bodies below use the buffer without capturing it.
    static std::vector<std::uint8_t> data(1u << 20);
    std::mt19937 random(3);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    const std::size_t sizes[] = {64, 4096, 65536, data.size()};
    // The window flush hands over 65536 bytes at a time; the stored copy up to that.
    for (std::size_t size : sizes) {
        const std::uint32_t expected = Zlib(data.data(), size);
        for (const Engine& engine : ENGINES) {
            if (!Available(engine)) continue;
            // Both zelto engines call the same function; only this limit decides which path is
            // checked.
            LimitCpuFeatures(engine.features);
            const bool agrees = engine.function(data.data(), size) == expected;
            LimitCpuFeatures(CPU_ALL_FEATURES);
            if (!agrees) {
                std::fprintf(stderr, "%s disagrees with zlib at %zu bytes\n", engine.name, size);
                // Nothing has been timed yet, since the bodies registered so far run only after
                // this loop has passed every size and engine.
                return 1;
            }
            const std::string name = std::string("crc32/") + std::to_string(size) + "/" + engine.name;
            // The pointer stays valid when the body runs later, because ENGINES has static
            // storage; size is a loop variable and is therefore copied.
            const Engine* e = &engine;
            benchmark::RegisterBenchmark(name.c_str(), [e, size](benchmark::State& state) {
                // The limit used for the check is already lifted, so the body sets its own,
                // outside the timed loop.
                LimitCpuFeatures(e->features);
                for (auto _ : state) benchmark::DoNotOptimize(e->function(data.data(), size));
                LimitCpuFeatures(CPU_ALL_FEATURES);
                state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
            });
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // These names must match the registered ones exactly, such as "crc32/4096/zelto-clmul". Where
    // the CPU or the build lacks an engine, its time is missing and PrintRatio leaves the line
    // out.
    for (std::size_t size : sizes) {
        const std::string at = "crc32/" + std::to_string(size) + "/";
        // A target of 0.8 accepts up to 1.25 times the peer's time: 10 ns against our 12.5 ns
        // gives 0.80.
        collector.PrintRatio(at + "clmul vs libdeflate", at + "zelto-clmul", at + "libdeflate", "0.8");
        collector.PrintRatio(at + "clmul vs zlib", at + "zelto-clmul", at + "zlib", "-");
        collector.PrintRatio(at + "slicing vs zlib", at + "zelto-slicing", at + "zlib", "1.0");
        collector.PrintRatio(at + "clmul vs slicing", at + "zelto-clmul", at + "zelto-slicing", "-");
    }
    benchmark::Shutdown();
    return 0;
}
