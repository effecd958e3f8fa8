// Runs the inflate codec on memory buffers: the input handed over in pieces
// of a chosen size (as the entry reader hands over its buffer), the output
// collected window by window. Shared by the inflate unit tests, the inflate
// fuzz target and the benchmark.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "cpu/cpu_features.h"
#include "extract/crc32.h"
#include "extract/inflate.h"

namespace inflate_memory {

struct Options {
    bool fastPaths = true;
    std::size_t pieceSize = 0;        // 0: the whole stream at once
    int stopAtWrite = -1;             // the sink answers "stop" to this write (0 = first)
    std::uint64_t outputLimit = 0;    // the sink stops once this much was handed on (0: none)
    bool keepOutput = true;           // false: only the CRC and the size
    bool stopInput = false;           // the source stops (instead of ending) at the stream's end
    bool crc = true;                  // false: the codec alone, as a benchmark may time it
    std::uint32_t cpuFeatures = CPU_ALL_FEATURES;  // the instruction sets the fast loop may use (0: portable)
};

struct Outcome {
    InflateResult result = InflateResult::OK;
    std::vector<std::uint8_t> output;
    std::vector<std::uint32_t> writes;  // the size of each write
    std::uint64_t size = 0;
    std::uint32_t crc = 0;              // CRC-32 of everything handed on
    std::size_t unread = 0;             // input bytes the codec did not take
};

// One state and buffer, reused from decode to decode like a run's.
class Decoder {
public:
    Decoder() : state_(new InflateState), buffer_(INFLATE_BUFFER_SIZE, 0) { state_->Attach(buffer_.data()); }

    Outcome Run(const std::uint8_t* stream, std::size_t size, std::uint32_t method,
                const Options& options = {}) {
        Source source;
        source.base.next = source.base.end = nullptr;
        source.base.refill = Refill;
        source.base.user = &source;
        source.at = stream;
        source.stop = stream + size;
        source.piece = options.pieceSize == 0 ? size : options.pieceSize;
        source.stopInput = options.stopInput;
        Sink sink;
        sink.base.write = Write;
        sink.base.user = &sink;
        sink.options = &options;
        sink.outcome.crc = 0xFFFFFFFFu;
        state_->fastPaths = options.fastPaths;
        // Within the limit already in force (a suite may run with none).
        const std::uint32_t limit = CpuFeatureLimit();
        LimitCpuFeatures(limit & options.cpuFeatures);
        sink.outcome.result = Inflate(state_.get(), method, &source.base, &sink.base);
        LimitCpuFeatures(limit);
        sink.outcome.crc = ~sink.outcome.crc;
        sink.outcome.unread = static_cast<std::size_t>(source.stop - source.at) +
                              static_cast<std::size_t>(source.base.end - source.base.next);
        return sink.outcome;
    }
    Outcome Run(const std::vector<std::uint8_t>& stream, std::uint32_t method, const Options& options = {}) {
        return Run(stream.data(), stream.size(), method, options);
    }
    InflateState& state() { return *state_; }

private:
    struct Source {
        InflateSource base;
        const std::uint8_t* at;
        const std::uint8_t* stop;
        std::size_t piece;
        bool stopInput;
    };
    struct Sink {
        InflateSink base;
        const Options* options;
        Outcome outcome;
    };
    static InflateInputStatus Refill(InflateSource* base) {
        Source* s = static_cast<Source*>(base->user);
        if (s->at == s->stop) return s->stopInput ? InflateInputStatus::STOPPED : InflateInputStatus::ENDED;
        std::size_t n = static_cast<std::size_t>(s->stop - s->at);
        if (n > s->piece) n = s->piece;
        base->next = s->at;
        base->end = s->at + n;
        s->at += n;
        return InflateInputStatus::MORE;
    }
    static bool Write(InflateSink* base, const std::uint8_t* bytes, std::uint32_t count) {
        Sink* s = static_cast<Sink*>(base->user);
        Outcome& o = s->outcome;
        if (s->options->crc) o.crc = Crc32Update(o.crc, bytes, count);
        if (s->options->keepOutput) o.output.insert(o.output.end(), bytes, bytes + count);
        o.size += count;
        const bool stop = static_cast<int>(o.writes.size()) == s->options->stopAtWrite ||
                          (s->options->outputLimit != 0 && o.size >= s->options->outputLimit);
        o.writes.push_back(count);
        return !stop;
    }

    std::unique_ptr<InflateState> state_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace inflate_memory
