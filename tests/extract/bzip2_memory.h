// Runs the bzip2 codec on memory buffers: the input handed over in pieces of
// a chosen size (as the entry reader hands over its buffer), the output
// collected piece by piece. Shared by the bzip2 unit tests, the bzip2 fuzz
// target and the benchmark.
#pragma once
#include <cstdint>
#include <vector>

#include "extract/bzip2_decoder.h"
#include "extract/crc32.h"

namespace bzip2_memory {

struct Options {
    std::size_t pieceSize = 0;  // 0: the whole stream at once
    std::uint64_t declaredSize = ~static_cast<std::uint64_t>(0);
    int stopAtWrite = -1;       // the sink answers "stop" to this write (0 = first)
    bool keepOutput = true;     // false: only the CRC and the size
    bool stopInput = false;     // the source stops (instead of ending) at the data's end
    bool crc = true;            // false: the codec alone, as a benchmark may time it
};

struct Outcome {
    Bzip2Result result = Bzip2Result::OK;
    std::vector<std::uint8_t> output;
    std::vector<std::uint32_t> writes;  // the size of each write
    std::uint64_t size = 0;
    std::uint32_t crc = 0;  // CRC-32 of everything handed on
};

namespace detail {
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
    Outcome outcome;
};
inline CodecInputStatus Refill(CodecSource* base) {
    auto* s = static_cast<Source*>(base->user);
    if (s->at == s->stop) return s->stopInput ? CodecInputStatus::STOPPED : CodecInputStatus::ENDED;
    const std::size_t n = static_cast<std::size_t>(s->stop - s->at) < s->piece
                              ? static_cast<std::size_t>(s->stop - s->at)
                              : s->piece;
    base->next = s->at;
    base->end = s->at + n;
    s->at += n;
    return CodecInputStatus::MORE;
}
inline bool Write(CodecSink* base, const std::uint8_t* bytes, std::uint32_t count) {
    auto* s = static_cast<Sink*>(base->user);
    const bool stop = static_cast<int>(s->outcome.writes.size()) == s->options->stopAtWrite;
    s->outcome.writes.push_back(count);
    s->outcome.size += count;
    if (s->options->crc) s->outcome.crc = Crc32Update(s->outcome.crc, bytes, count);
    if (s->options->keepOutput) s->outcome.output.insert(s->outcome.output.end(), bytes, bytes + count);
    return !stop;
}
}  // namespace detail

inline Outcome Run(const std::uint8_t* data, std::size_t size, const Options& options = {}) {
    detail::Source source;
    source.base = {nullptr, nullptr, detail::Refill, &source};
    source.at = data;
    source.stop = data + size;
    source.piece = options.pieceSize == 0 ? (size == 0 ? 1 : size) : options.pieceSize;
    source.stopInput = options.stopInput;
    detail::Sink sink;
    sink.base = {detail::Write, &sink};
    sink.options = &options;
    sink.outcome.crc = 0xFFFFFFFFu;
    sink.outcome.result = DecodeBzip2(options.declaredSize, &source.base, &sink.base);
    sink.outcome.crc = ~sink.outcome.crc;
    return sink.outcome;
}

inline Outcome Run(const std::vector<std::uint8_t>& data, const Options& options = {}) {
    return Run(data.data(), data.size(), options);
}

}  // namespace bzip2_memory
