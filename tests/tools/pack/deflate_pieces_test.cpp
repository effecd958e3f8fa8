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

Bytes Sample(const std::string& kind, std::size_t size) {
    std::mt19937 random(7);
    Bytes data(size);
    const char* words[] = {"zelto ", "piece ", "stream ", "block ", "huffman\n"};
    for (std::size_t i = 0; i < size;) {
        if (kind == "noise") {
            data[i++] = static_cast<std::uint8_t>(random());
        } else if (kind == "runs") {
            data[i++] = static_cast<std::uint8_t>((i / 5000) & 3);
        } else {
            // text, and for "mixed" a stretch of noise every 64 KiB
            const bool noise = kind == "mixed" && (i / 65536) % 3 == 1;
            for (const char* w = words[random() % 5]; *w && i < size; ++w)
                data[i++] = noise ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(*w);
        }
    }
    return data;
}

Bytes Joined(libdeflate_compressor* compressor, const Bytes& data, std::size_t piece) {
    Bytes joined;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t size = std::min(piece, data.size() - at);
        Bytes out;
        EXPECT_TRUE(DeflatePiece(compressor, data.data() + at, size, at + size == data.size(), &out));
        joined.insert(joined.end(), out.begin(), out.end());
    }
    return joined;
}

TEST(DeflatePieces, JoinedPiecesDecodeToTheWholeInput) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (int level : {1, 6, 12}) {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
        for (const char* kind : {"text", "noise", "runs", "mixed"}) {
            for (std::size_t piece : {std::size_t(1000), std::size_t(70000), std::size_t(300000)}) {
                SCOPED_TRACE(testing::Message() << kind << " level " << level << " piece " << piece);
                const Bytes data = Sample(kind, 700001);
                const Bytes joined = Joined(compressor, data, piece);
                Bytes back(data.size());
                std::size_t in = 0, out = 0;
                ASSERT_EQ(libdeflate_deflate_decompress_ex(decompressor, joined.data(), joined.size(), back.data(),
                                                           back.size(), &in, &out),
                          LIBDEFLATE_SUCCESS);
                EXPECT_EQ(in, joined.size());  // the last piece ends the stream exactly
                EXPECT_EQ(out, data.size());
                EXPECT_TRUE(back == data);
            }
        }
        libdeflate_free_compressor(compressor);
    }
    libdeflate_free_decompressor(decompressor);
}

TEST(DeflatePieces, UnreadableStreamIsLeftAsItWas) {
    for (Bytes stream : {Bytes{0x07}, Bytes{}, Bytes{0x00, 0x05, 0x00, 0x00, 0x00}}) {
        const Bytes before = stream;
        EXPECT_FALSE(LeaveStreamOpen(&stream));
        EXPECT_EQ(stream, before);
    }
}

TEST(Crc32Combine, JoinsTheCrcsOfPieces) {
    const Bytes data = Sample("mixed", 100000);
    auto crc = [&](std::size_t from, std::size_t to) {
        return ~Crc32Update(0xFFFFFFFFu, data.data() + from, static_cast<std::uint32_t>(to - from));
    };
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(99999),
                            std::size_t(100000)}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Crc32Combine(crc(0, cut), crc(cut, data.size()), data.size() - cut), crc(0, data.size()));
    }
}

}  // namespace
