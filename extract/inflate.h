// Deflate (method 8) and deflate64 (method 9) decoding of one entry: a codec
// that does no I/O of its own. Input comes from a buffer that a refill call
// makes anew; each full 65536-byte window of output, and the rest at the end,
// goes to a sink. Entry extraction supplies both (the entry reader, and the
// CRC, the write and the progress report); tests, fuzzers and benchmarks
// drive the codec on memory buffers.
#pragma once
#include <cstdint>

#include "extract/codec_stream.h"

constexpr std::uint32_t METHOD_STORED = 0;
constexpr std::uint32_t METHOD_DEFLATE = 8;
constexpr std::uint32_t METHOD_DEFLATE64 = 9;

// Output is handed on in windows of this size.
constexpr std::uint32_t INFLATE_WINDOW_SIZE = 65536;
// The farthest a distance reaches: deflate64's 65536 (deflate's is 32768).
constexpr std::uint32_t INFLATE_HISTORY_SIZE = 65536;
// Bytes a word-wise match copy may write beyond its end.
constexpr std::uint32_t INFLATE_COPY_SLACK = 64;
// The buffer the codec works in: the history, the window being filled, and
// room for the copies' overshoot. The caller allocates it (its content at an
// entry's start does not matter: nothing before the entry is ever read).
constexpr std::uint32_t INFLATE_BUFFER_SIZE =
    INFLATE_HISTORY_SIZE + INFLATE_WINDOW_SIZE + INFLATE_COPY_SLACK;

// One Huffman decode table entry, packed (the layout is drawn in inflate.cpp).
using HuffmanEntry = std::uint32_t;
// Not yet consumed input bits, the next bit in bit 0: a machine word (32 bits
// on i686), so that refills are single loads on either target.
using InflateBitBuffer = std::uintptr_t;

// Decode table sizes: the largest first-level table plus sub-tables that any
// complete code of at most 15 bits can need, for the first-level index bits
// chosen (the bounds zlib's "enough" program computes: 288 literal/length
// symbols with 11 bits, 32 distance symbols with 8 bits; deflate64 has the
// same alphabets). The code length code (7 bits at most) needs one level.
constexpr std::uint32_t LITERAL_TABLE_BITS = 11;
constexpr std::uint32_t LITERAL_TABLE_ENOUGH = 2342;
constexpr std::uint32_t DISTANCE_TABLE_BITS = 8;
constexpr std::uint32_t DISTANCE_TABLE_ENOUGH = 402;
constexpr std::uint32_t CODE_LENGTH_TABLE_BITS = 7;
constexpr std::uint32_t CODE_LENGTH_TABLE_ENOUGH = 1u << CODE_LENGTH_TABLE_BITS;
// The fixed codes (RFC 1951, 3.2.6) are 9 and 5 bits long: no sub-tables.
constexpr std::uint32_t FIXED_LITERAL_TABLE_SIZE = 1u << LITERAL_TABLE_BITS;
constexpr std::uint32_t FIXED_DISTANCE_TABLE_SIZE = 1u << DISTANCE_TABLE_BITS;

// Inflate's names for the codec stream (codec_stream.h). Its sink, after a
// stop, finishes the symbol under way and hands on what the window then
// holds once more before the codec returns.
using InflateInputStatus = CodecInputStatus;
using InflateSource = CodecSource;
using InflateSink = CodecSink;

enum class InflateResult {
    OK,        // the last block ended; everything was handed to the sink
    BAD_DATA,  // damaged or hostile data; the window's rest is not handed on
    STOPPED,   // the sink or the source stopped decoding
};

// The codec's state between entries: the run's buffer and the tables (a
// plain member of the archive context, so no allocation per entry).
struct InflateState {
    // Links the run's buffer of INFLATE_BUFFER_SIZE bytes (null between runs).
    void Attach(std::uint8_t* runBuffer) { buffer = runBuffer; }

    std::uint8_t* buffer = nullptr;
    // False: the careful steps only (byte-wise refills and copies), which
    // the fast steps must match byte for byte; tests run both.
    bool fastPaths = true;

    // Tables of the block being decoded, and the fixed codes' tables, built
    // once for the method in fixedMethod (0: not yet).
    HuffmanEntry literalTable[LITERAL_TABLE_ENOUGH];
    HuffmanEntry distanceTable[DISTANCE_TABLE_ENOUGH];
    HuffmanEntry codeLengthTable[CODE_LENGTH_TABLE_ENOUGH];
    HuffmanEntry fixedLiteralTable[FIXED_LITERAL_TABLE_SIZE];
    HuffmanEntry fixedDistanceTable[FIXED_DISTANCE_TABLE_SIZE];
    std::uint32_t fixedMethod = 0;
};

// Decodes one entry's stream with method 8 or 9 (any other method is
// BAD_DATA) from source into sink, through the attached buffer.
InflateResult Inflate(InflateState* state, std::uint32_t method, InflateSource* source,
                      InflateSink* sink);
