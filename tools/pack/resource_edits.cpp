// The branding edits of the stub's resources; see resource_edits.h.
#include "tools/pack/resource_edits.h"

#include <algorithm>

#include "archive/little_endian.h"
#include "paths/utf8_text.h"
#include "tools/pack/host_files.h"

namespace pack {
namespace {

// Edits an in-memory list of PE resources: swaps the main icon, builds new version information, or
// changes the execution level in the manifest. Each edit changes the caller's list directly and
// none needs another to run first; added resources may go at the end, because WriteResourceTree
// sorts them. ReplaceVersion takes its numbers from NumericVersion and nests its result from the
// inside out through VersionNode.
constexpr std::uint16_t CODE_PAGE_UNICODE = 1200;
// An .ico file: reserved, type 1, image count; then 16 bytes an image, the
// last 8 its size and file offset. A group entry keeps the first 12 of them
// and gives the icon resource's number in place of the offset.
constexpr std::size_t ICO_HEADER_SIZE = 6;
constexpr std::size_t ICO_ENTRY_SIZE = 16;
constexpr std::size_t ICO_ENTRY_KEPT = 12;
constexpr std::size_t GROUP_ENTRY_SIZE = 14;
// Every node of the version tree, and its value, starts on this boundary.
constexpr std::size_t VERSION_NODE_ALIGNMENT = 4;

// Wraps one node of the version tree: length, value length, type (1 text), key, value, children.
Bytes VersionNode(const std::u16string& key, const Bytes& value, std::uint32_t valueLength, bool text,
                  const std::vector<Bytes>& children) {
    // With a 6-byte header and a closing zero, the key Translation takes 6 + 22 + 2 = 30 bytes,
    // padded to 32, and its 4-byte value ends the node at 36. valueLength is passed in because
    // text counts in UTF-16 units, binary values in bytes.
    Bytes b;
    AppendLE16(&b, 0);
    AppendLE16(&b, valueLength);
    AppendLE16(&b, text ? 1 : 0);
    for (char16_t c : key) AppendLE16(&b, c);
    AppendLE16(&b, 0);
    PadTo(&b, VERSION_NODE_ALIGNMENT);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes before a child, not after it, so a node's own length leaves out the gap to
        // its next sibling.
        PadTo(&b, VERSION_NODE_ALIGNMENT);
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

}  // namespace

std::string ReplaceIcon(std::vector<Resource>* resources, const std::string& path) {
    std::string file;
    if (!ReadHostFile(path, &file)) return "cannot read the icon " + path;
    Bytes ico(file.begin(), file.end());
    if (ico.size() < ICO_HEADER_SIZE || ReadLE16(&ico[0]) != 0 || ReadLE16(&ico[2]) != 1 || ReadLE16(&ico[4]) == 0)
        return "the icon " + path + " is not an .ico file";
    std::uint32_t count = ReadLE16(&ico[4]);
    if (ICO_HEADER_SIZE + ICO_ENTRY_SIZE * count > ico.size()) return "the icon " + path + " is cut short";
    Resource* group = nullptr;
    for (Resource& r : *resources)
        if (r.type == Id(RT_GROUP_ICON_ID) && (!group || r.name < group->name)) group = &r;
    // Copied, because group points into the list, whose elements the erase below moves. Without a
    // group the new one becomes number 1.
    Key groupName = group ? group->name : Id(1);
    Key language = group ? group->language : Id(LANGUAGE_US_ENGLISH);
    // The old group's images go; images other groups use stay.
    std::vector<std::uint32_t> oldImages;
    // Reads as many whole entries as the data holds, without relying on the count in its header:
    // 48 bytes give entries at 6, 20 and 34.
    if (group)
        for (std::size_t p = ICO_HEADER_SIZE; p + GROUP_ENTRY_SIZE <= group->data.size(); p += GROUP_ENTRY_SIZE)
            oldImages.push_back(ReadLE16(&group->data[p + ICO_ENTRY_KEPT]));
    // Numbering starts above the highest numbered icon, the old ones included, so new images do
    // not collide with those that stay: after icons 1 to 5 comes 6.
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
        const std::uint8_t* e = &ico[ICO_HEADER_SIZE + ICO_ENTRY_SIZE * i];
        std::uint32_t size = ReadLE32(e + 8), offset = ReadLE32(e + 12);
        // Summed in 64 bits, since two 32-bit fields could wrap round and pass the test. The old
        // icon has already left the list when this error returns.
        if (static_cast<std::uint64_t>(offset) + size > ico.size()) return "the icon " + path + " is cut short";
        Resource image;
        image.type = Id(RT_ICON_ID);
        image.name = Id(nextId);
        image.language = language;
        image.data.assign(ico.begin() + offset, ico.begin() + offset + size);
        resources->push_back(image);
        // The 12 kept bytes and the 2-byte number make a 14-byte group entry; nextId ties it to
        // the image just pushed.
        newGroup.data.insert(newGroup.data.end(), e, e + ICO_ENTRY_KEPT);  // width to bytes in resource
        AppendLE16(&newGroup.data, nextId++);
    }
    resources->push_back(newGroup);
    return "";
}

bool NumericVersion(const std::string& text, std::uint32_t* high, std::uint32_t* low) {
    std::uint32_t parts[4] = {};
    std::size_t part = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0 || ++part >= 4) return false;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
            // Tested after each digit, so a part is at most 65535 before it is multiplied by 10
            // and cannot overflow 32 bits.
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
    // A product version that is missing or all zero takes the file version. This waits for the end
    // of the loop so that the order of the keys does not matter.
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
    // The key is the language and code page in hexadecimal, 0409 for 1033 and 04B0 for 1200, and
    // has to match the pair in Translation below.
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
    // Old version resources of any name or language go only now, after the last error return, so a
    // bad version text leaves the list as it was.
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [](const Resource& r) { return r.type == Id(RT_VERSION_ID); }),
                     resources->end());
    resources->push_back(version);
    return "";
}

std::string ReplaceManifestLevel(std::vector<Resource>* resources, const std::string& level) {
    for (Resource& r : *resources) {
        // The first manifest decides: a break below leads straight to the error, without trying a
        // later one.
        if (!(r.type == Id(RT_MANIFEST_ID))) continue;
        std::string xml(r.data.begin(), r.data.end());
        std::size_t at = xml.find("level=");
        if (at == std::string::npos || at + 7 > xml.size()) break;
        // The text level= is 6 characters long, so the value starts at at + 7. Its end is sought
        // with the same quote, single or double.
        char quote = xml[at + 6];
        std::size_t end = xml.find(quote, at + 7);
        if (end == std::string::npos) break;
        xml.replace(at + 7, end - at - 7, level);
        r.data.assign(xml.begin(), xml.end());
        return "";
    }
    return "the stub's manifest names no execution level to change";
}

}  // namespace pack
