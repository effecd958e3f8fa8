// Runs the LZMA codec on memory buffers: the entry's data (the ZIP LZMA
// header included) handed over in pieces of a chosen size, the output
// collected piece by piece. Shared by the LZMA unit tests, the LZMA fuzz
// target and the benchmark.
#pragma once
#include <cstdint>
#include <vector>

#include "extract/crc32.h"
#include "extract/lzma_decoder.h"

namespace lzma_memory {

struct Options {
    std::size_t pieceSize = 0;      // 0: the whole data at once
    int stopAtWrite = -1;           // the sink answers "stop" to this write (0 = first)
    bool keepOutput = true;         // false: only the CRC and the size
    bool stopInput = false;         // the source stops (instead of ending) at the data's end
    bool crc = true;                // false: the codec alone, as a benchmark may time it
};

struct Outcome {
    LzmaResult result = LzmaResult::OK;
    std::vector<std::uint8_t> output;
    std::vector<std::uint32_t> writes;  // the size of each write
    std::uint64_t size = 0;
    std::uint32_t crc = 0;              // CRC-32 of everything handed on
};

inline Outcome Run(const std::uint8_t* data, std::size_t size, const LzmaEntry& entry, const Options& options = {}) {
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
    Source source;
    source.base.next = source.base.end = nullptr;
    source.base.user = &source;
    source.base.refill = [](CodecSource* base) {
        Source* s = static_cast<Source*>(base->user);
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
    sink.base.user = &sink;
    sink.base.write = [](CodecSink* base, const std::uint8_t* bytes, std::uint32_t count) {
        Sink* s = static_cast<Sink*>(base->user);
        Outcome& o = s->outcome;
        if (s->options->crc) o.crc = Crc32Update(o.crc, bytes, count);
        if (s->options->keepOutput) o.output.insert(o.output.end(), bytes, bytes + count);
        o.size += count;
        const bool stop = static_cast<int>(o.writes.size()) == s->options->stopAtWrite;
        o.writes.push_back(count);
        return !stop;
    };
    sink.options = &options;
    sink.outcome.crc = 0xFFFFFFFFu;
    sink.outcome.result = DecodeLzma(entry, &source.base, &sink.base);
    sink.outcome.crc = ~sink.outcome.crc;
    return sink.outcome;
}

inline Outcome Run(const std::vector<std::uint8_t>& data, const LzmaEntry& entry, const Options& options = {}) {
    return Run(data.data(), data.size(), entry, options);
}

}  // namespace lzma_memory
