// The sum of the file's 16-bit little-endian words with the carries folded
// back in, plus the file's length, as the image loader's checker computes it.
#include "tools/pack/pe_checksum.h"

#include <vector>

#include "archive/little_endian.h"
#include "archive/pe_image.h"
#include "tools/pack/host_files.h"

bool ComputePeChecksum(std::FILE* stream, std::uint32_t checksumOffset, std::uint32_t* checksum) {
    if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
    std::vector<std::uint8_t> chunk(1 << 20);  // even, so words never straddle chunks
    std::uint64_t sum = 0;
    std::uint64_t at = 0;
    for (;;) {
        std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream);
        if (got == 0) break;
        if (got % 2 != 0) chunk[got++] = 0;  // a last odd byte is a word on its own
        for (std::size_t i = 0; i < got; i += 2) {
            std::uint64_t offset = at + i;
            if (offset == checksumOffset || offset == checksumOffset + 2ull) continue;
            sum += static_cast<std::uint32_t>(chunk[i] | (chunk[i + 1] << 8));
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        at += got;
        if (got < chunk.size()) break;
    }
    if (std::ferror(stream)) return false;
    std::fseek(stream, 0, SEEK_END);
    std::int64_t length = TellHostFile(stream);  // past 2 GiB, where a long ends on Windows
    if (length < 0) return false;
    sum = (sum & 0xFFFF) + (sum >> 16);
    *checksum = static_cast<std::uint32_t>(sum + static_cast<std::uint64_t>(length));
    return true;
}

std::string StampPeChecksum(std::FILE* stream) {
    std::uint8_t headers[PE_HEADERS_READ_SIZE];
    if (std::fflush(stream) != 0 || std::fseek(stream, 0, SEEK_SET) != 0) return "cannot read back the output";
    std::size_t got = std::fread(headers, 1, sizeof headers, stream);
    PeLayout layout;
    if (!ReadPeLayout(headers, got, &layout)) return std::fseek(stream, 0, SEEK_END) == 0 ? "" : "cannot read back the output";
    std::uint32_t checksum = 0;
    if (!ComputePeChecksum(stream, layout.checksumOffset, &checksum)) return "cannot read back the output";
    std::uint8_t field[4];
    WriteLE32(field, checksum);
    if (std::fseek(stream, layout.checksumOffset, SEEK_SET) != 0 || std::fwrite(field, 1, 4, stream) != 4 ||
        std::fflush(stream) != 0 || std::fseek(stream, 0, SEEK_END) != 0)
        return "cannot write the checksum into the output";
    return "";
}
