// Runs the bzip2 codec on memory buffers (codec_memory.h). Shared by the
// bzip2 unit tests, the bzip2 fuzz target and the benchmark.
#pragma once
#include <cstdint>
#include <vector>

#include "extract/bzip2_decoder.h"
#include "extract/codec_memory.h"

namespace bzip2_memory {

struct Options : codec_memory::Options {
    std::uint64_t declaredSize = ~static_cast<std::uint64_t>(0);
};

using Outcome = codec_memory::Outcome<Bzip2Result>;

inline Outcome Run(const std::uint8_t* data, std::size_t size, const Options& options = {}) {
    return codec_memory::Run<Bzip2Result>(data, size, options, [&](CodecSource* source, CodecSink* sink) {
        return DecodeBzip2(options.declaredSize, source, sink);
    });
}

inline Outcome Run(const std::vector<std::uint8_t>& data, const Options& options = {}) {
    return Run(data.data(), data.size(), options);
}

}  // namespace bzip2_memory
