// The resource tree is read whole (type, name, language, data), changed,
// and written out again in the layout the loader expects: directory tables
// with named entries before numbered ones, each group sorted, then the data
// entries, the names and the data.
#include "tools/pack/resource_editor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "archive/little_endian.h"
#include "paths/utf8_text.h"
#include "tools/pack/host_files.h"

namespace {

constexpr std::uint16_t RT_ICON_ID = 3;
constexpr std::uint16_t RT_GROUP_ICON_ID = 14;
constexpr std::uint16_t RT_VERSION_ID = 16;
constexpr std::uint16_t RT_MANIFEST_ID = 24;
constexpr std::uint16_t LANGUAGE_US_ENGLISH = 1033;
constexpr std::uint16_t CODE_PAGE_UNICODE = 1200;
constexpr std::uint32_t RESOURCE_DIRECTORY = 2;
constexpr std::uint32_t SECTION_HEADER_SIZE = 40;
constexpr std::uint32_t SECTION_INITIALIZED_READ = 0x40000040;  // initialised data, readable
constexpr std::uint32_t HIGH_BIT = 0x80000000;

using Bytes = std::vector<std::uint8_t>;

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

struct Resource {
    Key type, name, language;
    Bytes data;
    std::uint32_t codePage = 0;
};

struct Image {
    std::string* bytes;
    std::uint32_t pe = 0, optional = 0, sections = 0, sectionCount = 0;
    std::uint32_t sectionAlignment = 0, fileAlignment = 0;
    std::uint32_t directories = 0;  // file offset of the data directories
};

std::uint8_t* At(Image& im, std::uint32_t offset) { return reinterpret_cast<std::uint8_t*>(&(*im.bytes)[offset]); }

bool OffsetOfRva(Image& im, std::uint32_t rva, std::uint32_t length, std::uint32_t* offset) {
    for (std::uint32_t i = 0; i < im.sectionCount; ++i) {
        std::uint8_t* s = At(im, im.sections + i * SECTION_HEADER_SIZE);
        std::uint32_t va = ReadLE32(s + 12), raw = ReadLE32(s + 16), pointer = ReadLE32(s + 20);
        if (rva >= va && rva - va + static_cast<std::uint64_t>(length) <= raw) {
            *offset = pointer + (rva - va);
            return static_cast<std::uint64_t>(*offset) + length <= im.bytes->size();
        }
    }
    return false;
}

bool ReadHeaders(Image& im) {
    std::string& b = *im.bytes;
    if (b.size() < 0x40) return false;
    im.pe = ReadLE32(At(im, 0x3C));
    if (im.pe + 24 > b.size() || std::memcmp(&b[im.pe], "PE\0\0", 4) != 0) return false;
    im.sectionCount = ReadLE16(At(im, im.pe + 6));
    std::uint32_t optionalSize = ReadLE16(At(im, im.pe + 20));
    im.optional = im.pe + 24;
    if (im.optional + optionalSize > b.size() || ReadLE16(At(im, im.optional)) != 0x10B) return false;  // PE32
    im.sectionAlignment = ReadLE32(At(im, im.optional + 32));
    im.fileAlignment = ReadLE32(At(im, im.optional + 36));
    im.directories = im.optional + 96;
    im.sections = im.optional + optionalSize;
    return im.sections + (im.sectionCount + 1) * SECTION_HEADER_SIZE <= b.size() && im.sectionAlignment &&
           im.fileAlignment && ReadLE32(At(im, im.optional + 92)) > RESOURCE_DIRECTORY;
}

bool ReadKey(Image& im, std::uint32_t base, std::uint32_t field, Key* key) {
    if (!(field & HIGH_BIT)) {
        key->id = field;
        return true;
    }
    std::uint32_t at = base + (field & ~HIGH_BIT);
    if (at + 2 > im.bytes->size()) return false;
    std::uint16_t length = ReadLE16(At(im, at));
    if (at + 2 + length * 2u > im.bytes->size()) return false;
    for (std::uint16_t i = 0; i < length; ++i) key->name.push_back(static_cast<char16_t>(ReadLE16(At(im, at + 2 + 2 * i))));
    return true;
}

// Walks a directory table at offset (from the section's start base); depth 0 types, 1 names, 2 languages.
bool ReadTree(Image& im, std::uint32_t base, std::uint32_t table, int depth, Resource current, std::vector<Resource>* out) {
    if (depth > 2 || base + table + 16 > im.bytes->size()) return false;
    std::uint8_t* t = At(im, base + table);
    std::uint32_t count = ReadLE16(t + 12) + ReadLE16(t + 14);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t entry = base + table + 16 + 8 * i;
        if (entry + 8 > im.bytes->size()) return false;
        Key key;
        if (!ReadKey(im, base, ReadLE32(At(im, entry)), &key)) return false;
        Resource r = current;
        (depth == 0 ? r.type : depth == 1 ? r.name : r.language) = key;
        std::uint32_t target = ReadLE32(At(im, entry + 4));
        if (target & HIGH_BIT) {
            if (!ReadTree(im, base, target & ~HIGH_BIT, depth + 1, r, out)) return false;
        } else {
            std::uint32_t d = base + target;
            if (depth != 2 || d + 16 > im.bytes->size()) return false;
            std::uint32_t rva = ReadLE32(At(im, d)), size = ReadLE32(At(im, d + 4)), offset = 0;
            if (!OffsetOfRva(im, rva, size, &offset)) return false;
            r.data.assign(At(im, offset), At(im, offset) + size);
            r.codePage = ReadLE32(At(im, d + 8));
            out->push_back(r);
        }
    }
    return true;
}

void Align(Bytes* b, std::size_t to) {
    while (b->size() % to) b->push_back(0);
}
std::uint32_t AlignUp(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// The section's bytes for the resources, whose first byte lies at rva.
Bytes WriteTree(std::vector<Resource> resources, std::uint32_t rva) {
    std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type)) return a.type < b.type;
        if (!(a.name == b.name)) return a.name < b.name;
        return a.language < b.language;
    });
    // The tables: the root, one per type, one per (type, name).
    struct Table {
        std::vector<std::pair<Key, std::size_t>> entries;  // key, child table or resource index
        bool leaves = false;
    };
    std::vector<Table> tables(1);
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> childOf;  // (table, entry) -> table
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        std::size_t table = 0;
        const Key* path[2] = {&r.type, &r.name};
        for (int level = 0; level < 2; ++level) {
            Table& t = tables[table];
            if (t.entries.empty() || !(t.entries.back().first == *path[level])) {
                tables.push_back(Table());
                tables.back().leaves = level == 1;
                tables[table].entries.push_back({*path[level], tables.size() - 1});
            }
            table = tables[table].entries.back().second;
        }
        tables[table].entries.push_back({r.language, i});
    }
    std::vector<std::uint32_t> tableAt(tables.size());
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        tableAt[i] = size;
        size += 16 + 8 * static_cast<std::uint32_t>(tables[i].entries.size());
    }
    const std::uint32_t dataEntriesAt = size;
    size += 16 * static_cast<std::uint32_t>(resources.size());
    // Names, each once.
    std::map<std::u16string, std::uint32_t> nameAt;
    Bytes names;
    for (const Table& t : tables)
        for (const auto& e : t.entries)
            if (!e.first.name.empty() && !nameAt.count(e.first.name)) {
                nameAt[e.first.name] = size + static_cast<std::uint32_t>(names.size());
                AppendLE16(&names, static_cast<std::uint32_t>(e.first.name.size()));
                for (char16_t c : e.first.name) AppendLE16(&names, c);
            }
    size += static_cast<std::uint32_t>(names.size());
    size = AlignUp(size, 8);
    std::vector<std::uint32_t> dataAt(resources.size());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        dataAt[i] = size;
        size = AlignUp(size + static_cast<std::uint32_t>(resources[i].data.size()), 8);
    }

    Bytes out;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Table& t = tables[i];
        std::uint32_t named = 0;
        for (const auto& e : t.entries) named += e.first.name.empty() ? 0 : 1;
        AppendLE32(&out, 0);  // characteristics
        AppendLE32(&out, 0);  // time stamp: none, so that the output is reproducible
        AppendLE32(&out, 0);  // version
        AppendLE16(&out, named);
        AppendLE16(&out, static_cast<std::uint32_t>(t.entries.size()) - named);
        for (const auto& e : t.entries) {
            AppendLE32(&out, e.first.name.empty() ? e.first.id : (HIGH_BIT | nameAt[e.first.name]));
            if (t.leaves)
                AppendLE32(&out, dataEntriesAt + 16 * static_cast<std::uint32_t>(e.second));
            else
                AppendLE32(&out, HIGH_BIT | tableAt[e.second]);
        }
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        AppendLE32(&out, rva + dataAt[i]);
        AppendLE32(&out, static_cast<std::uint32_t>(resources[i].data.size()));
        AppendLE32(&out, resources[i].codePage);
        AppendLE32(&out, 0);
    }
    out.insert(out.end(), names.begin(), names.end());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out.resize(dataAt[i], 0);
        out.insert(out.end(), resources[i].data.begin(), resources[i].data.end());
    }
    Align(&out, 8);
    return out;
}

Key Id(std::uint32_t id) {
    Key k;
    k.id = id;
    return k;
}

// The main icon: the first icon group, as the shell takes it. Its images
// are replaced by every image of the .ico file.
std::string ReplaceIcon(std::vector<Resource>* resources, const std::string& path) {
    std::string file;
    if (!ReadHostFile(path, &file)) return "cannot read the icon " + path;
    Bytes ico(file.begin(), file.end());
    if (ico.size() < 6 || ReadLE16(&ico[0]) != 0 || ReadLE16(&ico[2]) != 1 || ReadLE16(&ico[4]) == 0)
        return "the icon " + path + " is not an .ico file";
    std::uint32_t count = ReadLE16(&ico[4]);
    if (6 + 16 * count > ico.size()) return "the icon " + path + " is cut short";
    Resource* group = nullptr;
    for (Resource& r : *resources)
        if (r.type == Id(RT_GROUP_ICON_ID) && (!group || r.name < group->name)) group = &r;
    Key groupName = group ? group->name : Id(1);
    Key language = group ? group->language : Id(LANGUAGE_US_ENGLISH);
    // The old group's images go; images other groups use stay.
    std::vector<std::uint32_t> oldImages;
    if (group)
        for (std::size_t p = 6; p + 14 <= group->data.size(); p += 14) oldImages.push_back(ReadLE16(&group->data[p + 12]));
    std::uint32_t nextId = 1;
    for (const Resource& r : *resources)
        if (r.type == Id(RT_ICON_ID) && r.name.name.empty()) nextId = std::max(nextId, r.name.id + 1);
    resources->erase(std::remove_if(resources->begin(), resources->end(), [&](const Resource& r) {
        if (r.type == Id(RT_GROUP_ICON_ID) && r.name == groupName) return true;
        return r.type == Id(RT_ICON_ID) && r.name.name.empty() &&
               std::find(oldImages.begin(), oldImages.end(), r.name.id) != oldImages.end();
    }), resources->end());
    Resource newGroup;
    newGroup.type = Id(RT_GROUP_ICON_ID);
    newGroup.name = groupName;
    newGroup.language = language;
    AppendLE16(&newGroup.data, 0);
    AppendLE16(&newGroup.data, 1);
    AppendLE16(&newGroup.data, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &ico[6 + 16 * i];
        std::uint32_t size = ReadLE32(e + 8), offset = ReadLE32(e + 12);
        if (static_cast<std::uint64_t>(offset) + size > ico.size()) return "the icon " + path + " is cut short";
        Resource image;
        image.type = Id(RT_ICON_ID);
        image.name = Id(nextId);
        image.language = language;
        image.data.assign(ico.begin() + offset, ico.begin() + offset + size);
        resources->push_back(image);
        newGroup.data.insert(newGroup.data.end(), e, e + 12);  // width to bytes in resource
        AppendLE16(&newGroup.data, nextId++);
    }
    resources->push_back(newGroup);
    return "";
}

// Wraps one node of the version tree: length, value length, type (1 text), key, value, children.
Bytes VersionNode(const std::u16string& key, const Bytes& value, std::uint32_t valueLength, bool text,
                  const std::vector<Bytes>& children) {
    Bytes b;
    AppendLE16(&b, 0);
    AppendLE16(&b, valueLength);
    AppendLE16(&b, text ? 1 : 0);
    for (char16_t c : key) AppendLE16(&b, c);
    AppendLE16(&b, 0);
    Align(&b, 4);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Align(&b, 4);
        b.insert(b.end(), child.begin(), child.end());
    }
    WriteLE16(b.data(), static_cast<std::uint16_t>(b.size()));
    return b;
}

std::u16string Utf16(const std::string& utf8) {
    std::vector<char16_t> units(utf8.size() + 1);
    Utf8ToUtf16(utf8.c_str(), units.data(), units.size());
    return std::u16string(units.data());
}

// "1.2.3.4" (missing parts 0) as the two 32-bit halves; false when not numbers.
bool NumericVersion(const std::string& text, std::uint32_t* high, std::uint32_t* low) {
    std::uint32_t parts[4] = {};
    std::size_t part = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0 || ++part >= 4) return false;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
            if (++digits > 5 || parts[part] > 0xFFFF) return false;
        } else {
            break;  // "1.2.3 beta": the numbers before the words
        }
    }
    if (digits == 0 && part == 0) return false;
    *high = (parts[0] << 16) | parts[1];
    *low = (parts[2] << 16) | parts[3];
    return true;
}

std::string ReplaceVersion(std::vector<Resource>* resources, const Branding& b) {
    std::uint32_t fileHigh = 0, fileLow = 0, productHigh = 0, productLow = 0;
    std::vector<Bytes> strings;
    for (const auto& [key, value] : b.versionInfo) {
        if (key == "FileVersion" && !NumericVersion(value, &fileHigh, &fileLow))
            return "--version-info FileVersion needs a version such as 1.2.3.4";
        if (key == "ProductVersion" && !NumericVersion(value, &productHigh, &productLow))
            return "--version-info ProductVersion needs a version such as 1.2.3.4";
        Bytes text;
        std::u16string wide = Utf16(value);
        for (char16_t c : wide) AppendLE16(&text, c);
        AppendLE16(&text, 0);
        strings.push_back(VersionNode(Utf16(key), text, static_cast<std::uint32_t>(wide.size() + 1), true, {}));
    }
    if (productHigh == 0 && productLow == 0) {
        productHigh = fileHigh;
        productLow = fileLow;
    }
    Bytes fixed;
    AppendLE32(&fixed, 0xFEEF04BD);
    AppendLE32(&fixed, 0x00010000);
    AppendLE32(&fixed, fileHigh);
    AppendLE32(&fixed, fileLow);
    AppendLE32(&fixed, productHigh);
    AppendLE32(&fixed, productLow);
    AppendLE32(&fixed, 0x3F);        // flags mask
    AppendLE32(&fixed, 0);           // flags
    AppendLE32(&fixed, 0x00040004);  // Windows NT, 32-bit
    AppendLE32(&fixed, 1);           // an application
    AppendLE32(&fixed, 0);
    AppendLE32(&fixed, 0);
    AppendLE32(&fixed, 0);
    Bytes table = VersionNode(u"040904B0", {}, 0, true, strings);
    Bytes stringInfo = VersionNode(u"StringFileInfo", {}, 0, true, {table});
    Bytes translation;
    AppendLE16(&translation, LANGUAGE_US_ENGLISH);
    AppendLE16(&translation, CODE_PAGE_UNICODE);
    Bytes var = VersionNode(u"Translation", translation, 4, false, {});
    Bytes varInfo = VersionNode(u"VarFileInfo", {}, 0, true, {var});
    Resource version;
    version.type = Id(RT_VERSION_ID);
    version.name = Id(1);
    version.language = Id(LANGUAGE_US_ENGLISH);
    version.data = VersionNode(u"VS_VERSION_INFO", fixed, static_cast<std::uint32_t>(fixed.size()), false,
                               {stringInfo, varInfo});
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [](const Resource& r) { return r.type == Id(RT_VERSION_ID); }),
                     resources->end());
    resources->push_back(version);
    return "";
}

// The level in the stub's own manifest, which keeps everything else of it
// (the common controls 6 dependency among it).
std::string ReplaceManifestLevel(std::vector<Resource>* resources, const std::string& level) {
    for (Resource& r : *resources) {
        if (!(r.type == Id(RT_MANIFEST_ID))) continue;
        std::string xml(r.data.begin(), r.data.end());
        std::size_t at = xml.find("level=");
        if (at == std::string::npos || at + 7 > xml.size()) break;
        char quote = xml[at + 6];
        std::size_t end = xml.find(quote, at + 7);
        if (end == std::string::npos) break;
        xml.replace(at + 7, end - at - 7, level);
        r.data.assign(xml.begin(), xml.end());
        return "";
    }
    return "the stub's manifest names no execution level to change";
}

}  // namespace

std::string BrandStub(std::string* bytes, const Branding& branding) {
    if (branding.icon.empty() && branding.versionInfo.empty() && branding.manifestLevel.empty()) return "";
    Image im;
    im.bytes = bytes;
    if (!ReadHeaders(im)) return "the stub is not a 32-bit Windows executable whose resources can be changed";
    std::uint32_t resourceRva = ReadLE32(At(im, im.directories + 8 * RESOURCE_DIRECTORY));
    std::uint32_t resourceSize = ReadLE32(At(im, im.directories + 8 * RESOURCE_DIRECTORY + 4));
    std::vector<Resource> resources;
    std::uint32_t resourceAt = 0;
    if (resourceSize != 0 && (!OffsetOfRva(im, resourceRva, resourceSize, &resourceAt) ||
                              !ReadTree(im, resourceAt, 0, 0, Resource(), &resources)))
        return "the stub's resources cannot be read";
    std::string problem;
    if (!branding.icon.empty()) problem = ReplaceIcon(&resources, branding.icon);
    if (problem.empty() && !branding.versionInfo.empty()) problem = ReplaceVersion(&resources, branding);
    if (problem.empty() && !branding.manifestLevel.empty()) problem = ReplaceManifestLevel(&resources, branding.manifestLevel);
    if (!problem.empty()) return problem;

    // The new section behind the last one, in the file and in memory.
    std::uint32_t imageEnd = 0, fileEnd = 0;
    for (std::uint32_t i = 0; i < im.sectionCount; ++i) {
        std::uint8_t* s = At(im, im.sections + i * SECTION_HEADER_SIZE);
        imageEnd = std::max(imageEnd, ReadLE32(s + 12) + std::max(ReadLE32(s + 8), ReadLE32(s + 16)));
        fileEnd = std::max(fileEnd, ReadLE32(s + 20) + ReadLE32(s + 16));
    }
    std::uint32_t firstData = static_cast<std::uint32_t>(bytes->size());
    for (std::uint32_t i = 0; i < im.sectionCount; ++i) {
        std::uint32_t pointer = ReadLE32(At(im, im.sections + i * SECTION_HEADER_SIZE + 20));
        if (pointer) firstData = std::min(firstData, pointer);
    }
    std::uint32_t header = im.sections + im.sectionCount * SECTION_HEADER_SIZE;
    if (header + SECTION_HEADER_SIZE > firstData || fileEnd != bytes->size())
        return "the stub has no room for another section header, or data behind its sections";
    std::uint32_t rva = AlignUp(imageEnd, im.sectionAlignment);
    Bytes section = WriteTree(resources, rva);
    std::uint32_t virtualSize = static_cast<std::uint32_t>(section.size());
    section.resize(AlignUp(virtualSize, im.fileAlignment), 0);
    std::uint32_t pointer = AlignUp(fileEnd, im.fileAlignment);

    std::uint8_t h[SECTION_HEADER_SIZE] = {'.', 'r', 's', 'r', 'c', '2'};
    WriteLE32(h + 8, virtualSize);
    WriteLE32(h + 12, rva);
    WriteLE32(h + 16, static_cast<std::uint32_t>(section.size()));
    WriteLE32(h + 20, pointer);
    WriteLE32(h + 36, SECTION_INITIALIZED_READ);
    std::memcpy(At(im, header), h, sizeof h);
    WriteLE16(At(im, im.pe + 6), static_cast<std::uint16_t>(im.sectionCount + 1));
    WriteLE32(At(im, im.optional + 56), AlignUp(rva + virtualSize, im.sectionAlignment));  // size of image
    WriteLE32(At(im, im.optional + 12), ReadLE32(At(im, im.optional + 12)) + static_cast<std::uint32_t>(section.size()));
    WriteLE32(At(im, im.directories + 8 * RESOURCE_DIRECTORY), rva);
    WriteLE32(At(im, im.directories + 8 * RESOURCE_DIRECTORY + 4), virtualSize);
    bytes->resize(pointer, '\0');
    bytes->append(section.begin(), section.end());
    return "";
}
