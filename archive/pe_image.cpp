#include "archive/pe_image.h"

#include "archive/little_endian.h"

namespace {

constexpr std::uint32_t DOS_NEW_HEADER_FIELD = 0x3C;
constexpr std::uint32_t PE_SIGNATURE = 0x00004550;  // "PE\0\0"
constexpr std::uint32_t COFF_HEADER_SIZE = 20;
constexpr std::uint32_t OPTIONAL_HEADER_SIZE_FIELD = 16;  // within the COFF header
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr std::uint32_t CHECKSUM_FIELD = 64;  // within the optional header, both kinds
constexpr std::uint32_t SECURITY_DIRECTORY = 4;
constexpr std::uint32_t DIRECTORY_ENTRY_SIZE = 8;

}  // namespace

bool ReadPeLayout(const std::uint8_t* bytes, std::size_t length, PeLayout* layout) {
    if (length < DOS_NEW_HEADER_FIELD + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    const std::uint64_t pe = ReadLE32(bytes + DOS_NEW_HEADER_FIELD);
    const std::uint64_t optional = pe + 4 + COFF_HEADER_SIZE;
    if (optional + 2 > length || ReadLE32(bytes + pe) != PE_SIGNATURE) return false;
    const std::uint32_t optionalSize = ReadLE16(bytes + pe + 4 + OPTIONAL_HEADER_SIZE_FIELD);
    const std::uint16_t magic = ReadLE16(bytes + optional);
    std::uint32_t countField = 0;
    if (magic == PE32_MAGIC)
        countField = 92;
    else if (magic == PE32_PLUS_MAGIC)
        countField = 108;
    else
        return false;
    const std::uint64_t entry = optional + countField + 4 + SECURITY_DIRECTORY * DIRECTORY_ENTRY_SIZE;
    if (optional + countField + 4 > length || entry + DIRECTORY_ENTRY_SIZE > length ||
        entry + DIRECTORY_ENTRY_SIZE > optional + optionalSize ||
        ReadLE32(bytes + optional + countField) <= SECURITY_DIRECTORY)
        return false;
    layout->checksumOffset = static_cast<std::uint32_t>(optional + CHECKSUM_FIELD);
    layout->securityEntryOffset = static_cast<std::uint32_t>(entry);
    // The security entry holds a file offset, not an address in the image.
    layout->certificateOffset = ReadLE32(bytes + entry);
    layout->certificateSize = ReadLE32(bytes + entry + 4);
    if (layout->certificateSize == 0) layout->certificateOffset = 0;
    return true;
}
