// LZMA against liblzma's raw decoder on text and machine code, each
// compressed once by liblzma (LZMA1 at preset 6, with the end marker, as
// Python's zipfile writes ZIP_LZMA). Every engine's output is checked
// against the original before anything is timed. "with CRC-32": as an
// extraction decodes, the engine's codec in the entry reader's 16384-byte
// pieces and liblzma into 65536-byte pieces, each through the engine's ZIP
// CRC-32; "decoding alone": both with the whole input at once. Throughput
// counts uncompressed bytes. The machine code is the same system files on
// both trees, so that the 32-bit build's times under wine compare with the
// 64-bit build's (bench/run-all puts the two side by side).
//
//   build/native/bench/zelto_lzma_bench [--benchmark_filter=text]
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
#include "codec_bench.h"
#include "extract/crc32.h"
#include "extract/entry_reader.h"
#include "extract/lzma_memory.h"

#ifdef ZELTO_HAVE_LZMA
#include <lzma.h>

namespace {

using bench_corpus::Bytes;

constexpr std::uint32_t PRESET = 6;

lzma_options_lzma Options() {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, PRESET);
    return options;
}

// The entry's data: ZIP LZMA header, properties, raw stream.
Bytes Compress(const Bytes& data) {
    lzma_options_lzma options = Options();
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    Bytes out(data.size() + data.size() / 2 + 1024);
    if (lzma_raw_encoder(&s, filters) != LZMA_OK) std::exit(1);
    s.next_in = data.data();
    s.avail_in = data.size();
    s.next_out = out.data() + LZMA_HEADER_SIZE;
    s.avail_out = out.size() - LZMA_HEADER_SIZE;
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) {
        std::fprintf(stderr, "liblzma cannot compress the corpus\n");
        std::exit(1);
    }
    out.resize(LZMA_HEADER_SIZE + s.total_out);
    lzma_end(&s);
    const std::uint32_t d = options.dict_size;
    const std::uint8_t header[LZMA_HEADER_SIZE] = {
        9, 20, LZMA_PROPERTIES_SIZE, 0, static_cast<std::uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc),
        static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8), static_cast<std::uint8_t>(d >> 16),
        static_cast<std::uint8_t>(d >> 24)};
    std::copy(header, header + LZMA_HEADER_SIZE, out.begin());
    return out;
}

using codec_bench::Engine;

template <bool CRC>
std::uint32_t Zelto(const Bytes& stream, Bytes& out) {
    lzma_memory::Options options;
    options.keepOutput = false;
    options.crc = CRC;
    options.pieceSize = CRC ? ENTRY_INPUT_BUFFER_SIZE : 0;
    const lzma_memory::Outcome run = lzma_memory::Run(stream, {out.size(), true}, options);
    if (run.result != LzmaResult::OK) return 0;
    return CRC ? run.crc : static_cast<std::uint32_t>(run.size);
}

// liblzma's raw decoder; with CRC into 65536-byte pieces, each through the
// engine's CRC-32, else the whole output at once.
template <bool CRC>
std::uint32_t Liblzma(const Bytes& stream, Bytes& out) {
    lzma_options_lzma options = Options();
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&s, filters) != LZMA_OK) return 0;
    s.next_in = stream.data() + LZMA_HEADER_SIZE;
    s.avail_in = stream.size() - LZMA_HEADER_SIZE;
    std::uint32_t crc = 0xFFFFFFFFu;
    lzma_ret status = LZMA_OK;
    if (CRC) {
        while (status == LZMA_OK) {
            s.next_out = out.data();
            s.avail_out = 65536;
            status = lzma_code(&s, LZMA_FINISH);
            crc = Crc32Update(crc, out.data(), static_cast<std::uint32_t>(65536 - s.avail_out));
        }
    } else {
        s.next_out = out.data();
        s.avail_out = out.size();
        status = lzma_code(&s, LZMA_FINISH);
    }
    const std::uint64_t produced = s.total_out;
    lzma_end(&s);
    if (status != LZMA_STREAM_END) return 0;
    return CRC ? ~crc : static_cast<std::uint32_t>(produced);
}

void RegisterCorpus(const char* corpusName, const Bytes& original) {
    auto stream = std::make_shared<Bytes>(Compress(original));
    if (lzma_memory::Run(*stream, {original.size(), true}).output != original) {
        std::fprintf(stderr, "%s: the engine does not give the original back\n", corpusName);
        std::exit(1);
    }
    const std::vector<Engine> engines = {
        {"zelto", Zelto<true>},
        {"liblzma", Liblzma<true>},
        {"zelto-decode", Zelto<false>},
        {"liblzma-decode", Liblzma<false>},
    };
    // The engines are checked by size and CRC; liblzma's bytes once in full,
    // since its size alone would not show a wrong byte.
    Bytes check(original.size());
    if (Liblzma<false>(*stream, check) != original.size() || check != original) {
        std::fprintf(stderr, "%s: liblzma does not give the original back\n", corpusName);
        std::exit(1);
    }
    codec_bench::RegisterEngines("lzma", corpusName, original, stream, engines);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterCorpus("text", bench_corpus::TextCorpus());
    RegisterCorpus("binary", bench_corpus::SystemCodeCorpus());
    return codec_bench::RunAndPrintRatios(&argc, argv, "lzma", "LZMA", "liblzma");
}

#else

int main() {
    std::printf("liblzma is not built for this target: no LZMA benchmark\n");
    return 0;
}

#endif  // ZELTO_HAVE_LZMA
