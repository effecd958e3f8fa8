// The builder's edits of the stub image on a small PE32 image made here:
// the resource tree written and read back, branding's section and version
// numbers, and the PE checksum against its definition's known properties.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/little_endian.h"
#include "archive/pe_image.h"
#include "tools/pack/pe_checksum.h"
#include "tools/pack/pe_sections.h"
#include "tools/pack/resource_edits.h"
#include "tools/pack/resource_editor.h"
#include "tools/pack/resource_tree.h"

namespace {

using namespace pack;

constexpr std::uint32_t PE_AT = 0x40;
constexpr std::uint32_t OPTIONAL_SIZE = 224;  // PE32 with 16 data directories
constexpr std::uint32_t SECTION_ALIGNMENT = 0x1000;
constexpr std::uint32_t FILE_ALIGNMENT = 0x200;
constexpr std::uint32_t RESOURCE_RVA = 0x1000;

// A PE32 image of headers and one section, ".rsrc", holding the resources
// (none: an empty section and no resource directory).
std::string MakeImage(const std::vector<Resource>& resources) {
    std::string image(FILE_ALIGNMENT, '\0');
    auto at = [&](std::uint32_t offset) { return reinterpret_cast<std::uint8_t*>(&image[offset]); };
    image[0] = 'M';
    image[1] = 'Z';
    WriteLE32(at(DOS_NEW_HEADER_FIELD), PE_AT);
    WriteLE32(at(PE_AT), PE_SIGNATURE);
    const std::uint32_t coff = PE_AT + PE_SIGNATURE_SIZE, optional = coff + COFF_HEADER_SIZE;
    WriteLE16(at(coff + COFF_SECTION_COUNT_FIELD), 1);
    WriteLE16(at(coff + COFF_OPTIONAL_HEADER_SIZE_FIELD), OPTIONAL_SIZE);
    WriteLE16(at(optional), PE32_MAGIC);
    WriteLE32(at(optional + OPTIONAL_SECTION_ALIGNMENT_FIELD), SECTION_ALIGNMENT);
    WriteLE32(at(optional + OPTIONAL_FILE_ALIGNMENT_FIELD), FILE_ALIGNMENT);
    WriteLE32(at(optional + PE32_DIRECTORY_COUNT_FIELD), 16);
    Bytes tree = resources.empty() ? Bytes(8, 0) : WriteResourceTree(resources, RESOURCE_RVA);
    const std::uint32_t raw = AlignUp(static_cast<std::uint32_t>(tree.size()), FILE_ALIGNMENT);
    WriteLE32(at(optional + OPTIONAL_IMAGE_SIZE_FIELD), RESOURCE_RVA + AlignUp(raw, SECTION_ALIGNMENT));
    if (!resources.empty()) {
        const std::uint32_t directory = optional + PE32_DIRECTORY_COUNT_FIELD + 4 + RESOURCE_DIRECTORY * DIRECTORY_ENTRY_SIZE;
        WriteLE32(at(directory), RESOURCE_RVA);
        WriteLE32(at(directory + 4), static_cast<std::uint32_t>(tree.size()));
    }
    const std::uint32_t section = optional + OPTIONAL_SIZE;
    std::memcpy(at(section), ".rsrc", 5);
    WriteLE32(at(section + SECTION_VIRTUAL_SIZE_FIELD), static_cast<std::uint32_t>(tree.size()));
    WriteLE32(at(section + SECTION_ADDRESS_FIELD), RESOURCE_RVA);
    WriteLE32(at(section + SECTION_RAW_SIZE_FIELD), raw);
    WriteLE32(at(section + SECTION_RAW_POINTER_FIELD), FILE_ALIGNMENT);
    tree.resize(raw, 0);
    image.append(tree.begin(), tree.end());
    return image;
}

std::vector<Resource> ReadBack(std::string* image) {
    PeImage pe;
    EXPECT_TRUE(OpenPeImage(image, &pe));
    DataDirectory directory = ReadDataDirectory(pe, RESOURCE_DIRECTORY);
    std::uint32_t offset = 0;
    std::vector<Resource> resources;
    EXPECT_TRUE(OffsetOfRva(pe, directory.rva, directory.size, &offset));
    EXPECT_TRUE(ReadResourceTree(pe, offset, &resources));
    return resources;
}

Resource Make(Key type, Key name, std::uint32_t language, const std::string& data) {
    Resource r;
    r.type = type;
    r.name = name;
    r.language = Id(language);
    r.data.assign(data.begin(), data.end());
    r.codePage = 1252;
    return r;
}

Key Named(const std::u16string& name) {
    Key k;
    k.name = name;
    return k;
}

TEST(ResourceTree, WrittenTreesReadBackSortedNamedFirst) {
    // Given out of order: the loader needs each table sorted, named entries first.
    const std::vector<Resource> given = {
        Make(Id(RT_MANIFEST_ID), Id(1), 1033, "<assembly/>"),
        Make(Id(RT_ICON_ID), Id(2), 1033, "icon two"),
        Make(Named(u"ZDATA"), Named(u"B"), 1031, "named b"),
        Make(Id(RT_ICON_ID), Id(1), 1031, "icon one, German"),
        Make(Id(RT_ICON_ID), Id(1), 1033, "icon one, English"),
        Make(Named(u"ZDATA"), Named(u"A"), 0, std::string(1000, 'x')),
    };
    std::string image = MakeImage(given);
    const std::vector<Resource> read = ReadBack(&image);
    const char* order[] = {"named a", "named b", "icon one, German", "icon one, English", "icon two", "<assembly/>"};
    ASSERT_EQ(read.size(), given.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        std::string data(read[i].data.begin(), read[i].data.end());
        if (i == 0) EXPECT_EQ(data, std::string(1000, 'x'));
        else EXPECT_EQ(data, order[i]) << i;
        EXPECT_EQ(read[i].codePage, 1252u);
    }
    EXPECT_EQ(read[0].type.name, u"ZDATA");
    EXPECT_EQ(read[3].language.id, 1033u);
    // Every piece of data starts on an 8-byte boundary of the section.
    EXPECT_EQ(WriteResourceTree(given, RESOURCE_RVA).size() % 8, 0u);
}

TEST(NumericVersion, PartsBecomeTheTwoHalves) {
    struct Case {
        const char* text;
        bool valid;
        std::uint32_t high, low;
    } cases[] = {
        {"1.2.3.4", true, 0x00010002, 0x00030004},
        {"2.5", true, 0x00020005, 0},
        {"10.0.19041.1 beta", true, 0x000A0000, 0x4A610001},
        {"65535.0.0.65535", true, 0xFFFF0000, 0x0000FFFF},
        {"65536", false, 0, 0},
        {"1.2.3.4.5", false, 0, 0},
        {"1..2", false, 0, 0},
        {"", false, 0, 0},
        {"beta", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t high = 0, low = 0;
        EXPECT_EQ(NumericVersion(c.text, &high, &low), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(high, c.high) << c.text;
        EXPECT_EQ(low, c.low) << c.text;
    }
}

TEST(BrandStub, VersionGoesIntoAnAddedSectionTheHeadersCount) {
    std::string image = MakeImage({Make(Id(RT_MANIFEST_ID), Id(1), 1033, "<x level='asInvoker'/>")});
    const std::size_t before = image.size();
    Branding branding;
    branding.versionInfo = {{"FileVersion", "2.5.1.7"}, {"ProductName", "Tool"}};
    branding.manifestLevel = "requireAdministrator";
    ASSERT_EQ(BrandStub(&image, branding), "");

    PeImage pe;
    ASSERT_TRUE(OpenPeImage(&image, &pe));
    EXPECT_EQ(pe.headers.sectionCount, 2u);
    EXPECT_EQ(image.size() % FILE_ALIGNMENT, 0u);
    EXPECT_GT(image.size(), before);
    // The directory names the new section; the old one stays in place.
    EXPECT_EQ(ReadDataDirectory(pe, RESOURCE_DIRECTORY).rva, 2 * SECTION_ALIGNMENT);
    const std::uint8_t* optional = ImageAt(pe, pe.headers.optional);
    EXPECT_EQ(ReadLE32(optional + OPTIONAL_IMAGE_SIZE_FIELD), 3 * SECTION_ALIGNMENT);
    EXPECT_EQ(ReadLE32(optional + OPTIONAL_INITIALIZED_DATA_SIZE_FIELD), image.size() - before);

    const std::vector<Resource> read = ReadBack(&image);
    const Resource* version = nullptr;
    const Resource* manifest = nullptr;
    for (const Resource& r : read) {
        if (r.type == Id(RT_VERSION_ID)) version = &r;
        if (r.type == Id(RT_MANIFEST_ID)) manifest = &r;
    }
    ASSERT_NE(version, nullptr);
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(std::string(manifest->data.begin(), manifest->data.end()), "<x level='requireAdministrator'/>");
    // VS_FIXEDFILEINFO follows the root's 6-byte header and its padded key;
    // the product version is the file version when not given.
    const std::u16string key = u"VS_VERSION_INFO";
    const std::size_t fixed = AlignUp(static_cast<std::uint32_t>(6 + 2 * (key.size() + 1)), 4);
    ASSERT_GE(version->data.size(), fixed + 52);
    const std::uint8_t* info = version->data.data() + fixed;
    EXPECT_EQ(ReadLE32(info), 0xFEEF04BDu);
    EXPECT_EQ(ReadLE32(info + 8), 0x00020005u);
    EXPECT_EQ(ReadLE32(info + 12), 0x00010007u);
    EXPECT_EQ(ReadLE32(info + 16), 0x00020005u);
    EXPECT_EQ(ReadLE32(info + 20), 0x00010007u);
    EXPECT_EQ(ReadLE16(version->data.data()), version->data.size());

    branding.versionInfo = {{"FileVersion", "two"}};
    EXPECT_NE(BrandStub(&image, branding), "");
}

// The checksum of the PE format: the file's 16-bit words summed with each
// carry added back in, the checksum field counted as zero, plus the file's length.
TEST(PeChecksum, IgnoresItsOwnFieldAndFoldsCarries) {
    std::string image = MakeImage({});
    std::uint32_t checksumOffset = PE_AT + PE_SIGNATURE_SIZE + COFF_HEADER_SIZE + OPTIONAL_CHECKSUM_FIELD;
    auto checksum = [&](const std::string& bytes) {
        std::FILE* f = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        std::uint32_t sum = 0;
        EXPECT_TRUE(ComputePeChecksum(f, checksumOffset, &sum));
        std::fclose(f);
        return sum;
    };
    const std::uint32_t plain = checksum(image);
    // The sum folded at the end equals the sum folded at every carry.
    auto fold = [](std::uint64_t sum) {
        while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
        return static_cast<std::uint32_t>(sum);
    };
    std::uint64_t words = 0;
    for (std::size_t i = 0; i + 1 < image.size(); i += 2) words += ReadLE16(reinterpret_cast<const std::uint8_t*>(&image[i]));
    ASSERT_GT(words, 0xFFFFu);  // the headers alone carry
    EXPECT_EQ(plain, fold(words) + image.size());
    // Whatever the field holds does not count.
    std::string stamped = image;
    WriteLE32(reinterpret_cast<std::uint8_t*>(&stamped[checksumOffset]), 0xDEADBEEF);
    EXPECT_EQ(checksum(stamped), plain);
    // Two more words of 0xFFFF change the folded sum by nothing (0xFFFF is
    // one's-complement zero), the length by four.
    std::string carried = image;
    carried.append(4, '\xFF');
    EXPECT_EQ(checksum(carried), fold(words + 0x1FFFE) + carried.size());
}

}  // namespace
