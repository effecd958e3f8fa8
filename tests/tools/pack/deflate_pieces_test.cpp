// Pieces compressed on their own and joined decode, as one stream, to the
// whole input: for text, noise, runs and a mix, at libdeflate's fastest,
// default and best levels (stored, fixed and dynamic blocks all end pieces).
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <random>
#include <string>
#include <vector>

#include "tools/pack/crc32_combine.h"
#include "tools/pack/deflate_pieces.h"
#include "extract/crc32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The seed is fixed, so a kind and size give the same bytes on every call and a failure can be
// repeated.
Bytes Sample(const std::string& kind, std::size_t size) {
    std::mt19937 random(7);
    Bytes data(size);
    const char* words[] = {"zelto ", "piece ", "stream ", "block ", "huffman\n"};
    for (std::size_t i = 0; i < size;) {
        if (kind == "noise") {
            data[i++] = static_cast<std::uint8_t>(random());
        } else if (kind == "runs") {
            // One value holds for 5000 bytes, then the next of 0 to 3: offset 4999 gives 0, 5000
            // gives 1, and 20000 starts again at 0. A 1000-byte piece therefore lies wholly inside
            // one run.
            data[i++] = static_cast<std::uint8_t>((i / 5000) & 3);
        } else {
            // text, and for "mixed" a stretch of noise every 64 KiB
            const bool noise = kind == "mixed" && (i / 65536) % 3 == 1;
            // Noise is chosen once per word, so a word begun before a 64 KiB boundary keeps its
            // kind a few bytes past it. Checking i inside the loop cuts the last word at the
            // requested size.
            for (const char* w = words[random() % 5]; *w && i < size; ++w)
                data[i++] = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(*w);
        }
    }
    return data;
}

// Only the piece that reaches the end of the data is passed as the last; the others must stay open
// so that the next piece's blocks can follow. With 700001 bytes in pieces of 70000, ten full
// pieces are followed by a last one of a single byte.
Bytes Joined(PieceDeflater* deflater, const Bytes& data, std::size_t piece) {
    Bytes joined;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t size = std::min(piece, data.size() - at);
        PieceBytes out;
        EXPECT_TRUE(deflater->Deflate(data.data() + at, size, at + size == data.size(), &out));
        joined.insert(joined.end(), out.begin(), out.end());
    }
    return joined;
}

TEST(DeflatePieces, JoinedPiecesDecodeToTheWholeInput) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (int level : {1, 6, 12}) {
        // One deflater serves all kinds and piece sizes of a level, so its room is reused here
        // too.
        PieceDeflater deflater(level);
        ASSERT_TRUE(deflater.Ready());
        for (const char* kind : {"text", "noise", "runs", "mixed"}) {
            for (std::size_t piece : {std::size_t(1000), std::size_t(70000), std::size_t(300000)}) {
                SCOPED_TRACE(testing::Message() << kind << " level " << level << " piece " << piece);
                const Bytes data = Sample(kind, 700001);
                const Bytes joined = Joined(&deflater, data, piece);
                Bytes back(data.size());
                std::size_t in = 0, out = 0;
                // Decoding stops successfully at the first block marked final, so a piece closed
                // too early would still return success. The counts of bytes read and written,
                // checked below, are what reveal it.
                ASSERT_EQ(libdeflate_deflate_decompress_ex(decompressor, joined.data(), joined.size(), back.data(),
                                                           back.size(), &in, &out),
                          LIBDEFLATE_SUCCESS);
                EXPECT_EQ(in, joined.size());  // the last piece ends the stream exactly
                EXPECT_EQ(out, data.size());
                EXPECT_TRUE(back == data);
            }
        }
    }
    libdeflate_free_decompressor(decompressor);
}

// The room is reused from piece to piece: what a large piece left in it
// must not reach a smaller one's bytes, which are libdeflate's own.
TEST(DeflatePieces, ReusedRoomGivesTheBytesOfAFreshOne) {
    const Bytes noise = Sample("noise", 300000);
    const Bytes text = Sample("text", 100000);
    PieceDeflater reused(6);
    PieceBytes out;
    // Noise hardly shrinks, so this larger piece leaves more old bytes in the room than the text
    // after it will overwrite.
    ASSERT_TRUE(reused.Deflate(noise.data(), noise.size(), false, &out));
    for (bool last : {true, false}) {
        SCOPED_TRACE(last);
        PieceBytes again, fresh;
        ASSERT_TRUE(reused.Deflate(text.data(), text.size(), last, &again));
        PieceDeflater other(6);
        ASSERT_TRUE(other.Deflate(text.data(), text.size(), last, &fresh));
        EXPECT_TRUE(again == fresh);
        // Only the closed piece can equal libdeflate's direct output, which is a complete stream;
        // an open piece must not carry the final mark.
        if (last) {
            libdeflate_compressor* direct = libdeflate_alloc_compressor(6);
            Bytes plain(libdeflate_deflate_compress_bound(direct, text.size()));
            plain.resize(libdeflate_deflate_compress(direct, text.data(), text.size(), plain.data(), plain.size()));
            libdeflate_free_compressor(direct);
            EXPECT_TRUE(Bytes(again.begin(), again.end()) == plain);
        }
    }
}

TEST(DeflatePieces, UnreadableStreamIsLeftAsItWas) {
    // In turn: a header with the reserved block type 3, no header at all, and a stored block whose
    // length 5 is not matched by its complement, which is 0 instead of 0xFFFA.
    for (PieceBytes stream : {PieceBytes{0x07}, PieceBytes{}, PieceBytes{0x00, 0x05, 0x00, 0x00, 0x00}}) {
        const PieceBytes before = stream;
        EXPECT_FALSE(LeaveStreamOpen(&stream));
        EXPECT_EQ(stream, before);
    }
}

TEST(Crc32Combine, JoinsTheCrcsOfPieces) {
    const Bytes data = Sample("mixed", 100000);
    auto crc = [&](std::size_t from, std::size_t to) {
        // Crc32Update carries the running value without the closing inversion, so each piece
        // starts from all ones and is inverted here to give a finished CRC.
        return ~Crc32Update(0xFFFFFFFFu, data.data() + from, static_cast<std::uint32_t>(to - from));
    };
    // The cuts at 0 and 100000 leave one side empty, where joining must give back the other side's
    // CRC.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(99999),
                            std::size_t(100000)}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Crc32Combine(crc(0, cut), crc(cut, data.size()), data.size() - cut), crc(0, data.size()));
    }
}

}  // namespace
