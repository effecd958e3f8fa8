// bzip2 against libbz2 on text and machine code, each compressed once by
// libbz2 at level 9 (900,000-byte blocks, the slowest to invert). Every
// engine's output is checked against the original before anything is timed.
// "with CRC-32": as an extraction decodes, the engine's codec in the entry
// reader's 16384-byte pieces and libbz2 into 65536-byte pieces, each piece
// through the engine's ZIP CRC-32; "decoding alone": the codec with the
// whole input at once and libbz2 buffer to buffer. Throughput counts
// uncompressed bytes.
//
//   build/native/bench/zelto_bzip2_bench [--benchmark_filter=text]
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
#include "extract/bzip2_memory.h"
#include "extract/crc32.h"
#include "extract/entry_reader.h"

#ifdef ZELTO_HAVE_BZIP2
#include <bzlib.h>

namespace {

using bench_corpus::Bytes;

Bytes Compress(const Bytes& data) {
    unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 50 + 600);
    Bytes out(size);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                 static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK) {
        std::fprintf(stderr, "libbz2 cannot compress the corpus\n");
        std::exit(1);
    }
    out.resize(size);
    return out;
}

using codec_bench::Engine;

template <bool CRC>
std::uint32_t Zelto(const Bytes& stream, Bytes&) {
    bzip2_memory::Options options;
    options.keepOutput = false;
    options.crc = CRC;
    options.pieceSize = CRC ? ENTRY_INPUT_BUFFER_SIZE : 0;
    const bzip2_memory::Outcome run = bzip2_memory::Run(stream, options);
    if (run.result != Bzip2Result::OK) return 0;
    return CRC ? run.crc : static_cast<std::uint32_t>(run.size);
}

std::uint32_t Libbz2Pieces(const Bytes& stream, Bytes& out) {
    bz_stream s = {};
    BZ2_bzDecompressInit(&s, 0, 0);
    s.next_in = const_cast<char*>(reinterpret_cast<const char*>(stream.data()));
    s.avail_in = static_cast<unsigned int>(stream.size());
    std::uint32_t crc = 0xFFFFFFFFu;
    int status = BZ_OK;
    while (status == BZ_OK) {
        s.next_out = reinterpret_cast<char*>(out.data());
        s.avail_out = 65536;
        status = BZ2_bzDecompress(&s);
        crc = Crc32Update(crc, out.data(), 65536 - s.avail_out);
    }
    BZ2_bzDecompressEnd(&s);
    return status == BZ_STREAM_END ? ~crc : 0;
}

std::uint32_t Libbz2Whole(const Bytes& stream, Bytes& out) {
    unsigned int size = static_cast<unsigned int>(out.size());
    if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                   const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
                                   static_cast<unsigned int>(stream.size()), 0, 0) != BZ_OK) {
        return 0;
    }
    return size;
}

void RegisterCorpus(const char* corpusName, const Bytes& original) {
    auto stream = std::make_shared<Bytes>(Compress(original));
    bzip2_memory::Options keep;
    if (bzip2_memory::Run(*stream, keep).output != original) {
        std::fprintf(stderr, "%s: the engine does not give the original back\n", corpusName);
        std::exit(1);
    }
    const std::vector<Engine> engines = {
        {"zelto", Zelto<true>},
        {"libbz2", Libbz2Pieces},
        {"zelto-decode", Zelto<false>},
        {"libbz2-decode", Libbz2Whole},
    };
    codec_bench::RegisterEngines("bzip2", corpusName, original, stream, engines);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterCorpus("text", bench_corpus::TextCorpus());
    RegisterCorpus("binary", bench_corpus::BinaryCorpus());
    return codec_bench::RunAndPrintRatios(&argc, argv, "bzip2", "bzip2", "libbz2");
}

#else

int main() {
    std::printf("libbz2 is not built for this target: no bzip2 benchmark\n");
    return 0;
}

#endif  // ZELTO_HAVE_BZIP2
