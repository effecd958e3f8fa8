// A small bzip2 writer for tests: streams built in code, field by field, so
// that a test can make every damaged form (and randomised blocks, which no
// writer since bzip2 0.9.5 makes) as easily as a good one. It is slow and
// simple on purpose: the transform sorts rotations directly, and every table
// is the same complete code. Nothing here is shared with the decoder.
#pragma once
#include <cstdint>
#include <vector>

namespace bzip2_writer {

using Bytes = std::vector<std::uint8_t>;

struct BlockOptions {
    bool randomised = false;
    std::uint32_t crcFlip = 0;      // XOR-ed into the stored block CRC
    std::int64_t origin = -1;       // -1: the real origin row
    std::uint32_t tables = 2;       // tables announced (and written, when 2 to 6)
    std::int32_t selectors = -1;    // -1: as many as the symbols need
    std::int32_t badSelector = -1;  // this selector's position is written as `tables`
    std::int32_t firstLength = -1;  // -1: the code's; else the 5-bit start of every length list
    bool noBytesInUse = false;      // the map of bytes in use is written empty
    Bytes lastColumn;               // not empty: written instead of the transform's (with origin)
};

// The run-length coding of the format's first stage: four equal bytes are
// followed by a count of 0 to 255 more.
Bytes RunLengthEncode(const Bytes& data);
// What the decoder gives for a block of raw (run-length coded) bytes.
Bytes RunLengthDecode(const Bytes& block);

class StreamWriter {
public:
    explicit StreamWriter(char level = '9');
    // One block of raw bytes (at least one): the block the transform sorts,
    // as RunLengthEncode gives it, or any other, such as a run of four at its
    // end without a count.
    void RawBlock(const Bytes& block, const BlockOptions& options = {});
    // data, run-length coded, in one block.
    void Block(const Bytes& data, const BlockOptions& options = {}) { RawBlock(RunLengthEncode(data), options); }
    // The end of the stream, with the combined CRC (XOR-ed with crcFlip).
    Bytes Finish(std::uint32_t crcFlip = 0);

private:
    void Bits(std::uint64_t value, std::uint32_t count);
    Bytes bytes_;
    std::uint32_t used_ = 0;  // bits used in the last byte
    std::uint32_t combinedCrc_ = 0;
};

// CRC of the blocks (CRC-32, polynomial 0x04C11DB7, most significant bit
// first), bit by bit.
std::uint32_t ReferenceBlockCrc(const Bytes& data);

}  // namespace bzip2_writer
