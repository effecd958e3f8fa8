// Fuzz target: raw deflate and deflate64 streams. Every input is decoded with
// both methods the way a Test run decodes an entry (nothing written), held in
// the reader's input buffer, so the byte source ends where the input does.
// The decoder must end every stream, valid or not, with RC_OK or RC_BAD_DATA.
// Where zlib is linked in, a stream that zlib decodes to its end must decode
// here to the same bytes (checked by length and CRC-32).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/archive_context.h"
#include "extract/crc32.h"
#include "extract/entry_reader.h"
#include "extract/inflate.h"

#ifdef ZELTO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Deflate64 turns a few bytes into 65538; beyond this much output an input
// only costs time, so the progress callback cancels it.
constexpr std::uint64_t OUTPUT_LIMIT = 8u << 20;

ArchiveContext& Archive() {
    static ArchiveContext archive;
    return archive;
}

int StopAtLimit(std::uint32_t, std::uint32_t, std::uint32_t) {
    return Archive().entryState.bytesProduced > OUTPUT_LIMIT ? 0 : 1;
}

struct Decoded {
    ResultCode result;
    std::uint64_t size;
    std::uint32_t crc;
};

Decoded Decode(const std::uint8_t* data, std::size_t size, std::uint32_t method) {
    static EntryReader reader = {};
    static std::vector<std::uint8_t> window(INFLATE_WINDOW_SIZE, 0);
    ArchiveContext& archive = Archive();
    if (reader.inputBuffer == nullptr) {
        if (!AttachReader(&reader, &archive, &archive.entryState, &archive.callbacks, &archive)) {
            std::abort();
        }
        archive.inflateState.Attach(&reader, window.data(), &archive, &archive.entryState);
        archive.callbacks.fileProgress.function = StopAtLimit;
        archive.testOnly = 1;
    }
    archive.result = RC_OK;
    std::memcpy(reader.inputBuffer, data, size);
    reader.readPosition = 0;
    EntryState& entry = archive.entryState;
    entry.runningCrc = 0xFFFFFFFFu;
    entry.bytesProduced = 0;
    entry.lastChunk = 0;
    entry.uncompressedSize = 0;
    entry.compressedLeft = size;
    entry.compressedUnread = 0;  // all of it is in the buffer already
    // The window is zeroed for each input, so that a distance reaching before
    // the start reads the same bytes every time.
    std::memset(window.data(), 0, window.size());
    Inflate(&archive.inflateState, method);
    return {archive.result, entry.bytesProduced, ~entry.runningCrc};
}

#ifdef ZELTO_HAVE_ZLIB
// zlib's view of a deflate stream: true and the output's size and CRC when it
// decodes to the end of the stream within OUTPUT_LIMIT bytes.
bool ZlibDecodes(const std::uint8_t* data, std::size_t size, Decoded* out) {
    static std::vector<std::uint8_t> buffer(OUTPUT_LIMIT);
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&z, Z_FINISH);
    out->result = RC_OK;
    out->size = z.total_out;
    out->crc = static_cast<std::uint32_t>(crc32(0, buffer.data(), static_cast<uInt>(z.total_out)));
    inflateEnd(&z);
    return status == Z_STREAM_END;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > ENTRY_INPUT_BUFFER_SIZE) return 0;
    for (std::uint32_t method : {METHOD_DEFLATE, METHOD_DEFLATE64}) {
        const Decoded ours = Decode(data, size, method);
        if (ours.result != RC_OK && ours.result != RC_BAD_DATA && ours.result != RC_ABORTED) {
            std::fprintf(stderr, "method %u: unexpected result %d\n", method, ours.result);
            std::abort();
        }
#ifdef ZELTO_HAVE_ZLIB
        Decoded theirs;
        if (method == METHOD_DEFLATE && ours.result != RC_ABORTED && ZlibDecodes(data, size, &theirs)) {
            if (ours.result != RC_OK || ours.size != theirs.size || ours.crc != theirs.crc) {
                std::fprintf(stderr, "zlib decodes %llu bytes (CRC %08X); we give result %d, %llu bytes (CRC %08X)\n",
                             static_cast<unsigned long long>(theirs.size), theirs.crc, ours.result,
                             static_cast<unsigned long long>(ours.size), ours.crc);
                std::abort();
            }
        }
#endif
    }
    return 0;
}
