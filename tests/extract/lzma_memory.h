// Runs the LZMA codec on memory buffers (codec_memory.h): the entry's data,
// the ZIP LZMA header included. Shared by the LZMA unit tests, the LZMA fuzz
// target and the benchmark.
#pragma once
#include <cstdint>
#include <vector>

#include "extract/codec_memory.h"
#include "extract/lzma_decoder.h"

namespace lzma_memory {

using Options = codec_memory::Options;
using Outcome = codec_memory::Outcome<LzmaResult>;

inline Outcome Run(const std::uint8_t* data, std::size_t size, const LzmaEntry& entry, const Options& options = {}) {
    return codec_memory::Run<LzmaResult>(data, size, options, [&](CodecSource* source, CodecSink* sink) {
        return DecodeLzma(entry, source, sink);
    });
}

// The result's name, for the messages of failed checks.
inline const char* Name(LzmaResult r) {
    switch (r) {
    case LzmaResult::OK: return "OK";
    case LzmaResult::BAD_DATA: return "BAD_DATA";
    case LzmaResult::NO_MEMORY: return "NO_MEMORY";
    case LzmaResult::STOPPED: return "STOPPED";
    }
    return "?";
}

inline Outcome Run(const std::vector<std::uint8_t>& data, const LzmaEntry& entry, const Options& options = {}) {
    return Run(data.data(), data.size(), entry, options);
}

}  // namespace lzma_memory
