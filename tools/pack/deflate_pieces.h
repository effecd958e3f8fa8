// Deflate for files of any size with a whole-buffer compressor. libdeflate
// compresses one buffer into one complete stream and has no streaming API,
// so a file larger than a piece is cut into pieces at fixed offsets
// (DEFLATE_PIECE_SIZE, never the core count or the memory), each piece is
// compressed on its own, and the streams are joined: every piece but the
// last has its final block marked as not final and is closed with an empty
// stored block (3 bits, padding, 00 00 FF FF), which ends it on a byte
// boundary. The joined stream is one valid deflate stream; no distance
// reaches back into an earlier piece. Because the cuts depend on nothing
// but the file, every host and every run gives the same bytes, and the
// pieces of one large file compress on all cores at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/pack/piece_buffers.h"

struct libdeflate_compressor;

// 4 MiB: large enough that restarting the history at each cut costs nothing
// measurable in size, small enough that a few pieces per core stay cheap.
constexpr std::size_t DEFLATE_PIECE_SIZE = std::size_t(4) << 20;

// The room Deflate takes for a piece of size bytes, at any level.
std::size_t DeflateRoom(std::size_t size);

// One worker's deflate of pieces: libdeflate's compressor at a level.
class PieceDeflater {
public:
    explicit PieceDeflater(int level);
    ~PieceDeflater();
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;
    // False when the compressor could not be allocated.
    bool Ready() const { return compressor_ != nullptr; }
    // Compresses one piece into *out, whose bytes it replaces: out is the
    // compressor's room, grown to what it may need without being
    // zero-filled (only what the compressor writes takes memory) and left
    // at that capacity. A piece that is not its file's last is left open
    // for the next one. False only on a compressor failure.
    bool Deflate(const std::uint8_t* data, std::size_t size, bool last, PieceBytes* out);

private:
    libdeflate_compressor* compressor_;
};

// Turns a complete deflate stream into one that the next piece's stream can
// follow: its final block marked not final, then an empty stored block.
// False when the stream cannot be parsed (it is left as it was).
bool LeaveStreamOpen(PieceBytes* stream);
