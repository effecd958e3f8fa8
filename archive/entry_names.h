// Entry names from the archive to the engine's form: code page, separators,
// drive and parent-folder prefixes, forbidden characters. CleanEntryName is
// declared with the lists in entry_list.h.
#pragma once
#include <cstdint>

// The stored name as read: its first bytes (at most the stored-name limit),
// the full stored length, the entry's flags, its extra field and the CRC-32
// of the full stored name (for the Info-ZIP Unicode Path block).
struct StoredName {
    const char* bytes;
    std::uint32_t keptLength;
    std::uint32_t storedLength;
    std::uint16_t flags;
    const std::uint8_t* extra;
    std::uint32_t extraLength;
    std::uint32_t nameCrc;
};

// Writes the converted and cleaned name into out (PATH_CAPACITY bytes).
// Gives true when the stored name, with slashes as backslashes, ends in a
// backslash (a folder's name, before cleaning could remove it).
bool ConvertEntryName(const StoredName& stored, char* out);

// '?', '*', '<', '>', '"', '|' and the control characters 1 to 31.
bool IsForbiddenNameCharacter(char c);
// Replaces every forbidden character from the second character on by '_'.
void ReplaceForbiddenCharacters(char* text);
