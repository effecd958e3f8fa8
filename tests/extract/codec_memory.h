// Runs a codec of the codec_stream.h form on memory buffers: the input handed
// over in pieces of a chosen size (as the entry reader hands over its
// buffer), the output collected piece by piece. The LZMA and bzip2 harnesses
// (their unit tests, fuzz targets and benchmarks) are this with their codec.
#pragma once
#include <cstdint>
#include <vector>

#include "extract/codec_stream.h"
#include "extract/crc32.h"

namespace codec_memory {

struct Options {
    std::size_t pieceSize = 0;  // 0: the whole data at once
    int stopAtWrite = -1;       // the sink answers "stop" to this write (0 = first)
    bool keepOutput = true;     // false: only the CRC and the size
    bool stopInput = false;     // the source stops (instead of ending) at the data's end
    bool crc = true;            // false: the codec alone, as a benchmark may time it
};

template <typename Result>
struct Outcome {
    Result result = Result::OK;
    std::vector<std::uint8_t> output;
    std::vector<std::uint32_t> writes;  // the size of each write
    std::uint64_t size = 0;
    std::uint32_t crc = 0;  // CRC-32 of everything handed on
};

// decode(CodecSource*, CodecSink*) runs the codec and gives its result.
template <typename Result, typename Decode>
Outcome<Result> Run(const std::uint8_t* data, std::size_t size, const Options& options, Decode decode) {
    struct Source {
        CodecSource base;
        const std::uint8_t* at;
        const std::uint8_t* stop;
        std::size_t piece;
        bool stopInput;
    };
    struct Sink {
        CodecSink base;
        const Options* options;
        Outcome<Result> outcome;
    };
    Source source;
    source.base = {nullptr, nullptr, nullptr, &source};
    source.base.refill = [](CodecSource* base) {
        auto* s = static_cast<Source*>(base->user);
        if (s->at == s->stop) return s->stopInput ? CodecInputStatus::STOPPED : CodecInputStatus::ENDED;
        std::size_t n = static_cast<std::size_t>(s->stop - s->at);
        if (n > s->piece) n = s->piece;
        base->next = s->at;
        base->end = s->at + n;
        s->at += n;
        return CodecInputStatus::MORE;
    };
    source.at = data;
    source.stop = data + size;
    source.piece = options.pieceSize == 0 ? (size == 0 ? 1 : size) : options.pieceSize;
    source.stopInput = options.stopInput;
    Sink sink;
    sink.base = {nullptr, &sink};
    sink.base.write = [](CodecSink* base, const std::uint8_t* bytes, std::uint32_t count) {
        auto* s = static_cast<Sink*>(base->user);
        Outcome<Result>& o = s->outcome;
        if (s->options->crc) o.crc = Crc32Update(o.crc, bytes, count);
        if (s->options->keepOutput) o.output.insert(o.output.end(), bytes, bytes + count);
        o.size += count;
        const bool stop = static_cast<int>(o.writes.size()) == s->options->stopAtWrite;
        o.writes.push_back(count);
        return !stop;
    };
    sink.options = &options;
    sink.outcome.crc = 0xFFFFFFFFu;
    sink.outcome.result = decode(&source.base, &sink.base);
    sink.outcome.crc = ~sink.outcome.crc;
    return sink.outcome;
}

}  // namespace codec_memory
