// Joining needs the bit where the last block's header lies and the bit
// where that block ends, which only a walk through every block finds: the
// walk decodes the Huffman codes (RFC 1951, 3.2.5 to 3.2.7) but produces no
// output, so it costs a fraction of the compression it follows.
#include "tools/pack/deflate_pieces.h"

#include <libdeflate.h>

#include <cstring>

#include "archive/little_endian.h"

namespace {

constexpr std::uint32_t END_OF_BLOCK = 256;
constexpr std::uint32_t MAX_CODE_BITS = 15;
constexpr std::uint32_t LITERAL_LENGTH_SYMBOLS = 288;
constexpr std::uint32_t DISTANCE_SYMBOLS = 32;
constexpr std::uint32_t CODE_LENGTH_SYMBOLS = 19;
// RFC 1951, 3.2.7: the order of the code length code's lengths.
constexpr std::uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};
// RFC 1951, 3.2.5: extra bits of length symbols 257..285.
constexpr std::uint8_t LENGTH_EXTRA_BITS[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Stored block: LEN and its complement NLEN (RFC 1951, 3.2.4).
constexpr std::size_t STORED_BLOCK_MAX = 65535;
constexpr std::uint8_t EMPTY_STORED_BLOCK_LENGTHS[4] = {0x00, 0x00, 0xFF, 0xFF};
// What leaving a stream open adds at most: the empty stored block's 3
// header bits with their padding (one byte) and LEN and NLEN.
constexpr std::size_t OPEN_STREAM_GROWTH = 1 + sizeof EMPTY_STORED_BLOCK_LENGTHS;

class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The next count bits (at most 32), zeros past the end.
    std::uint32_t Peek(std::uint32_t count) const {
        const std::size_t byte = static_cast<std::size_t>(position_ >> 3);
        std::uint64_t word = 0;
        if (byte + 8 <= size_) {
            word = ReadLE64(data_ + byte);
        } else {
            for (std::size_t i = 0; byte + i < size_ && i < 8; ++i) word |= std::uint64_t(data_[byte + i]) << (8 * i);
        }
        word >>= (position_ & 7);
        return static_cast<std::uint32_t>(word & ((std::uint64_t(1) << count) - 1));
    }
    std::uint32_t Take(std::uint32_t count) {
        std::uint32_t value = Peek(count);
        position_ += count;
        return value;
    }
    void Skip(std::uint64_t count) { position_ += count; }
    void AlignToByte() { position_ = (position_ + 7) & ~std::uint64_t(7); }
    std::uint64_t Position() const { return position_; }
    bool Overrun() const { return position_ > std::uint64_t(size_) * 8; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t position_ = 0;
};

// A canonical Huffman code as one table indexed by the next maxBits bits:
// each entry is symbol << 8 | code length, 0 where no code begins.
struct HuffmanCode {
    std::vector<std::uint32_t> table;  // on the heap: worker threads' stacks may be small
    std::uint32_t maxBits = 0;

    bool Build(const std::uint8_t* lengths, std::uint32_t count) {
        std::uint32_t perLength[MAX_CODE_BITS + 1] = {};
        maxBits = 0;
        for (std::uint32_t s = 0; s < count; ++s) {
            ++perLength[lengths[s]];
            if (lengths[s] > maxBits) maxBits = lengths[s];
        }
        table.assign(std::size_t(1) << maxBits, 0);
        std::uint32_t next[MAX_CODE_BITS + 1] = {};
        std::uint32_t code = 0;
        for (std::uint32_t bits = 1; bits <= MAX_CODE_BITS; ++bits) {
            code = (code + perLength[bits - 1] * (bits > 1)) << 1;
            next[bits] = code;
        }
        for (std::uint32_t s = 0; s < count; ++s) {
            const std::uint32_t bits = lengths[s];
            if (bits == 0) continue;
            const std::uint32_t canonical = next[bits]++;
            if (canonical >= (1u << bits)) return false;  // oversubscribed
            std::uint32_t reversed = 0;  // deflate sends codes from their top bit
            for (std::uint32_t i = 0; i < bits; ++i) reversed |= ((canonical >> i) & 1) << (bits - 1 - i);
            for (std::uint32_t at = reversed; at < (1u << maxBits); at += 1u << bits) table[at] = s << 8 | bits;
        }
        return true;
    }

    bool Decode(BitReader* in, std::uint32_t* symbol) const {
        if (maxBits == 0) return false;
        const std::uint32_t entry = table[in->Peek(maxBits)];
        if (entry == 0) return false;
        in->Skip(entry & 0xFF);
        *symbol = entry >> 8;
        return true;
    }
};

struct BlockCodes {
    HuffmanCode literals;
    HuffmanCode distances;
};

void FixedCodes(BlockCodes* codes) {
    std::uint8_t lengths[LITERAL_LENGTH_SYMBOLS];
    for (std::uint32_t s = 0; s < LITERAL_LENGTH_SYMBOLS; ++s)
        lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;  // RFC 1951, 3.2.6
    codes->literals.Build(lengths, LITERAL_LENGTH_SYMBOLS);
    std::memset(lengths, 5, DISTANCE_SYMBOLS);
    codes->distances.Build(lengths, DISTANCE_SYMBOLS);
}

bool DynamicCodes(BitReader* in, BlockCodes* codes) {
    const std::uint32_t literalCount = in->Take(5) + 257;
    const std::uint32_t distanceCount = in->Take(5) + 1;
    const std::uint32_t codeLengthCount = in->Take(4) + 4;
    std::uint8_t codeLengthLengths[CODE_LENGTH_SYMBOLS] = {};
    for (std::uint32_t i = 0; i < codeLengthCount; ++i) codeLengthLengths[CODE_LENGTH_ORDER[i]] = in->Take(3);
    HuffmanCode codeLengthCode;
    if (!codeLengthCode.Build(codeLengthLengths, CODE_LENGTH_SYMBOLS)) return false;
    std::uint8_t lengths[LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS] = {};
    for (std::uint32_t i = 0; i < literalCount + distanceCount;) {
        std::uint32_t symbol = 0;
        if (!codeLengthCode.Decode(in, &symbol)) return false;
        std::uint32_t repeat = 1;
        std::uint8_t value = static_cast<std::uint8_t>(symbol);
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + in->Take(2);
        } else if (symbol == 17) {
            value = 0;
            repeat = 3 + in->Take(3);
        } else if (symbol == 18) {
            value = 0;
            repeat = 11 + in->Take(7);
        }
        if (i + repeat > literalCount + distanceCount) return false;
        while (repeat-- > 0) lengths[i++] = value;
    }
    return codes->literals.Build(lengths, literalCount) &&
           codes->distances.Build(lengths + literalCount, distanceCount);
}

// Walks the symbols of one Huffman-coded block up to its end-of-block code.
bool SkipSymbols(BitReader* in, const BlockCodes& codes) {
    for (;;) {
        std::uint32_t symbol = 0;
        if (!codes.literals.Decode(in, &symbol)) return false;
        if (symbol < END_OF_BLOCK) continue;
        if (symbol == END_OF_BLOCK) return true;
        if (symbol > 285) return false;
        in->Skip(LENGTH_EXTRA_BITS[symbol - 257]);
        std::uint32_t distance = 0;
        if (!codes.distances.Decode(in, &distance) || distance >= 30) return false;
        in->Skip(distance < 4 ? 0 : distance / 2 - 1);  // RFC 1951, 3.2.5
        if (in->Overrun()) return false;
    }
}

// The bit of the final block's header and the bit just past that block.
bool FindFinalBlock(const std::uint8_t* data, std::size_t size, std::uint64_t* header, std::uint64_t* end) {
    BitReader in(data, size);
    BlockCodes codes;
    for (;;) {
        const std::uint64_t at = in.Position();
        const bool final = in.Take(1) != 0;
        const std::uint32_t type = in.Take(2);
        if (type == 0) {
            in.AlignToByte();
            const std::uint32_t length = in.Take(16);
            if ((in.Take(16) ^ 0xFFFF) != length) return false;
            in.Skip(std::uint64_t(length) * 8);
        } else if (type == 1 || type == 2) {
            if (type == 1) FixedCodes(&codes);
            else if (!DynamicCodes(&in, &codes)) return false;
            if (!SkipSymbols(&in, codes)) return false;
        } else {
            return false;
        }
        if (in.Overrun()) return false;
        if (final) {
            *header = at;
            *end = in.Position();
            return true;
        }
    }
}

// The piece as non-final stored blocks: the way out should the walk ever
// fail on the compressor's output.
void StoredBlocks(const std::uint8_t* data, std::size_t size, PieceBytes* out) {
    out->clear();
    for (std::size_t at = 0; at < size; at += STORED_BLOCK_MAX) {
        const std::uint16_t length = static_cast<std::uint16_t>(size - at < STORED_BLOCK_MAX ? size - at : STORED_BLOCK_MAX);
        std::uint8_t head[5] = {0};  // BFINAL 0, BTYPE 00, padding
        WriteLE16(head + 1, length);
        WriteLE16(head + 3, static_cast<std::uint16_t>(~length));
        out->insert(out->end(), head, head + 5);
        out->insert(out->end(), data + at, data + at + length);
    }
}

}  // namespace

bool LeaveStreamOpen(PieceBytes* stream) {
    std::uint64_t header = 0, end = 0;
    if (!FindFinalBlock(stream->data(), stream->size(), &header, &end)) return false;
    PieceBytes& s = *stream;
    s[header >> 3] &= static_cast<std::uint8_t>(~(1u << (header & 7)));
    s.resize(static_cast<std::size_t>((end + 7) >> 3));
    if (end & 7) s[end >> 3] &= static_cast<std::uint8_t>((1u << (end & 7)) - 1);
    // The empty stored block's header: BFINAL 0 and BTYPE 00 from bit end,
    // then zero padding to the byte boundary, then LEN and NLEN.
    s.resize(static_cast<std::size_t>((end + 3 + 7) >> 3), 0);
    s.insert(s.end(), EMPTY_STORED_BLOCK_LENGTHS, EMPTY_STORED_BLOCK_LENGTHS + 4);
    return true;
}

PieceDeflater::PieceDeflater(int level) : compressor_(libdeflate_alloc_compressor(level)) {}

PieceDeflater::~PieceDeflater() { libdeflate_free_compressor(compressor_); }

std::size_t DeflateRoom(std::size_t size) {
    return libdeflate_deflate_compress_bound(nullptr, size) + OPEN_STREAM_GROWTH;  // nullptr: any compressor
}

bool PieceDeflater::Deflate(const std::uint8_t* data, std::size_t size, bool last, PieceBytes* out) {
    const std::size_t room = DeflateRoom(size);
    out->reserve(room);
    out->resize(room - OPEN_STREAM_GROWTH);
    const std::size_t n = libdeflate_deflate_compress(compressor_, data, size, out->data(), out->size());
    if (n == 0) return false;
    out->resize(n);
    if (!last && !LeaveStreamOpen(out)) StoredBlocks(data, size, out);
    return true;
}
