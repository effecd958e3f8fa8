// Encoders for the methods whose libraries compress a stream piece by
// piece, in bounded memory for any file size: LZMA (liblzma) and bzip2
// (libbz2). One encoder compresses one entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tools/pack/piece_buffers.h"

class StreamEncoder {
public:
    virtual ~StreamEncoder() = default;
    // Compresses the bytes, appending what comes out to *out; last ends the
    // stream. False on a library failure.
    virtual bool Add(const std::uint8_t* data, std::size_t size, bool last, PieceBytes* out) = 0;
};

// LZMA as ZIP method 14 carries it (APPNOTE 5.8): the LZMA SDK version and
// the properties' size (2 bytes each), the 5 property bytes, then the raw
// LZMA stream ending with its end marker (flag bit 1). level is the preset,
// 0 to 9; the dictionary is no larger than the file needs.
std::unique_ptr<StreamEncoder> NewLzmaEncoder(int level, std::uint64_t fileSize);
// bzip2 (method 12): a whole bzip2 stream; level is the block size, 1 to 9.
std::unique_ptr<StreamEncoder> NewBzip2Encoder(int level);
// The memory the encoders take while they work, for running no more at
// once than the memory holds.
std::uint64_t LzmaEncoderMemory(int level, std::uint64_t fileSize);
std::uint64_t Bzip2EncoderMemory(int level);
