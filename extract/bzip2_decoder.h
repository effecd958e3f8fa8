// bzip2 (ZIP method 12) decoding of one entry: a codec that does no I/O of
// its own, in inflate's form (codec_stream.h). The entry's data is one or
// more whole bzip2 streams, one after the other, each checked by its block
// CRCs and its stream CRC.
#pragma once
#include <cstdint>

#include "extract/codec_stream.h"

enum class Bzip2Result {
    OK,         // every stream ended and checked; everything was handed on
    BAD_DATA,   // damaged or hostile data
    NO_MEMORY,  // the block memory could not be had
    STOPPED,    // the sink or the source stopped decoding
};

// Decodes one entry's data from source into sink, in pieces of at most
// 65536 bytes. declaredSize is the entry's uncompressed size: a block that
// would have to exceed it is refused, so the block memory (five bytes for
// each byte of a block, at most the first stream's level allows) is sized by
// the smaller of the two. It is allocated once, when the first stream's
// header has been read and before anything is handed on (a later stream of
// a higher level may grow it), and freed on return. Data that holds no byte
// at all is an empty entry.
Bzip2Result DecodeBzip2(std::uint64_t declaredSize, CodecSource* source, CodecSink* sink);
