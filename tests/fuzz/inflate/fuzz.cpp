// Fuzz target: raw deflate and deflate64 streams. Every input is decoded with
// both methods on memory, with the fast steps (the whole input at once with
// the instruction sets the CPU has, and the portable loop in pieces whose
// size the input's length picks, so that symbols meet the ends of buffers)
// and with the careful steps alone. The codec must end every
// stream with OK or BAD_DATA (or the output cap's stop), and all ways must
// give the same result and bytes. Where zlib is linked in, a stream that zlib
// decodes to its end must decode here to the same bytes, and one that zlib
// refuses for a distance too far back must be refused here too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "extract/inflate_memory.h"

#ifdef ZELTO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Deflate64 turns a few bytes into 65538; beyond this much output an input
// only costs time, so the sink stops it.
constexpr std::uint64_t OUTPUT_LIMIT = 8u << 20;
constexpr std::size_t INPUT_LIMIT = 1u << 16;

const char* Name(InflateResult r) {
    return r == InflateResult::OK ? "OK" : r == InflateResult::BAD_DATA ? "BAD_DATA" : "STOPPED";
}

[[noreturn]] void Fail(const char* what, std::uint32_t method, const inflate_memory::Outcome& a,
                       const inflate_memory::Outcome& b) {
    std::fprintf(stderr, "method %u, %s: %s, %llu bytes (CRC %08X) against %s, %llu bytes (CRC %08X)\n", method,
                 what, Name(a.result), static_cast<unsigned long long>(a.size), a.crc, Name(b.result),
                 static_cast<unsigned long long>(b.size), b.crc);
    std::abort();
}

#ifdef ZELTO_HAVE_ZLIB
enum class ZlibView { DECODES, TOO_FAR_BACK, OTHER };

// zlib's view of a deflate stream, and on success the output's size and CRC.
ZlibView Zlib(const std::uint8_t* data, std::size_t size, inflate_memory::Outcome* out) {
    static std::vector<std::uint8_t> buffer(OUTPUT_LIMIT);
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) return ZlibView::OTHER;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&z, Z_FINISH);
    out->result = InflateResult::OK;
    out->size = z.total_out;
    out->crc = static_cast<std::uint32_t>(crc32(0, buffer.data(), static_cast<uInt>(z.total_out)));
    const bool tooFar = status == Z_DATA_ERROR && z.msg != nullptr &&
                        std::strcmp(z.msg, "invalid distance too far back") == 0;
    inflateEnd(&z);
    if (status == Z_STREAM_END) return ZlibView::DECODES;
    return tooFar ? ZlibView::TOO_FAR_BACK : ZlibView::OTHER;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > INPUT_LIMIT) return 0;
    static inflate_memory::Decoder decoder;
    for (std::uint32_t method : {METHOD_DEFLATE, METHOD_DEFLATE64}) {
        inflate_memory::Options options;
        options.keepOutput = false;
        options.outputLimit = OUTPUT_LIMIT;
        const inflate_memory::Outcome fast = decoder.Run(data, size, method, options);
        if (fast.result == InflateResult::STOPPED && fast.size < OUTPUT_LIMIT) {
            std::fprintf(stderr, "method %u: stopped without a reason\n", method);
            std::abort();
        }
        // The portable fast loop (the whole run above took BMI2's where
        // the CPU has it).
        options.pieceSize = 1 + size % 67;
        options.cpuFeatures = 0;
        const inflate_memory::Outcome pieces = decoder.Run(data, size, method, options);
        options.cpuFeatures = CPU_ALL_FEATURES;
        options.pieceSize = 0;
        options.fastPaths = false;
        const inflate_memory::Outcome careful = decoder.Run(data, size, method, options);
        for (const inflate_memory::Outcome* other : {&pieces, &careful}) {
            if (other->result != fast.result || other->size != fast.size || other->crc != fast.crc) {
                Fail(other == &pieces ? "portable in pieces against fast whole" : "careful against fast", method,
                     *other, fast);
            }
        }
#ifdef ZELTO_HAVE_ZLIB
        inflate_memory::Outcome theirs;
        if (method != METHOD_DEFLATE || fast.result == InflateResult::STOPPED) continue;
        const ZlibView view = Zlib(data, size, &theirs);
        if (view == ZlibView::DECODES && (fast.result != InflateResult::OK || fast.size != theirs.size ||
                                          fast.crc != theirs.crc)) {
            Fail("zlib decodes", method, fast, theirs);
        }
        if (view == ZlibView::TOO_FAR_BACK && fast.result != InflateResult::BAD_DATA) {
            theirs.result = InflateResult::BAD_DATA;
            Fail("zlib refuses a distance too far back", method, fast, theirs);
        }
#endif
    }
    return 0;
}
