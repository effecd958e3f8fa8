// Inflate against zlib and libdeflate on three kinds of data: text, binary
// code and already-compressed bytes, each compressed once by zlib (level 6).
// Every engine decodes and checks the CRC-32, as an extraction does, from
// memory: the engine's codec in the entry reader's pieces, the peers whole. Each engine's output is compared with the original before
// anything is timed. Throughput counts uncompressed bytes. Where 7z is
// installed, the engine's deflate64 decoding of the text is timed as well.
//
//   build/native/bench/zelto_inflate_bench [--benchmark_filter=text]
#include <benchmark/benchmark.h>
#include <zlib.h>

#ifdef ZELTO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "extract/entry_reader.h"
#include "extract/inflate.h"
#include "extract/inflate_harness.h"
#include "cpu/cpu_features.h"
#include "extract/inflate_memory.h"
#include "bench_corpus.h"

namespace {

using bench_corpus::BinaryCorpus;
using bench_corpus::Bytes;
using bench_corpus::CompressedCorpus;
using bench_corpus::ReadFile;
using bench_corpus::TextCorpus;
namespace fs = std::filesystem;

Bytes RawDeflate(const Bytes& data) {
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The engine's codec, set up once like an extraction run; each decode is one
// entry, its input handed over in the entry reader's 16384-byte pieces and
// each window's CRC-32 taken as extraction does.
class EngineInflater {
public:
    // crc false: the codec alone, as the peers' decoders are timed, with the
    // whole input at once.
    EngineInflater(const Bytes& stream, std::uint32_t method, bool crc = true,
                   std::uint32_t cpuFeatures = CPU_ALL_FEATURES)
        : stream_(stream), method_(method), crc_(crc) {
        options_.keepOutput = false;
        options_.pieceSize = crc ? ENTRY_INPUT_BUFFER_SIZE : 0;
        options_.crc = crc;
        options_.cpuFeatures = cpuFeatures;
    }
    // Gives the CRC-32 (without it: the size), or 0 with a note when decoding failed.
    std::uint32_t Decode() {
        const inflate_memory::Outcome run = decoder_.Run(stream_, method_, options_);
        if (run.result != InflateResult::OK) {
            std::fprintf(stderr, "engine: decoding failed\n");
            return 0;
        }
        return crc_ ? run.crc : static_cast<std::uint32_t>(run.size);
    }

private:
    Bytes stream_;
    std::uint32_t method_;
    bool crc_;
    inflate_memory::Options options_;
    inflate_memory::Decoder decoder_;
};

// An engine decodes stream into out (sized for the original) and gives the CRC-32.
struct Engine {
    const char* name;
    std::function<std::uint32_t(const Bytes& stream, Bytes& out)> decode;
};

std::uint32_t ZlibInflate(const Bytes& stream, Bytes& out) {
    z_stream z = {};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (status != Z_STREAM_END) return 0;
    return static_cast<std::uint32_t>(crc32(0, out.data(), static_cast<uInt>(z.total_out)));
}

#ifdef ZELTO_HAVE_LIBDEFLATE
// With crc false: the decoder alone, giving the size.
template <bool CRC>
std::uint32_t LibdeflateInflate(const Bytes& stream, Bytes& out) {
    static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::size_t produced = 0;
    if (libdeflate_deflate_decompress(d, stream.data(), stream.size(), out.data(), out.size(),
                                      &produced) != LIBDEFLATE_SUCCESS) {
        return 0;
    }
    return CRC ? libdeflate_crc32(0, out.data(), produced) : static_cast<std::uint32_t>(produced);
}
#endif

void RegisterCorpus(const char* corpusName, const Bytes& original) {
    auto stream = std::make_shared<Bytes>(RawDeflate(original));
    const std::uint32_t expectedCrc =
        static_cast<std::uint32_t>(crc32(0, original.data(), static_cast<uInt>(original.size())));
    auto engine = std::make_shared<EngineInflater>(*stream, METHOD_DEFLATE);

    // Round trip first: the engine's output file must hold the original.
    const inflate_harness::RunOutcome check = inflate_harness::RunInflate(*stream, METHOD_DEFLATE);
    if (check.result != RC_OK || check.output.size() != original.size() ||
        std::memcmp(check.output.data(), original.data(), original.size()) != 0 ||
        engine->Decode() != expectedCrc) {
        std::fprintf(stderr, "%s: the engine does not give the original back\n", corpusName);
        std::exit(1);
    }

    // The "-decode" pair times the decoders alone, without the CRC-32 that
    // an extraction adds (and whose speed is the CRC benchmark's subject).
    auto decodeOnly = std::make_shared<EngineInflater>(*stream, METHOD_DEFLATE, false);
    // The portable fast loop, as a CPU without BMI2 runs it.
    auto decodePortable = std::make_shared<EngineInflater>(*stream, METHOD_DEFLATE, false, 0);
    std::vector<Engine> engines = {
        {"zelto", [engine](const Bytes&, Bytes&) { return engine->Decode(); }},
        {"zlib", ZlibInflate},
#ifdef ZELTO_HAVE_LIBDEFLATE
        {"libdeflate", LibdeflateInflate<true>},
#endif
        {"zelto-decode", [decodeOnly](const Bytes&, Bytes&) { return decodeOnly->Decode(); }},
        {"zelto-decode-portable", [decodePortable](const Bytes&, Bytes&) { return decodePortable->Decode(); }},
#ifdef ZELTO_HAVE_LIBDEFLATE
        {"libdeflate-decode", LibdeflateInflate<false>},
#endif
    };
    for (const Engine& e : engines) {
        Bytes out(original.size());
        const bool decodeOnlyEngine = std::strstr(e.name, "-decode") != nullptr;
        const std::uint32_t expected =
            decodeOnlyEngine ? static_cast<std::uint32_t>(original.size()) : expectedCrc;
        if (e.decode(*stream, out) != expected ||
            (std::strncmp(e.name, "zelto", 5) != 0 && out != original)) {
            std::fprintf(stderr, "%s: %s does not give the original back\n", corpusName, e.name);
            std::exit(1);
        }
        const std::string name = std::string("inflate/") + corpusName + "/" + e.name;
        const std::size_t size = original.size();
        const double ratio = static_cast<double>(stream->size()) / static_cast<double>(size);
        benchmark::RegisterBenchmark(name.c_str(), [e, stream, size, ratio](benchmark::State& state) {
            Bytes out(size);
            for (auto _ : state) benchmark::DoNotOptimize(e.decode(*stream, out));
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
            state.counters["compressed_share"] = ratio;
        })->Unit(benchmark::kMillisecond);
    }
}

// The compressed data of the one entry that 7-Zip writes with deflate64, or
// nothing when 7z is not installed.
Bytes SevenZipDeflate64(const Bytes& original) {
    inflate_harness::ScratchFolder folder;
    const fs::path data = folder.path() / "data";
    const fs::path zip = folder.path() / "data.zip";
    inflate_harness::WriteBytes(data, original.data(), original.size());
    const std::string command = "7z a -tzip -mm=Deflate64 -mx=5 '" + zip.string() + "' '" +
                                data.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    const Bytes archive = ReadFile(zip, SIZE_MAX);
    // Local file header (APPNOTE 4.3.7): sizes at 18, name and extra lengths at 26 and 28.
    auto u16 = [&](std::size_t at) { return archive[at] | archive[at + 1] << 8; };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
    if (archive.size() < 30 || u16(8) != METHOD_DEFLATE64) return {};
    const std::size_t start = 30 + u16(26) + u16(28);
    return Bytes(archive.begin() + start, archive.begin() + start + u32(18));
}

// Deflate64 has no peer here: the engine's own figure beside its deflate one.
void RegisterDeflate64(const char* corpusName, const Bytes& original) {
    auto stream = std::make_shared<Bytes>(SevenZipDeflate64(original));
    if (stream->empty()) return;
    const std::uint32_t expectedCrc =
        static_cast<std::uint32_t>(crc32(0, original.data(), static_cast<uInt>(original.size())));
    auto engine = std::make_shared<EngineInflater>(*stream, METHOD_DEFLATE64);
    const inflate_harness::RunOutcome check = inflate_harness::RunInflate(*stream, METHOD_DEFLATE64);
    if (check.result != RC_OK || check.output.size() != original.size() ||
        std::memcmp(check.output.data(), original.data(), original.size()) != 0 ||
        engine->Decode() != expectedCrc) {
        std::fprintf(stderr, "%s: the engine does not give the deflate64 original back\n", corpusName);
        std::exit(1);
    }
    const std::size_t size = original.size();
    const std::string name = std::string("inflate64/") + corpusName + "/zelto";
    benchmark::RegisterBenchmark(name.c_str(), [engine, size](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(engine->Decode());
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterCorpus("text", TextCorpus());
    RegisterCorpus("binary", BinaryCorpus());
    RegisterCorpus("compressed", CompressedCorpus());
    RegisterDeflate64("text", TextCorpus());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
