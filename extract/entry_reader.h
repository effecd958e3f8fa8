// The input side of extraction: per-entry counters and the run's reader,
// which reads no further than the entry's data, crosses volume boundaries
// and decrypts in place.
#pragma once
#include <cstdint>

#include "crypto/decryption.h"
#include "extract/callbacks.h"

class ArchiveContext;

constexpr std::uint32_t ENTRY_INPUT_BUFFER_SIZE = 16384;
constexpr std::int32_t READ_POSITION_EMPTY = -1;

struct EntryState {
    std::uint32_t runningCrc;        // starts at 0xFFFFFFFF
    std::uint64_t bytesProduced;
    std::uint32_t lastChunk;
    std::uint64_t uncompressedSize;
    std::uint64_t compressedLeft;    // not yet handed to a decoder
    std::uint64_t compressedUnread;  // not yet read from the archive
};

struct EntryReader {
    ArchiveContext* archive;
    EntryState* entryState;
    UiCallbacks* callbacks;
    ArchiveContext* owner;
    std::uint8_t* inputBuffer;  // ENTRY_INPUT_BUFFER_SIZE bytes, owned
    std::int32_t readPosition;  // READ_POSITION_EMPTY: empty
    DecryptState cipher;
};

bool AttachReader(EntryReader* reader, ArchiveContext* archive, EntryState* entryState,
                  UiCallbacks* callbacks, ArchiveContext* owner);
void DetachReader(EntryReader* reader);  // frees inputBuffer
void ResetInput(EntryReader* reader);
std::int32_t ReadEntryData(EntryReader* reader, std::uint8_t* buffer, std::uint32_t count);
bool RefillInput(EntryReader* reader);
bool NextVolume(EntryReader* reader);
