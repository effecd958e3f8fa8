// The input and output of every decoding codec (inflate, LZMA): a codec does
// no I/O of its own. It takes bytes from a source that a refill call makes
// anew and hands what it decoded to a sink. Entry extraction supplies both
// (the entry reader; the CRC, the write and the progress report); tests,
// fuzzers and benchmarks drive the codecs on memory buffers.
#pragma once
#include <cstdint>

// What a refill gives.
enum class CodecInputStatus {
    MORE,     // next < end again
    ENDED,    // the entry's data has ended
    STOPPED,  // the data cannot be read on; the source has recorded why
};

// The codec's input. next and end frame the bytes not yet taken; the codec
// calls refill once it has taken all of them.
struct CodecSource {
    const std::uint8_t* next;
    const std::uint8_t* end;
    CodecInputStatus (*refill)(CodecSource* source);
    void* user;
};

// The codec's output, in pieces of at most 65536 bytes. write gives false to
// stop decoding (the sink has recorded why).
struct CodecSink {
    bool (*write)(CodecSink* sink, const std::uint8_t* bytes, std::uint32_t count);
    void* user;
};

// Refills source until it gives bytes or ends. next and end are the codec's
// copies of the source's frame: handed over, and taken back. Gives MORE
// (next < end again), ENDED or STOPPED.
CodecInputStatus PullInput(CodecSource* source, const std::uint8_t** next, const std::uint8_t** end);
