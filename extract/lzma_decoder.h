// LZMA (ZIP method 14) decoding of one entry: a codec that does no I/O of
// its own, in inflate's form (codec_stream.h). The entry's data is the ZIP
// LZMA header (APPNOTE 5.8.8: the encoder's version, 2 bytes; the size of
// the properties, 2 bytes, which is 5), the properties (lc/lp/pb in one
// byte, the dictionary size in four), then the raw LZMA stream.
#pragma once
#include <cstdint>

#include "extract/codec_stream.h"

// The ZIP LZMA header and the properties that follow it.
constexpr std::uint32_t LZMA_ZIP_HEADER_SIZE = 4;
constexpr std::uint32_t LZMA_PROPERTIES_SIZE = 5;
constexpr std::uint32_t LZMA_HEADER_SIZE = LZMA_ZIP_HEADER_SIZE + LZMA_PROPERTIES_SIZE;

enum class LzmaResult {
    OK,         // the stream ended at the declared size; everything was handed on
    BAD_DATA,   // damaged or hostile data
    NO_MEMORY,  // the dictionary or the model could not be had; nothing was handed on
    STOPPED,    // the sink or the source stopped decoding
};

// What the central directory says of the entry.
struct LzmaEntry {
    std::uint64_t declaredSize;  // the uncompressed size: the output, exactly
    bool endMarker;              // flag bit 1: an end marker follows the last byte
};

// Decodes one entry's data (header included) from source into sink. The
// dictionary, min(the stream's dictionary size, declaredSize) bytes, and the
// probability model are allocated here once and freed on return.
LzmaResult DecodeLzma(const LzmaEntry& entry, CodecSource* source, CodecSink* sink);
