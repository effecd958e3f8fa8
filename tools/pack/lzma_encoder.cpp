// liblzma's raw LZMA1 encoder always ends its stream with the end marker,
// which is what flag bit 1 announces; the header is the one Python's
// zipfile writes (LZMA SDK 9.04, 5 property bytes).
#include "tools/pack/stream_encoder.h"

#include <lzma.h>

#include "archive/little_endian.h"

namespace {

constexpr std::uint8_t LZMA_SDK_VERSION_MAJOR = 9;
constexpr std::uint8_t LZMA_SDK_VERSION_MINOR = 4;
constexpr std::uint16_t LZMA_PROPERTIES_SIZE = 5;
constexpr std::uint32_t LZMA_HEADER_SIZE = 4;
// liblzma's smallest dictionary.
constexpr std::uint32_t LZMA_SMALLEST_DICTIONARY = LZMA_DICT_SIZE_MIN;
constexpr std::size_t OUTPUT_STEP = 1 << 16;

// The preset's options with the dictionary cut to the smallest power of two
// that holds the whole file: the same matches are found, and the stub's
// window (the smaller of the dictionary and the file) costs no more.
bool LzmaOptions(int level, std::uint64_t fileSize, lzma_options_lzma* options) {
    if (lzma_lzma_preset(options, static_cast<std::uint32_t>(level))) return false;
    std::uint64_t fits = LZMA_SMALLEST_DICTIONARY;
    while (fits < fileSize && fits < options->dict_size) fits <<= 1;
    if (fits < options->dict_size) options->dict_size = static_cast<std::uint32_t>(fits);
    return true;
}

class LzmaEncoder : public StreamEncoder {
public:
    ~LzmaEncoder() override { lzma_end(&stream_); }

    bool Start(int level, std::uint64_t fileSize) {
        if (!LzmaOptions(level, fileSize, &options_)) return false;
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options_}, {LZMA_VLI_UNKNOWN, nullptr}};
        std::uint8_t head[LZMA_HEADER_SIZE + LZMA_PROPERTIES_SIZE];
        head[0] = LZMA_SDK_VERSION_MAJOR;
        head[1] = LZMA_SDK_VERSION_MINOR;
        WriteLE16(head + 2, LZMA_PROPERTIES_SIZE);
        if (lzma_properties_encode(filters, head + LZMA_HEADER_SIZE) != LZMA_OK) return false;
        if (lzma_raw_encoder(&stream_, filters) != LZMA_OK) return false;
        header_.assign(head, head + sizeof head);
        return true;
    }

    bool Add(const std::uint8_t* data, std::size_t size, bool last, PieceBytes* out) override {
        out->insert(out->end(), header_.begin(), header_.end());
        header_.clear();
        stream_.next_in = data;
        stream_.avail_in = size;
        const lzma_action action = last ? LZMA_FINISH : LZMA_RUN;
        for (;;) {
            const std::size_t at = out->size();
            out->resize(at + OUTPUT_STEP);
            stream_.next_out = out->data() + at;
            stream_.avail_out = OUTPUT_STEP;
            const lzma_ret result = lzma_code(&stream_, action);
            out->resize(at + OUTPUT_STEP - stream_.avail_out);
            if (result == LZMA_STREAM_END) return true;
            if (result != LZMA_OK) return false;
            if (!last && stream_.avail_in == 0 && stream_.avail_out != 0) return true;
        }
    }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    lzma_options_lzma options_{};
    std::vector<std::uint8_t> header_;
};

}  // namespace

std::unique_ptr<StreamEncoder> NewLzmaEncoder(int level, std::uint64_t fileSize) {
    std::unique_ptr<LzmaEncoder> encoder(new LzmaEncoder);
    if (!encoder->Start(level, fileSize)) return nullptr;
    return encoder;
}

std::uint64_t LzmaEncoderMemory(int level, std::uint64_t fileSize) {
    lzma_options_lzma options{};
    if (!LzmaOptions(level, fileSize, &options)) return 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    const std::uint64_t memory = lzma_raw_encoder_memusage(filters);
    return memory == UINT64_MAX ? 0 : memory;
}
