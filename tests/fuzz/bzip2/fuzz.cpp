// Fuzz target: an entry's bzip2 data. Every input is decoded on memory whole
// and in pieces whose size the input's length picks, so that fields and
// codes meet the ends of buffers; both must give the same result and bytes.
// Where libbz2 is linked in, it decodes the same input stream after stream
// (as the entry's data is read): what it decodes to the end must decode here
// to the same bytes, and what it refuses must be refused here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "extract/bzip2_memory.h"
#include "extract/crc32.h"

#ifdef ZELTO_HAVE_BZIP2
#include <bzlib.h>
#endif

namespace {

// A few bytes of runs turn into megabytes; beyond this much output an input
// only costs time, so the sink stops it (and it is not compared).
constexpr std::uint64_t OUTPUT_LIMIT = 8u << 20;
constexpr std::size_t INPUT_LIMIT = 1u << 16;

struct View {
    bool decodes;
    bool limited;  // stopped at the output limit
    std::uint64_t size;
    std::uint32_t crc;
};

const char* Name(Bzip2Result r) {
    return r == Bzip2Result::OK ? "OK" : r == Bzip2Result::BAD_DATA ? "BAD_DATA" : r == Bzip2Result::NO_MEMORY ? "NO_MEMORY" : "STOPPED";
}

[[noreturn]] void Fail(const char* what, const bzip2_memory::Outcome& ours, const View& theirs) {
    std::fprintf(stderr, "%s: ours %s, %llu bytes (CRC %08X); theirs %s, %llu bytes (CRC %08X)\n", what,
                 Name(ours.result), static_cast<unsigned long long>(ours.size), ours.crc,
                 theirs.decodes ? "decodes" : "refuses", static_cast<unsigned long long>(theirs.size), theirs.crc);
    std::abort();
}

// The codec, stopped by its sink once the output passes the limit (the
// pieces of output are 65536 bytes).
bzip2_memory::Outcome Ours(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    bzip2_memory::Options options;
    options.keepOutput = false;
    options.pieceSize = piece;
    options.stopAtWrite = static_cast<int>(OUTPUT_LIMIT / 65536);
    return bzip2_memory::Run(data, size, options);
}

#ifdef ZELTO_HAVE_BZIP2
// libbz2 over the whole input: stream after stream until it is used up.
View Libbz2(const std::uint8_t* data, std::size_t size) {
    static std::vector<char> buffer(OUTPUT_LIMIT);
    View view = {true, false, 0, 0xFFFFFFFFu};
    std::size_t at = 0;
    while (at < size && view.decodes && !view.limited) {
        bz_stream s = {};
        if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) std::abort();
        s.next_in = const_cast<char*>(reinterpret_cast<const char*>(data + at));
        s.avail_in = static_cast<unsigned int>(size - at);
        for (;;) {
            s.next_out = buffer.data();
            s.avail_out = static_cast<unsigned int>(buffer.size() - view.size);
            const unsigned int inBefore = s.avail_in;
            const int status = BZ2_bzDecompress(&s);
            const std::uint64_t produced = buffer.size() - view.size - s.avail_out;
            view.crc = Crc32Update(view.crc, reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                   static_cast<std::uint32_t>(produced));
            view.size += produced;
            if (status == BZ_STREAM_END) break;
            if (status != BZ_OK) {
                view.decodes = false;
                break;
            }
            if (view.size >= OUTPUT_LIMIT) {
                view.limited = true;
                break;
            }
            // Nothing more to read and nothing more given: cut short.
            if (s.avail_in == 0 && inBefore == 0 && produced == 0) {
                view.decodes = false;
                break;
            }
        }
        at = size - s.avail_in;
        BZ2_bzDecompressEnd(&s);
    }
    view.crc = ~view.crc;
    return view;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > INPUT_LIMIT) return 0;
    const bzip2_memory::Outcome whole = Ours(data, size, 0);
    const bzip2_memory::Outcome pieces = Ours(data, size, 1 + size % 67);
    const bool limited = whole.result == Bzip2Result::STOPPED;
    if (limited && whole.size <= OUTPUT_LIMIT) {
        View none = {false, false, 0, 0};
        Fail("stopped without a reason", whole, none);
    }
    if (pieces.result != whole.result || pieces.size != whole.size || pieces.crc != whole.crc) {
        View asWhole = {whole.result == Bzip2Result::OK, false, whole.size, whole.crc};
        Fail("in pieces against whole", pieces, asWhole);
    }
    if (whole.result == Bzip2Result::NO_MEMORY) Fail("no memory for a block", whole, {});
#ifdef ZELTO_HAVE_BZIP2
    const View theirs = Libbz2(data, size);
    if (limited || theirs.limited) return 0;
    const bool ours = whole.result == Bzip2Result::OK;
    if (ours != theirs.decodes) Fail(theirs.decodes ? "libbz2 decodes" : "libbz2 refuses", whole, theirs);
    if (ours && (whole.size != theirs.size || whole.crc != theirs.crc)) Fail("different bytes", whole, theirs);
#endif
    return 0;
}
