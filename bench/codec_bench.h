// The frame the LZMA and bzip2 benchmarks share: engines that decode one
// compressed corpus, each checked against the original before it is timed,
// and the two ratios each corpus ends with (with the ZIP CRC-32, as an
// extraction decodes, and decoding alone).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_ratios.h"
#include "extract/crc32.h"

namespace codec_bench {

using bench_corpus::Bytes;

// An engine decodes stream into out (sized for the original) and gives the
// CRC-32 of what it decoded, or, for a name ending in "-decode", its size;
// 0 when it fails.
struct Engine {
    const char* name;
    std::function<std::uint32_t(const Bytes& stream, Bytes& out)> decode;
};

// Registers each engine as METHOD/CORPUS/ENGINE once it has given back what
// the original's CRC-32 and size say; ends the program when one does not.
inline void RegisterEngines(const char* method, const char* corpusName, const Bytes& original,
                            const std::shared_ptr<Bytes>& stream, const std::vector<Engine>& engines) {
    const std::uint32_t expectedCrc =
        ~Crc32Update(0xFFFFFFFFu, original.data(), static_cast<std::uint32_t>(original.size()));
    for (const Engine& e : engines) {
        Bytes out(original.size());
        const bool crc = std::string(e.name).find("-decode") == std::string::npos;
        if (e.decode(*stream, out) != (crc ? expectedCrc : original.size())) {
            std::fprintf(stderr, "%s: %s does not give the original back\n", corpusName, e.name);
            std::exit(1);
        }
        const std::string name = std::string(method) + "/" + corpusName + "/" + e.name;
        const std::size_t size = original.size();
        const double share = static_cast<double>(stream->size()) / static_cast<double>(size);
        benchmark::RegisterBenchmark(name.c_str(), [e, stream, size, share](benchmark::State& state) {
            Bytes out(size);
            for (auto _ : state) benchmark::DoNotOptimize(e.decode(*stream, out));
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
            state.counters["compressed_share"] = share;
        })->Unit(benchmark::kMillisecond);
    }
}

// Runs what is registered and prints, for the text and binary corpora, ours
// ("zelto", "zelto-decode") against the peer's engines of the same names.
inline int RunAndPrintRatios(int* argc, char** argv, const char* method, const char* label, const char* peer) {
    benchmark::Initialize(argc, argv);
    RatioCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    for (const char* corpus : {"text", "binary"}) {
        const std::string at = std::string(method) + "/" + corpus + "/";
        const std::string what = std::string(label) + " " + corpus + " vs " + peer;
        collector.PrintRatio(what + ", with CRC-32", at + "zelto", at + peer, "1.0");
        collector.PrintRatio(what + ", decoding alone", at + "zelto-decode", at + peer + "-decode", "1.0");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace codec_bench
