// Deflate (method 8) and deflate64 (method 9) decoding of one entry into the
// output file, through the run's entry reader and a 65536-byte window.
#pragma once
#include <cstdint>

class ArchiveContext;
struct EntryReader;
struct EntryState;
struct UiCallbacks;

constexpr std::uint32_t INFLATE_WINDOW_SIZE = 65536;
constexpr std::uint32_t METHOD_STORED = 0;
constexpr std::uint32_t METHOD_DEFLATE = 8;
constexpr std::uint32_t METHOD_DEFLATE64 = 9;

// One Huffman lookup table entry, packed (the layout is drawn in inflate.cpp).
using HuffmanEntry = std::uint32_t;
// Not yet consumed input bits, the next bit in bit 0: a machine word, so that
// one refill covers every field the decoder reads at once.
using InflateBitBuffer = std::uintptr_t;

class InflateState {
public:
    InflateState();
    virtual ~InflateState();
    // Links the state to the run's reader, window, context and entry state.
    virtual void Attach(EntryReader* reader, std::uint8_t* window, ArchiveContext* context,
                        EntryState* entryState);
    virtual void Idle();

    EntryReader* byteSource = nullptr;
    std::uint8_t* window = nullptr;
    std::uint32_t windowPosition = 0;
    InflateBitBuffer bitBuffer = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t method = 0;
    HuffmanEntry* fixedLiteralTable = nullptr;
    std::uint32_t fixedLiteralBits = 0;
    HuffmanEntry* fixedDistanceTable = nullptr;
    std::uint32_t fixedDistanceBits = 0;
    ArchiveContext* context = nullptr;
    EntryState* entryState = nullptr;
    // Bytes the byte source handed out after the entry's data had ended.
    std::uint32_t bytesPastEnd = 0;
};

// Decodes one entry; the outcome is the context's result code.
void Inflate(InflateState* state, std::uint32_t method);
