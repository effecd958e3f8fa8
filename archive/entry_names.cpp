// Conversion and cleaning of entry names. Names are made relative to the
// destination: drive letters, leading separators and parent-folder components
// are removed, so every target is built below the destination folder.
#include "archive/entry_names.h"

#include <cstring>

#include "archive/archive_context.h"
#include "archive/central_directory.h"
#include "archive/code_page.h"
#include "archive/entry_list.h"
#include "archive/zip_format.h"
#include "paths/bounded_text.h"
#include "paths/path_containment.h"
#include "paths/path_utils.h"
#include "paths/utf8_text.h"

namespace {

constexpr char REPLACEMENT_CHARACTER = '_';
constexpr char FORBIDDEN_CHARACTERS[] = "?*<>\"|";
constexpr unsigned char LAST_CONTROL_CHARACTER = 31;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void RemoveAt(char* text, std::size_t index, std::size_t count) {
    std::size_t length = std::strlen(text);
    if (index + count > length) count = length - index;
    std::memmove(text + index, text + index + count, length - index - count + 1);
}

// The UTF-8 name of an Info-ZIP Unicode Path block (version 1) whose CRC-32
// matches the stored name, or nullptr. A block for another name (the entry
// was renamed by a tool that kept the old block) is ignored.
const char* UnicodePathName(const StoredName& stored, std::uint32_t* length) {
    const std::uint8_t* block = FindExtraBlock(stored.extra, stored.extraLength,
                                               EXTRA_ID_UNICODE_PATH, UNICODE_PATH_NAME);
    if (block == nullptr) return nullptr;
    if (block[UNICODE_PATH_VERSION] != UNICODE_PATH_VERSION_1) return nullptr;
    if (ReadLE32(block + UNICODE_PATH_NAME_CRC) != stored.nameCrc) return nullptr;
    std::uint32_t dataSize = ReadLE16(block + 2);
    std::uint32_t available = static_cast<std::uint32_t>(stored.extra + stored.extraLength - block);
    std::uint32_t end = EXTRA_BLOCK_HEADER_SIZE + dataSize;
    if (end > available) end = available;
    *length = end - UNICODE_PATH_NAME;
    return reinterpret_cast<const char*>(block + UNICODE_PATH_NAME);
}

}  // namespace

bool IsForbiddenNameCharacter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 1 && u <= LAST_CONTROL_CHARACTER) return true;
    return u != 0 && std::strchr(FORBIDDEN_CHARACTERS, c) != nullptr;
}

void ReplaceForbiddenCharacters(char* text) {
    if (text == nullptr || text[0] == '\0') return;
    for (char* p = text + 1; *p != '\0'; ++p)
        if (IsForbiddenNameCharacter(*p)) *p = REPLACEMENT_CHARACTER;
}

bool ConvertEntryName(const StoredName& stored, char* out) {
    std::uint32_t unicodeLength = 0;
    const char* unicodeName = nullptr;
    if (stored.flags & FLAG_UTF8_NAME) {
        // A name cut at the limit keeps its last whole character.
        std::uint32_t kept = stored.keptLength < stored.storedLength
                                 ? static_cast<std::uint32_t>(CharacterBoundary(stored.bytes, stored.keptLength))
                                 : stored.keptLength;
        CopyValidUtf8(stored.bytes, kept, out, PATH_CAPACITY);
    } else if ((unicodeName = UnicodePathName(stored, &unicodeLength)) != nullptr) {
        CopyValidUtf8(unicodeName, unicodeLength, out, PATH_CAPACITY);
    } else {
        ConvertOemToUtf8(stored.bytes, stored.keptLength, out, PATH_CAPACITY);
    }
    ConvertSlashes(out);
    std::size_t length = std::strlen(out);
    bool endsInSeparator = length > 0 && out[length - 1] == '\\';
    if (out[0] == '.' && out[1] == '\\') RemoveAt(out, 0, 2);
    if (stored.storedLength > 3 && out[0] != '\0' && out[1] == ':' && out[2] == '\\')
        RemoveAt(out, 0, 3);
    CleanEntryName(out, PATH_CAPACITY);
    return endsInSeparator;
}

void CleanEntryName(char* name, std::uint32_t capacity) {
    if (name == nullptr || capacity == 0) return;
    char work[PATH_CAPACITY];
    CopyText(work, sizeof work, name);
    // A removal can turn a ".." that the scan has passed into a parent
    // component ('....\x' leaves '..\x'), so the scan starts again until a
    // pass removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        std::size_t scan = 0;
        for (;;) {
            char* found = std::strstr(work + scan, "..");
            if (found == nullptr) break;
            std::size_t at = static_cast<std::size_t>(found - work);
            char after = work[at + 2];
            if (IsSeparator(after)) {
                RemoveAt(work, at, 3);
                removed = true;
            } else if (at > 0 && IsSeparator(work[at - 1])) {
                RemoveAt(work, at, 2);
                removed = true;
            } else if (at == 0 && after == '\0') {
                // A name that is ".." alone would be the destination's parent.
                RemoveAt(work, at, 2);
                removed = true;
            } else {
                scan = at + 2;
            }
        }
    }
    while (work[0] == '.' && IsSeparator(work[1])) RemoveAt(work, 0, 2);
    while (IsSeparator(work[0])) RemoveAt(work, 0, 1);
    ReplaceForbiddenCharacters(work);
    CopyText(name, capacity, work);
}

bool IsRefusedEntryName(const char* name) {
    for (const char* start = name;; ++start) {
        const char* end = start;
        bool dotsAndSpaces = true;
        for (; *end != '\0' && *end != '\\'; ++end) {
            if (*end == ':') return true;
            if (*end != '.' && *end != ' ') dotsAndSpaces = false;
        }
        std::size_t length = static_cast<std::size_t>(end - start);
        // '.' the platform takes away; an empty component is a doubled separator.
        bool currentFolder = length == 1 && *start == '.';
        if (length > 0 && dotsAndSpaces && !currentFolder) return true;
        if (*end == '\0') return false;
        if (length > 0 && (end[-1] == '.' || end[-1] == ' ') && !currentFolder) return true;
        start = end;
    }
}

bool ResolveEntryTarget(ArchiveContext* archive, const EntryRecord* entry, char* target,
                        std::uint32_t capacity) {
    if (IsRefusedEntryName(entry->name)) return false;
    // The resolution keeps a folder target's closing separator.
    return ResolveContainedPath(archive->destination, target, target, capacity);
}
