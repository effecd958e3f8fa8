/*
 * Finds header fields of a PE32 or PE32+ image in the leading bytes of a file. ReadPeHeaders goes
 * from the DOS header to the PE signature and records file offsets; ReadPeLayout builds on these
 * to find the checksum and the certificate table, and fills its result only once its checks have
 * passed.
 */
#include "archive/pe_image.h"

#include "archive/little_endian.h"

bool ReadPeHeaders(const std::uint8_t* bytes, std::size_t length, PeHeaders* h) {
    if (length < DOS_NEW_HEADER_FIELD + 4 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    const std::uint64_t pe = ReadLE32(bytes + DOS_NEW_HEADER_FIELD);
    // Summed in 64 bits, so a header offset near 0xFFFFFFFF cannot wrap round and pass the length
    // check below.
    const std::uint64_t optional = pe + PE_SIGNATURE_SIZE + COFF_HEADER_SIZE;
    if (optional + 2 > length || ReadLE32(bytes + pe) != PE_SIGNATURE) return false;
    h->coff = static_cast<std::uint32_t>(pe + PE_SIGNATURE_SIZE);
    h->optional = static_cast<std::uint32_t>(optional);
    h->optionalSize = ReadLE16(bytes + h->coff + COFF_OPTIONAL_HEADER_SIZE_FIELD);
    h->sectionCount = ReadLE16(bytes + h->coff + COFF_SECTION_COUNT_FIELD);
    h->sections = h->optional + h->optionalSize;
    h->magic = ReadLE16(bytes + optional);
    std::uint32_t countField = 0;
    if (h->magic == PE32_MAGIC)
        countField = PE32_DIRECTORY_COUNT_FIELD;
    else if (h->magic == PE32_PLUS_MAGIC)
        countField = PE32_PLUS_DIRECTORY_COUNT_FIELD;
    else
        return false;
    if (optional + countField + 4 > length) return false;
    h->directoryCount = ReadLE32(bytes + optional + countField);
    h->directories = h->optional + countField + 4;
    return true;
}

bool ReadPeLayout(const std::uint8_t* bytes, std::size_t length, PeLayout* layout) {
    PeHeaders h;
    if (!ReadPeHeaders(bytes, length, &h)) return false;
    const std::uint64_t entry = static_cast<std::uint64_t>(h.directories) + SECURITY_DIRECTORY * DIRECTORY_ENTRY_SIZE;
    // The entry must also end before the section table: in a PE32 image it ends at 92 + 4 + 4 * 8
    // + 8 = 136, so a smaller optional header is refused.
    if (entry + DIRECTORY_ENTRY_SIZE > length || entry + DIRECTORY_ENTRY_SIZE > h.sections ||
        h.directoryCount <= SECURITY_DIRECTORY)
        return false;
    layout->checksumOffset = h.optional + OPTIONAL_CHECKSUM_FIELD;
    layout->securityEntryOffset = static_cast<std::uint32_t>(entry);
    // The security entry holds a file offset, not an address in the image.
    layout->certificateOffset = ReadLE32(bytes + entry);
    layout->certificateSize = ReadLE32(bytes + entry + 4);
    if (layout->certificateSize == 0) layout->certificateOffset = 0;
    return true;
}
