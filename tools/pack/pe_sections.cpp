// The builder's view of the stub image; see pe_sections.h.
#include "tools/pack/pe_sections.h"

#include <algorithm>
#include <cstring>

#include "archive/little_endian.h"

namespace pack {
namespace {

constexpr std::uint32_t SECTION_INITIALIZED_READ = 0x40000040;  // initialised data, readable
constexpr std::size_t SECTION_NAME_SIZE = 8;

// The pointer aims into the image's string, so it holds only until that string is resized.
std::uint8_t* SectionHeader(PeImage& image, std::uint32_t index) {
    return ImageAt(image, image.headers.sections + index * SECTION_HEADER_SIZE);
}

}  // namespace

bool OpenPeImage(std::string* bytes, PeImage* image) {
    image->bytes = bytes;
    const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    PeHeaders& h = image->headers;
    if (!ReadPeHeaders(data, bytes->size(), &h) || h.magic != PE32_MAGIC) return false;
    // The table is measured with one header more than it has, so the slot AddSection fills lies
    // inside the file. The resource entry must lie before the section table and be counted by the
    // header.
    if (h.optional + h.optionalSize > bytes->size() ||
        static_cast<std::uint64_t>(h.sections) + (h.sectionCount + 1) * SECTION_HEADER_SIZE > bytes->size() ||
        h.directories + (RESOURCE_DIRECTORY + 1) * DIRECTORY_ENTRY_SIZE > h.sections ||
        h.directoryCount <= RESOURCE_DIRECTORY)
        return false;
    image->sectionAlignment = ReadLE32(data + h.optional + OPTIONAL_SECTION_ALIGNMENT_FIELD);
    image->fileAlignment = ReadLE32(data + h.optional + OPTIONAL_FILE_ALIGNMENT_FIELD);
    // AlignUp divides by both values, so a zero is refused here.
    return image->sectionAlignment != 0 && image->fileAlignment != 0;
}

std::uint8_t* ImageAt(PeImage& image, std::uint32_t offset) {
    return reinterpret_cast<std::uint8_t*>(&(*image.bytes)[offset]);
}

bool OffsetOfRva(PeImage& image, std::uint32_t rva, std::uint32_t length, std::uint32_t* offset) {
    for (std::uint32_t i = 0; i < image.headers.sectionCount; ++i) {
        const std::uint8_t* s = SectionHeader(image, i);
        std::uint32_t va = ReadLE32(s + SECTION_ADDRESS_FIELD), raw = ReadLE32(s + SECTION_RAW_SIZE_FIELD);
        // Raw size is the limit, not virtual size, because only bytes present in the file have an
        // offset. With va 0x1000 and raw 0x200, 0x10 bytes at 0x11F0 just fit and 0x11 do not. The
        // 64-bit sum keeps a huge length from wrapping round.
        if (rva >= va && rva - va + static_cast<std::uint64_t>(length) <= raw) {
            *offset = ReadLE32(s + SECTION_RAW_POINTER_FIELD) + (rva - va);
            return static_cast<std::uint64_t>(*offset) + length <= image.bytes->size();
        }
    }
    return false;
}

DataDirectory ReadDataDirectory(PeImage& image, std::uint32_t index) {
    const std::uint8_t* entry = ImageAt(image, image.headers.directories + index * DIRECTORY_ENTRY_SIZE);
    return {ReadLE32(entry), ReadLE32(entry + 4)};
}

void WriteDataDirectory(PeImage& image, std::uint32_t index, DataDirectory directory) {
    std::uint8_t* entry = ImageAt(image, image.headers.directories + index * DIRECTORY_ENTRY_SIZE);
    WriteLE32(entry, directory.rva);
    WriteLE32(entry + 4, directory.size);
}

std::string NextSectionPlace(PeImage& image, std::uint32_t* rva, std::uint32_t* pointer) {
    std::uint32_t imageEnd = 0, fileEnd = 0;
    std::uint32_t firstData = static_cast<std::uint32_t>(image.bytes->size());
    for (std::uint32_t i = 0; i < image.headers.sectionCount; ++i) {
        const std::uint8_t* s = SectionHeader(image, i);
        std::uint32_t raw = ReadLE32(s + SECTION_RAW_SIZE_FIELD), at = ReadLE32(s + SECTION_RAW_POINTER_FIELD);
        // The larger of the two sizes counts, so the new address lies behind a section whichever
        // of them reaches further.
        imageEnd = std::max(imageEnd, ReadLE32(s + SECTION_ADDRESS_FIELD) +
                                          std::max(ReadLE32(s + SECTION_VIRTUAL_SIZE_FIELD), raw));
        fileEnd = std::max(fileEnd, at + raw);
        // A section without file data can have pointer 0, which would otherwise leave no room for
        // any header.
        if (at != 0) firstData = std::min(firstData, at);
    }
    std::uint32_t header = image.headers.sections + image.headers.sectionCount * SECTION_HEADER_SIZE;
    // The new header must end before the first section's data, or writing it would overwrite that
    // data. The file must also end exactly where the last section does, since the new data is
    // appended there.
    if (header + SECTION_HEADER_SIZE > firstData || fileEnd != image.bytes->size())
        return "the stub has no room for another section header, or data behind its sections";
    *rva = AlignUp(imageEnd, image.sectionAlignment);
    *pointer = AlignUp(fileEnd, image.fileAlignment);
    return "";
}

void AddSection(PeImage& image, const char* name, std::uint32_t rva, std::uint32_t pointer, Bytes data) {
    // Taken before the padding: 0x234 bytes at a file alignment of 0x200 give a virtual size of
    // 0x234 and a raw size of 0x400.
    const std::uint32_t virtualSize = static_cast<std::uint32_t>(data.size());
    data.resize(AlignUp(virtualSize, image.fileAlignment), 0);
    const std::uint32_t rawSize = static_cast<std::uint32_t>(data.size());
    std::uint8_t h[SECTION_HEADER_SIZE] = {};
    std::memcpy(h, name, std::min(std::strlen(name), SECTION_NAME_SIZE));
    WriteLE32(h + SECTION_VIRTUAL_SIZE_FIELD, virtualSize);
    WriteLE32(h + SECTION_ADDRESS_FIELD, rva);
    WriteLE32(h + SECTION_RAW_SIZE_FIELD, rawSize);
    WriteLE32(h + SECTION_RAW_POINTER_FIELD, pointer);
    WriteLE32(h + SECTION_CHARACTERISTICS_FIELD, SECTION_INITIALIZED_READ);
    // The old count is the index of the free slot behind the last header, so the count is raised
    // only afterwards.
    std::memcpy(SectionHeader(image, image.headers.sectionCount), h, sizeof h);
    // A reference, so the count written below is the raised one.
    const PeHeaders& headers = image.headers;
    ++image.headers.sectionCount;
    WriteLE16(ImageAt(image, headers.coff + COFF_SECTION_COUNT_FIELD), static_cast<std::uint16_t>(headers.sectionCount));
    WriteLE32(ImageAt(image, headers.optional + OPTIONAL_IMAGE_SIZE_FIELD),
              AlignUp(rva + virtualSize, image.sectionAlignment));
    std::uint8_t* initialized = ImageAt(image, headers.optional + OPTIONAL_INITIALIZED_DATA_SIZE_FIELD);
    WriteLE32(initialized, ReadLE32(initialized) + rawSize);
    // Zeros fill the gap up to the aligned pointer. Growing the string can move its bytes, so this
    // comes after the last write through a pointer from ImageAt.
    image.bytes->resize(pointer, '\0');
    image.bytes->append(data.begin(), data.end());
}

}  // namespace pack
