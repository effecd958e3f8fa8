/*
 * Compresses data into a bzip2 stream through libbz2, fed over one or more calls. NewBzip2Encoder
 * hands out an encoder only once Start has set up the library's state; Add then appends output to
 * the caller's buffer, and the call with last set ends the stream, after which the encoder takes
 * no more. Bzip2EncoderMemory works out what a level costs without creating an encoder.
 */
#include <bzlib.h>

#include "tools/pack/stream_encoder.h"

namespace {

constexpr std::size_t OUTPUT_STEP = 1 << 16;
// libbz2's work factor: 0 takes its default (30).
constexpr int BZIP2_WORK_FACTOR = 0;
// libbz2's compressor: 400 KiB and 8 bytes per byte of its block (its manual, 3.3).
constexpr std::uint64_t BZIP2_FIXED_MEMORY = 400 << 10;
constexpr std::uint64_t BZIP2_MEMORY_PER_BLOCK_BYTE = 8;
constexpr std::uint64_t BZIP2_BLOCK_UNIT = 100000;

class Bzip2Encoder : public StreamEncoder {
public:
    ~Bzip2Encoder() override {
        if (started_) BZ2_bzCompressEnd(&stream_);
    }

    bool Start(int level) {
        started_ = BZ2_bzCompressInit(&stream_, level, 0, BZIP2_WORK_FACTOR) == BZ_OK;
        return started_;
    }

    bool Add(const std::uint8_t* data, std::size_t size, bool last, PieceBytes* out) override {
        // libbz2 counts in unsigned int: feed it in parts that fit.
        do {
            const unsigned part = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
            stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
            stream_.avail_in = part;
            data += part;
            size -= part;
            // Only the final part finishes the stream: 2.5 GiB with last set goes as two parts of
            // 1 GiB under BZ_RUN, then 0.5 GiB under BZ_FINISH.
            const int action = last && size == 0 ? BZ_FINISH : BZ_RUN;
            for (;;) {
                const std::size_t at = out->size();
                out->resize(at + OUTPUT_STEP);
                stream_.next_out = reinterpret_cast<char*>(out->data() + at);
                stream_.avail_out = OUTPUT_STEP;
                const int result = BZ2_bzCompress(&stream_, action);
                out->resize(at + OUTPUT_STEP - stream_.avail_out);
                if (result == BZ_STREAM_END) break;
                if (result != BZ_RUN_OK && result != BZ_FINISH_OK) return false;
                // BZ_RUN is done once its input is taken, while BZ_FINISH must be repeated until
                // BZ_STREAM_END, as output may remain after the input is gone.
                if (action == BZ_RUN && stream_.avail_in == 0) break;
            }
        } while (size > 0);
        return true;
    }

private:
    bz_stream stream_{};
    bool started_ = false;
};

}  // namespace

std::unique_ptr<StreamEncoder> NewBzip2Encoder(int level) {
    std::unique_ptr<Bzip2Encoder> encoder(new Bzip2Encoder);
    if (!encoder->Start(level)) return nullptr;
    return encoder;
}

std::uint64_t Bzip2EncoderMemory(int level) {
    // Level 9 gives 409,600 + 8 * 900,000 = 7,609,600 bytes.
    return BZIP2_FIXED_MEMORY + BZIP2_MEMORY_PER_BLOCK_BYTE * BZIP2_BLOCK_UNIT * static_cast<std::uint64_t>(level);
}
