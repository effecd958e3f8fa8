// The stub image as the builder changes it: its headers read through
// archive/pe_image, addresses turned into file offsets, data directories,
// and one more section added behind the last one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/pe_image.h"

namespace pack {

using Bytes = std::vector<std::uint8_t>;

struct PeImage {
    std::string* bytes = nullptr;
    PeHeaders headers = {};
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
};

// Reads the headers of a PE32 image whose section table lies inside it and
// which has a resource directory. False for anything else.
bool OpenPeImage(std::string* bytes, PeImage* image);

// The image's bytes from offset on.
std::uint8_t* ImageAt(PeImage& image, std::uint32_t offset);

// The file offset of length bytes at address rva, inside one section's data.
bool OffsetOfRva(PeImage& image, std::uint32_t rva, std::uint32_t length, std::uint32_t* offset);

struct DataDirectory {
    std::uint32_t rva;
    std::uint32_t size;
};
DataDirectory ReadDataDirectory(PeImage& image, std::uint32_t index);
void WriteDataDirectory(PeImage& image, std::uint32_t index, DataDirectory directory);

// Where a section added behind the last one begins in memory and in the
// file. Gives the empty text, or the problem (no room for another section
// header, or data behind the sections).
std::string NextSectionPlace(PeImage& image, std::uint32_t* rva, std::uint32_t* pointer);

// Adds the section (initialised, readable data; name at most 8 bytes) at the
// place NextSectionPlace gave, padded to the file alignment, and counts it in
// the headers: section count, image size and size of initialised data.
void AddSection(PeImage& image, const char* name, std::uint32_t rva, std::uint32_t pointer, Bytes data);

constexpr std::uint32_t AlignUp(std::uint32_t value, std::uint32_t to) { return (value + to - 1) / to * to; }
// Pads b with zero bytes to a multiple of to.
inline void PadTo(Bytes* b, std::size_t to) {
    while (b->size() % to) b->push_back(0);
}

}  // namespace pack
