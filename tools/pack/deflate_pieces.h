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
#include <vector>

struct libdeflate_compressor;

// 4 MiB: large enough that restarting the history at each cut costs nothing
// measurable in size, small enough that a few pieces per core stay cheap.
constexpr std::size_t DEFLATE_PIECE_SIZE = std::size_t(4) << 20;

// Compresses one piece into *out (replaced). A piece that is not its
// file's last is left open for the next one. False only on a compressor
// failure.
bool DeflatePiece(libdeflate_compressor* compressor, const std::uint8_t* data, std::size_t size, bool last,
                  std::vector<std::uint8_t>* out);

// Turns a complete deflate stream into one that the next piece's stream can
// follow: its final block marked not final, then an empty stored block.
// False when the stream cannot be parsed (it is left as it was).
bool LeaveStreamOpen(std::vector<std::uint8_t>* stream);
