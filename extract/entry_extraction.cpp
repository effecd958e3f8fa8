// One file entry from its local header to a closed, verified file.
// Sizes, CRC and method come from the central directory; of the local header
// only the flags and the two lengths that place the data are used, so a data
// descriptor behind the data is never needed. When the archive is only being
// tested, every step runs except those that touch the output file.
#include "extract/entry_extraction.h"

#include "archive/archive_context.h"
#include "crypto/decryption.h"
#include "extract/bzip2_decoder.h"
#include "extract/crc32.h"
#include "extract/inflate.h"
#include "extract/lzma_decoder.h"
#include "extract/record_result.h"

namespace {

constexpr std::uint32_t CRC32_START = 0xFFFFFFFFu;
constexpr std::uint32_t STORED_CHUNK_SIZE = WORK_BUFFER_SIZE;
constexpr std::uint64_t PERCENT_FULL = 100;

void CloseOutput(ArchiveContext* archive) {
    if (archive->outputFile != INVALID_FILE_HANDLE) FileClose(archive->outputFile);
    archive->outputFile = INVALID_FILE_HANDLE;
}

void ResetEntryState(EntryState* state, const EntryRecord* entry) {
    state->runningCrc = CRC32_START;
    state->bytesProduced = 0;
    state->lastChunk = 0;
    state->uncompressedSize = entry->uncompressedSize;
    state->compressedLeft = entry->compressedSize;
    state->compressedUnread = entry->compressedSize;
}

}  // namespace

bool ReportProgress(ArchiveContext* archive) {
    const auto& progress = archive->callbacks.fileProgress;
    if (progress.function == nullptr) return true;
    const EntryState& state = archive->entryState;
    // The whole percentage done, at most 100, found by halving: a 64-bit
    // division would bring a runtime helper into the 32-bit stub. Entries
    // beyond 2^64 / 100 bytes do not exist.
    std::uint32_t percent = 0;
    if (state.uncompressedSize != 0) {
        const std::uint64_t scaled = state.bytesProduced * PERCENT_FULL;
        for (std::uint32_t step = 64; step != 0; step >>= 1) {
            if (percent + step <= PERCENT_FULL && (percent + step) * state.uncompressedSize <= scaled)
                percent += step;
        }
    }
    if (progress.function(progress.userValue, percent, state.lastChunk) != 1) {
        RecordFirstResult(archive, RC_ABORTED);
        return false;
    }
    return true;
}

bool DeliverEntryOutput(ArchiveContext* archive, const std::uint8_t* bytes, std::uint32_t count) {
    EntryState& state = archive->entryState;
    // The declared size bounds the output, whatever the data says: this is
    // what stops an entry that inflates far beyond what it announced.
    if (count > state.uncompressedSize - state.bytesProduced) {
        RecordFirstResult(archive, RC_BAD_DATA);
        return false;
    }
    state.runningCrc = Crc32Update(state.runningCrc, bytes, count);
    if (!archive->testOnly && count != 0) {
        std::int32_t written = FileWrite(archive->outputFile, bytes, count);
        if (written < 0 || static_cast<std::uint32_t>(written) != count) RecordWriteFailure(archive);
    }
    if (archive->result != RC_OK) return false;
    state.bytesProduced += count;
    state.lastChunk = count;
    return ReportProgress(archive);
}

namespace {

// Every codec's input: the entry reader's buffer, refilled through it
// (across volumes, decrypted in place).
CodecInputStatus RefillFromEntry(CodecSource* source) {
    auto* archive = static_cast<ArchiveContext*>(source->user);
    EntryState& state = archive->entryState;
    EntryReader* reader = archive->entryReader;
    if (state.compressedLeft == 0) return CodecInputStatus::ENDED;
    const std::uint64_t unread = state.compressedUnread;
    if (!RefillInput(reader)) {
        return archive->result != RC_OK ? CodecInputStatus::STOPPED : CodecInputStatus::ENDED;
    }
    const auto got = static_cast<std::uint32_t>(unread - state.compressedUnread);
    if (got == 0) return CodecInputStatus::ENDED;
    state.compressedLeft -= got;
    source->next = reader->inputBuffer;
    source->end = reader->inputBuffer + got;
    return CodecInputStatus::MORE;
}

// Every codec's output: each piece goes through the output step.
bool DeliverDecoded(CodecSink* sink, const std::uint8_t* bytes, std::uint32_t count) {
    return DeliverEntryOutput(static_cast<ArchiveContext*>(sink->user), bytes, count);
}

}  // namespace

void InflateEntryData(ArchiveContext* archive, std::uint32_t method) {
    CodecSource source = {nullptr, nullptr, RefillFromEntry, archive};
    CodecSink sink = {DeliverDecoded, archive};
    if (Inflate(&archive->inflateState, method, &source, &sink) == InflateResult::BAD_DATA) {
        RecordFirstResult(archive, RC_BAD_DATA);
    }
}

void DecodeLzmaEntryData(ArchiveContext* archive, const EntryRecord* entry, std::uint16_t flags) {
    CodecSource source = {nullptr, nullptr, RefillFromEntry, archive};
    CodecSink sink = {DeliverDecoded, archive};
    const LzmaEntry lzma = {entry->uncompressedSize, (flags & FLAG_LZMA_END_MARKER) != 0};
    switch (DecodeLzma(lzma, &source, &sink)) {
    case LzmaResult::BAD_DATA: RecordFirstResult(archive, RC_BAD_DATA); break;
    case LzmaResult::NO_MEMORY: RecordFirstResult(archive, RC_NO_MEMORY); break;
    case LzmaResult::OK:
    case LzmaResult::STOPPED: break;  // a stop was recorded by the sink or the source
    }
}

void DecodeBzip2EntryData(ArchiveContext* archive, const EntryRecord* entry) {
    CodecSource source = {nullptr, nullptr, RefillFromEntry, archive};
    CodecSink sink = {DeliverDecoded, archive};
    switch (DecodeBzip2(entry->uncompressedSize, &source, &sink)) {
    case Bzip2Result::BAD_DATA: RecordFirstResult(archive, RC_BAD_DATA); break;
    case Bzip2Result::NO_MEMORY: RecordFirstResult(archive, RC_NO_MEMORY); break;
    case Bzip2Result::OK:
    case Bzip2Result::STOPPED: break;  // a stop was recorded by the sink or the source
    }
}

void CopyStored(ArchiveContext* archive) {
    EntryState& state = archive->entryState;
    std::uint64_t remaining = state.uncompressedSize;
    while (remaining > 0 && archive->result == RC_OK) {
        std::uint32_t wanted = remaining < STORED_CHUNK_SIZE ? static_cast<std::uint32_t>(remaining)
                                                             : STORED_CHUNK_SIZE;
        std::int32_t got = ReadEntryData(archive->entryReader, archive->workBuffer, wanted);
        // Data that ends early stops here; ExtractEntry's size check refuses it.
        if (got == 0) return;
        if (got < 0) {
            RecordFirstResult(archive, RC_ACCESS_DENIED);
            return;
        }
        remaining -= static_cast<std::uint32_t>(got);
        if (!DeliverEntryOutput(archive, archive->workBuffer, static_cast<std::uint32_t>(got))) return;
    }
}

void ExtractEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath,
                  std::uint64_t dataLimit) {
    const bool writing = !archive->testOnly;
    // Strong encryption and unknown AES strengths can never be decrypted
    // here: no password is asked for.
    if (entry->encryption == ENCRYPTION_UNSUPPORTED) {
        RecordFirstResult(archive, RC_UNSUPPORTED_METHOD);
        CloseOutput(archive);
        return;
    }
    // A failed seek would leave the file wherever the last entry ended, and
    // the next header there would be read as this entry's.
    if (FileSeek(archive->archiveFile, static_cast<std::int64_t>(entry->localHeaderOffset),
                 SEEK_FROM_START) < 0) {
        RecordFirstResult(archive, RC_ACCESS_DENIED);
        CloseOutput(archive);
        return;
    }

    // A header cut short by the end of the volume is as unreadable as a
    // failed read: its lengths would place the data anywhere.
    std::uint8_t header[LOCAL_HEADER_SIZE];
    if (FileRead(archive->archiveFile, header, LOCAL_HEADER_SIZE) !=
        static_cast<std::int32_t>(LOCAL_HEADER_SIZE)) {
        RecordFirstResult(archive, RC_ACCESS_DENIED);
        CloseOutput(archive);
        return;
    }
    std::int64_t skip = static_cast<std::int64_t>(ReadLE16(header + LOCAL_HEADER_NAME_LENGTH_OFFSET)) +
                        ReadLE16(header + LOCAL_HEADER_EXTRA_LENGTH_OFFSET);
    // Data that reaches into the next local header is shared with another
    // entry: the overlapping form of a zip bomb.
    const std::uint64_t dataStart = entry->localHeaderOffset + LOCAL_HEADER_SIZE + skip;
    if (dataStart > dataLimit || entry->compressedSize > dataLimit - dataStart) {
        RecordFirstResult(archive, RC_BAD_DATA);
        CloseOutput(archive);
        return;
    }
    if (skip > 0) FileSeek(archive->archiveFile, skip, SEEK_FROM_CURRENT);

    ResetEntryState(&archive->entryState, entry);

    const std::uint16_t flags = ReadLE16(header + LOCAL_HEADER_FLAGS_OFFSET);
    bool encryptedWithDescriptor = false;
    if (flags & FLAG_ENCRYPTED) {
        archive->encryptionKind = entry->encryption;
        archive->passwordCheck = entry->crc32;
        archive->passwordTimeCheck = 0;
        if (flags & FLAG_DATA_DESCRIPTOR) {
            // The CRC may not be known when the header was encrypted, so no
            // check byte can be compared; a wrong password shows at the end.
            archive->passwordCheck = 0;
            archive->passwordTimeCheck = static_cast<std::uint32_t>(ReadLE16(header + LOCAL_HEADER_DOS_TIME_OFFSET)) << 16;
            encryptedWithDescriptor = true;
        }
        if (!BeginEntryDecryption(archive->entryReader, targetPath)) {
            RecordFirstResult(archive, RC_BAD_PASSWORD);
            CloseOutput(archive);
            return;
        }
    } else {
        archive->encryptionKind = ENCRYPTION_NONE;
    }

    ResetInput(archive->entryReader);

    switch (entry->method) {
    case METHOD_STORED:
        CopyStored(archive);
        break;
    case METHOD_DEFLATE:
    case METHOD_DEFLATE64:
        InflateEntryData(archive, entry->method);
        break;
    case METHOD_LZMA:
        DecodeLzmaEntryData(archive, entry, flags);
        break;
    case METHOD_BZIP2:
        DecodeBzip2EntryData(archive, entry);
        break;
    default:
        // Implode, shrink, reduce, PPMd, Zstandard and the rest: this engine
        // decodes none of them, and an empty file must not pass for the entry.
        RecordFirstResult(archive, RC_UNSUPPORTED_METHOD);
        break;
    }

    // Also after a decoding failure: it ends (and wipes) the AES state.
    if (!FinishEntryDecryption(archive->entryReader)) RecordFirstResult(archive, RC_BAD_PASSWORD);

    // Data that ended before the declared size is as damaged as data that
    // ran beyond it (DeliverEntryOutput refused that).
    if (archive->entryState.bytesProduced != archive->entryState.uncompressedSize)
        RecordFirstResult(archive, RC_BAD_DATA);

    // Without a check byte a wrong password decrypts to noise, which the
    // decoder usually rejects before the CRC is reached: that is the same
    // wrong password, not a damaged archive.
    if (encryptedWithDescriptor && archive->encryptionKind == ENCRYPTION_TRADITIONAL &&
        archive->result == RC_BAD_DATA) {
        archive->result = RC_BAD_PASSWORD;
    }

    if (archive->result == RC_OK) {
        const EntryState& state = archive->entryState;
        // A WinZip AES entry's integrity is its authentication code; its CRC
        // field may legitimately be 0.
        if (~state.runningCrc != entry->crc32 && !IsAesKind(archive->encryptionKind)) {
            archive->result = encryptedWithDescriptor ? RC_BAD_PASSWORD : RC_CRC_ERROR;
        }
        if (writing) {
            SetFileTimesFromDos(archive->outputFile, static_cast<std::uint16_t>(entry->dosDateTime >> 16),
                                static_cast<std::uint16_t>(entry->dosDateTime & 0xFFFF));
        }
    }
    CloseOutput(archive);
}
