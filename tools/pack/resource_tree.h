// The resource tree of a PE image, read whole (type, name, language, data)
// and written out again in the layout the loader expects: directory tables
// with named entries before numbered ones, each group sorted, then the data
// entries, the names and the data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/pe_sections.h"

namespace pack {

constexpr std::uint16_t RT_ICON_ID = 3;
constexpr std::uint16_t RT_GROUP_ICON_ID = 14;
constexpr std::uint16_t RT_VERSION_ID = 16;
constexpr std::uint16_t RT_MANIFEST_ID = 24;
constexpr std::uint16_t LANGUAGE_US_ENGLISH = 1033;

// A type, name or language: a number, or a name (UTF-16 units) when named.
struct Key {
    std::u16string name;
    std::uint32_t id = 0;
    bool operator<(const Key& o) const {
        if (name.empty() != o.name.empty()) return !name.empty();  // named entries first
        return name.empty() ? id < o.id : name < o.name;
    }
    bool operator==(const Key& o) const { return name == o.name && id == o.id; }
};

// The key of a number.
Key Id(std::uint32_t id);

struct Resource {
    Key type, name, language;
    Bytes data;
    std::uint32_t codePage = 0;
};

// Every resource of the tree whose root directory table lies at the file
// offset base. False when the tree is damaged or deeper than three levels.
bool ReadResourceTree(PeImage& image, std::uint32_t base, std::vector<Resource>* out);

// The bytes of a section holding the resources, whose first byte will lie at
// address rva; a multiple of 8 bytes long.
Bytes WriteResourceTree(std::vector<Resource> resources, std::uint32_t rva);

}  // namespace pack
