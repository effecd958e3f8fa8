// Reading and writing the resource tree; see resource_tree.h.
#include "tools/pack/resource_tree.h"

#include <algorithm>
#include <map>

#include "archive/little_endian.h"

namespace pack {
namespace {

// Turns a resource tree into a flat list of resources and such a list back into the bytes of a
// tree. Reading recurses from the root table, collecting the keys met on the way down, and gives
// up at the first failed check. Writing sorts the list, groups it into tables, fixes the offsets
// of all parts and then appends the bytes; the layout and the output must keep the same order and
// sizes, or the offsets point at the wrong bytes.
constexpr std::uint32_t HIGH_BIT = 0x80000000;  // a named key, or an entry naming a table
// A directory table: characteristics, time stamp, version (4, 4, 2+2 bytes),
// then the counts of named and of numbered entries.
constexpr std::uint32_t TABLE_HEADER_SIZE = 16;
constexpr std::uint32_t TABLE_NAMED_COUNT_FIELD = 12;
constexpr std::uint32_t TABLE_ID_COUNT_FIELD = 14;
constexpr std::uint32_t TABLE_ENTRY_SIZE = 8;
// A data entry: the data's address, its size, its code page, reserved.
constexpr std::uint32_t DATA_ENTRY_SIZE = 16;
constexpr std::uint32_t DATA_ENTRY_SIZE_FIELD = 4;
constexpr std::uint32_t DATA_ENTRY_CODE_PAGE_FIELD = 8;
// The resource data, each piece, starts on this boundary.
constexpr std::uint32_t DATA_ALIGNMENT = 8;
constexpr int LANGUAGE_LEVEL = 2;

bool ReadKey(PeImage& im, std::uint32_t base, std::uint32_t field, Key* key) {
    if (!(field & HIGH_BIT)) {
        key->id = field;
        return true;
    }
    // The rest of the field is an offset from the tree's start to a length in UTF-16 units and
    // then the units, with no closing zero: length 4 takes 2 + 8 = 10 bytes.
    std::uint32_t at = base + (field & ~HIGH_BIT);
    if (at + 2 > im.bytes->size()) return false;
    std::uint16_t length = ReadLE16(ImageAt(im, at));
    if (at + 2 + length * 2u > im.bytes->size()) return false;
    for (std::uint16_t i = 0; i < length; ++i) key->name.push_back(static_cast<char16_t>(ReadLE16(ImageAt(im, at + 2 + 2 * i))));
    return true;
}

// Walks a directory table at offset table from the tree's start base;
// depth 0 types, 1 names, 2 languages.
bool ReadTable(PeImage& im, std::uint32_t base, std::uint32_t table, int depth, Resource current, std::vector<Resource>* out) {
    // The depth limit also ends the recursion when damaged tables point back at one another.
    if (depth > LANGUAGE_LEVEL || base + table + TABLE_HEADER_SIZE > im.bytes->size()) return false;
    std::uint8_t* t = ImageAt(im, base + table);
    std::uint32_t count = ReadLE16(t + TABLE_NAMED_COUNT_FIELD) + ReadLE16(t + TABLE_ID_COUNT_FIELD);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t entry = base + table + TABLE_HEADER_SIZE + TABLE_ENTRY_SIZE * i;
        if (entry + TABLE_ENTRY_SIZE > im.bytes->size()) return false;
        Key key;
        if (!ReadKey(im, base, ReadLE32(ImageAt(im, entry)), &key)) return false;
        // A copy, so that the keys set for one entry do not reach its siblings.
        Resource r = current;
        (depth == 0 ? r.type : depth == 1 ? r.name : r.language) = key;
        std::uint32_t target = ReadLE32(ImageAt(im, entry + 4));
        if (target & HIGH_BIT) {
            if (!ReadTable(im, base, target & ~HIGH_BIT, depth + 1, r, out)) return false;
        } else {
            std::uint32_t d = base + target;
            if (depth != LANGUAGE_LEVEL || d + DATA_ENTRY_SIZE > im.bytes->size()) return false;
            std::uint32_t rva = ReadLE32(ImageAt(im, d)), size = ReadLE32(ImageAt(im, d + DATA_ENTRY_SIZE_FIELD)), offset = 0;
            // The data entry holds an address in the loaded image, not a file offset, so it is
            // translated before the bytes are copied.
            if (!OffsetOfRva(im, rva, size, &offset)) return false;
            r.data.assign(ImageAt(im, offset), ImageAt(im, offset) + size);
            r.codePage = ReadLE32(ImageAt(im, d + DATA_ENTRY_CODE_PAGE_FIELD));
            out->push_back(r);
        }
    }
    return true;
}

}  // namespace

// The name stays empty, which is what marks a key as a number in comparing and writing.
Key Id(std::uint32_t id) {
    Key k;
    k.id = id;
    return k;
}

bool ReadResourceTree(PeImage& image, std::uint32_t base, std::vector<Resource>* out) {
    return ReadTable(image, base, 0, 0, Resource(), out);
}

Bytes WriteResourceTree(std::vector<Resource> resources, std::uint32_t rva) {
    // Sorting also brings resources of one type and name together, which the grouping below relies
    // on: it compares a key with the last entry alone.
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
                // Indexed afresh, since push_back may have moved the tables and t would then no
                // longer be valid.
                tables[table].entries.push_back({*path[level], tables.size() - 1});
            }
            table = tables[table].entries.back().second;
        }
        tables[table].entries.push_back({r.language, i});
    }
    std::vector<std::uint32_t> tableAt(tables.size());
    // One resource with numbered keys gives three tables of 16 + 8 = 24 bytes at 0, 24 and 48, its
    // data entry at 72 and its data at 88; with rva 0x5000 that entry holds the address 0x5058.
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        tableAt[i] = size;
        size += TABLE_HEADER_SIZE + TABLE_ENTRY_SIZE * static_cast<std::uint32_t>(tables[i].entries.size());
    }
    const std::uint32_t dataEntriesAt = size;
    size += DATA_ENTRY_SIZE * static_cast<std::uint32_t>(resources.size());
    // Names, each once.
    std::map<std::u16string, std::uint32_t> nameAt;
    Bytes names;
    for (const Table& t : tables)
        for (const auto& e : t.entries)
            if (!e.first.name.empty() && !nameAt.count(e.first.name)) {
                // While the names are gathered, size still marks the end of the data entries, so
                // the sum is the name's offset from the tree's start.
                nameAt[e.first.name] = size + static_cast<std::uint32_t>(names.size());
                AppendLE16(&names, static_cast<std::uint32_t>(e.first.name.size()));
                for (char16_t c : e.first.name) AppendLE16(&names, c);
            }
    size += static_cast<std::uint32_t>(names.size());
    size = AlignUp(size, DATA_ALIGNMENT);
    std::vector<std::uint32_t> dataAt(resources.size());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        dataAt[i] = size;
        size = AlignUp(size + static_cast<std::uint32_t>(resources[i].data.size()), DATA_ALIGNMENT);
    }

    Bytes out;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Table& t = tables[i];
        // The sort has put named entries first, as the two counts in the header require.
        std::uint32_t named = 0;
        for (const auto& e : t.entries) named += e.first.name.empty() ? 0 : 1;
        AppendLE32(&out, 0);  // characteristics
        AppendLE32(&out, 0);  // time stamp: none, so that the output is reproducible
        AppendLE32(&out, 0);  // version
        AppendLE16(&out, named);
        AppendLE16(&out, static_cast<std::uint32_t>(t.entries.size()) - named);
        for (const auto& e : t.entries) {
            AppendLE32(&out, e.first.name.empty() ? e.first.id : (HIGH_BIT | nameAt[e.first.name]));
            // The high bit tells a table from a data entry, the same test ReadTable makes when
            // reading.
            if (t.leaves)
                AppendLE32(&out, dataEntriesAt + DATA_ENTRY_SIZE * static_cast<std::uint32_t>(e.second));
            else
                AppendLE32(&out, HIGH_BIT | tableAt[e.second]);
        }
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // An address, unlike the table and name offsets, so the bytes fit only a section placed at
        // rva.
        AppendLE32(&out, rva + dataAt[i]);
        AppendLE32(&out, static_cast<std::uint32_t>(resources[i].data.size()));
        AppendLE32(&out, resources[i].codePage);
        AppendLE32(&out, 0);
    }
    out.insert(out.end(), names.begin(), names.end());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // Fills the gap up to the planned offset with zeros. dataAt was computed in this order
        // from the same sizes, so the resize does not cut bytes already written.
        out.resize(dataAt[i], 0);
        out.insert(out.end(), resources[i].data.begin(), resources[i].data.end());
    }
    PadTo(&out, DATA_ALIGNMENT);
    return out;
}

}  // namespace pack
