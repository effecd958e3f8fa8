// The input side of extraction. Both readers (the stored copy's ReadEntryData
// and the inflate byte source's RefillInput) share one loop that never reads
// past the entry's compressed data, moves on to the next volume of a split
// archive when a volume ends, and decrypts each whole read in place so that
// the key stream runs on unbroken across reads and volumes.
#include "extract/entry_reader.h"

#include <cstdlib>

#include "archive/archive_context.h"
#include "archive/volumes.h"
#include "crypto/decryption.h"
#include "crypto/secure_wipe.h"

namespace {

// Reads up to count bytes of the current entry into buffer.
// Gives the bytes read (fewer than count only when the entry's data ends), or
// -1 when the data cannot be read on: the next volume cannot be opened (its
// code is recorded there), or the archive file ends early (nothing recorded;
// the caller decides). On -1 the entry's compressed bytes left become 0.
std::int32_t ReadCompressed(EntryReader* reader, std::uint8_t* buffer, std::uint32_t count) {
    ArchiveContext* archive = reader->archive;
    EntryState* state = reader->entryState;
    std::uint32_t wanted = count;
    if (state->compressedUnread < wanted) wanted = static_cast<std::uint32_t>(state->compressedUnread);
    std::uint32_t delivered = 0;
    while (wanted > 0) {
        std::int32_t got = FileRead(archive->archiveFile, buffer + delivered, wanted);
        if (got < 0) got = 0;  // a failed read counts as the end of this volume
        delivered += static_cast<std::uint32_t>(got);
        wanted -= static_cast<std::uint32_t>(got);
        state->compressedUnread -= static_cast<std::uint32_t>(got);
        if (wanted == 0) break;
        bool readsOn;
        if (archive->multiVolume) {
            // Past the last volume there is nothing to ask for: data that goes
            // on beyond it is damaged, not waiting on another medium.
            readsOn = archive->currentVolume < archive->lastVolume && NextVolume(reader);
        } else {
            readsOn = got > 0;
        }
        if (!readsOn) {
            state->compressedLeft = 0;
            return -1;
        }
    }
    return static_cast<std::int32_t>(delivered);
}

}  // namespace

bool AttachReader(EntryReader* reader, ArchiveContext* archive, EntryState* entryState,
                  UiCallbacks* callbacks, ArchiveContext* owner) {
    reader->archive = archive;
    reader->entryState = entryState;
    reader->callbacks = callbacks;
    reader->owner = owner;
    reader->readPosition = READ_POSITION_EMPTY;
    reader->inputBuffer = static_cast<std::uint8_t*>(std::calloc(ENTRY_INPUT_BUFFER_SIZE, 1));
    if (reader->inputBuffer == nullptr) {
        archive->result = RC_NO_MEMORY;
        return false;
    }
    return true;
}

void DetachReader(EntryReader* reader) {
    // The traditional keys outlive their entry; they go with the reader, and
    // the input buffer may hold decrypted data.
    SecureWipe(&reader->cipher, sizeof reader->cipher);
    if (reader->inputBuffer != nullptr) SecureWipe(reader->inputBuffer, ENTRY_INPUT_BUFFER_SIZE);
    std::free(reader->inputBuffer);
    reader->inputBuffer = nullptr;
    reader->readPosition = READ_POSITION_EMPTY;
}

void ResetInput(EntryReader* reader) { reader->readPosition = READ_POSITION_EMPTY; }

std::int32_t ReadEntryData(EntryReader* reader, std::uint8_t* buffer, std::uint32_t count) {
    std::int32_t got = ReadCompressed(reader, buffer, count);
    if (got > 0 && reader->archive->encryptionKind != ENCRYPTION_NONE) {
        DecryptInPlace(reader, buffer, static_cast<std::uint32_t>(got));
    }
    return got;
}

bool RefillInput(EntryReader* reader) {
    std::int32_t got = ReadCompressed(reader, reader->inputBuffer, ENTRY_INPUT_BUFFER_SIZE);
    reader->readPosition = 0;
    if (got < 0) return false;
    if (got > 0 && reader->archive->encryptionKind != ENCRYPTION_NONE) {
        DecryptInPlace(reader, reader->inputBuffer, static_cast<std::uint32_t>(got));
    }
    return true;
}

bool NextVolume(EntryReader* reader) {
    return OpenVolume(reader->owner, reader->archive->currentVolume + 1);
}
