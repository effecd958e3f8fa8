// Fuzz target: ZIP LZMA entry data. An input is one byte of flags (bit 0:
// flag bit 1 of the entry, an end marker follows), the declared size (3
// bytes, little-endian, of which the low 20 bits count: at most 1 MiB, past
// the 64 KiB pieces and many times a small dictionary), then the entry's data: the ZIP
// LZMA header, the properties and the stream. It is decoded whole and in
// pieces whose size the input's length picks; both must give the same
// result and bytes, never more than the declared size. Where liblzma is
// linked in, its raw decoder must agree on the same stream: the same bytes,
// or both refusing.
//  - Without the end marker flag: LZMA_FILTER_LZMA1EXT with the declared
//    size and LZMA_LZMA1EXT_ALLOW_EOPM (an end marker at the size may come).
//  - With it: the size unknown, so the marker must end the stream, and the
//    stream is ours only if the marker comes exactly at the declared size.
// liblzma refuses lc + lp > 4, which the format (and this decoder) allows:
// such streams are only decoded here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "extract/lzma_memory.h"

#ifdef ZELTO_HAVE_LZMA
#include <lzma.h>
#endif

namespace {

constexpr std::size_t INPUT_LIMIT = 1u << 16;
constexpr std::size_t PREFIX = 4;

[[noreturn]] void Fail(const char* what, LzmaResult ours, std::uint64_t ourSize, const char* theirs,
                       std::uint64_t theirSize) {
    std::fprintf(stderr, "%s: ours %s, %llu bytes; theirs %s, %llu bytes\n", what, lzma_memory::Name(ours),
                 static_cast<unsigned long long>(ourSize), theirs, static_cast<unsigned long long>(theirSize));
    std::abort();
}

#ifdef ZELTO_HAVE_LZMA
enum class Theirs { DECODES, REFUSES, CANNOT_SAY };

// liblzma's view of the stream after the 9 header bytes; on DECODES, out
// holds its output.
Theirs Liblzma(const std::uint8_t* data, std::size_t size, const LzmaEntry& entry, std::vector<std::uint8_t>* out) {
    const std::uint32_t properties = data[LZMA_ZIP_HEADER_SIZE];
    lzma_options_lzma options = {};
    options.lc = properties % 9;
    options.lp = properties / 9 % 5;
    options.pb = properties / 45;
    if (options.lc + options.lp > LZMA_LCLP_MAX) return Theirs::CANNOT_SAY;
    const std::uint32_t dictionary = static_cast<std::uint32_t>(data[5]) | data[6] << 8 | data[7] << 16 |
                                     static_cast<std::uint32_t>(data[8]) << 24;
    // A distance beyond the output is refused whatever the dictionary, so
    // a dictionary larger than the output need not be allocated.
    const std::uint64_t needed = entry.declaredSize + 16;
    options.dict_size = dictionary < needed ? dictionary : static_cast<std::uint32_t>(needed);
    if (entry.endMarker) {
        options.ext_size_low = options.ext_size_high = UINT32_MAX;
    } else {
        options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        options.ext_size_low = static_cast<std::uint32_t>(entry.declaredSize);
        options.ext_size_high = static_cast<std::uint32_t>(entry.declaredSize >> 32);
    }
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return Theirs::CANNOT_SAY;
    // One byte more than declared shows a stream that goes on past it.
    out->assign(static_cast<std::size_t>(entry.declaredSize) + 1, 0);
    stream.next_in = data + LZMA_HEADER_SIZE;
    stream.avail_in = size - LZMA_HEADER_SIZE;
    stream.next_out = out->data();
    stream.avail_out = out->size();
    const lzma_ret status = lzma_code(&stream, LZMA_FINISH);
    out->resize(stream.total_out);
    lzma_end(&stream);
    if (status == LZMA_MEM_ERROR) return Theirs::CANNOT_SAY;
    if (status != LZMA_STREAM_END || out->size() != entry.declaredSize) return Theirs::REFUSES;
    return Theirs::DECODES;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < PREFIX || size > INPUT_LIMIT) return 0;
    const LzmaEntry entry = {(static_cast<std::uint64_t>(input[1]) | input[2] << 8 | input[3] << 16) & 0xFFFFF,
                             (input[0] & 1) != 0};
    const std::uint8_t* data = input + PREFIX;
    const std::size_t length = size - PREFIX;

    const lzma_memory::Outcome whole = lzma_memory::Run(data, length, entry);
    lzma_memory::Options pieces;
    pieces.pieceSize = 1 + size % 67;
    const lzma_memory::Outcome cut = lzma_memory::Run(data, length, entry, pieces);
    if (whole.result != cut.result || whole.output != cut.output) {
        Fail("in pieces against whole", cut.result, cut.size, lzma_memory::Name(whole.result), whole.size);
    }
    if (whole.size > entry.declaredSize) Fail("past the declared size", whole.result, whole.size, "-", 0);
    if (whole.result == LzmaResult::STOPPED || (whole.result == LzmaResult::OK && whole.size != entry.declaredSize)) {
        Fail("an outcome the data cannot give", whole.result, whole.size, "-", 0);
    }
    const bool headerValid = length >= LZMA_HEADER_SIZE && data[2] == LZMA_PROPERTIES_SIZE && data[3] == 0 &&
                             data[LZMA_ZIP_HEADER_SIZE] < 225;
    if (!headerValid) {
        if (whole.result != LzmaResult::BAD_DATA) Fail("a bad header", whole.result, whole.size, "-", 0);
        return 0;
    }
#ifdef ZELTO_HAVE_LZMA
    std::vector<std::uint8_t> theirs;
    switch (Liblzma(data, length, entry, &theirs)) {
    case Theirs::DECODES:
        if (whole.result != LzmaResult::OK || whole.output != theirs) {
            Fail("liblzma decodes", whole.result, whole.size, "OK", theirs.size());
        }
        break;
    case Theirs::REFUSES:
        if (whole.result == LzmaResult::OK) Fail("liblzma refuses", whole.result, whole.size, "refused", theirs.size());
        break;
    case Theirs::CANNOT_SAY: break;
    }
#endif
    return 0;
}
