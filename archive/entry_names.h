// Entry names from the archive to the engine's form: code page, separators,
// drive and parent-folder prefixes, forbidden characters. CleanEntryName is
// declared with the lists in entry_list.h.
#pragma once
#include <cstdint>

class ArchiveContext;
struct EntryRecord;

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

// True for a cleaned name that must not reach the platform at all: a ':'
// anywhere (a drive or an alternate data stream), a component made only of
// dots and spaces other than '.' ('...', '.. '), which the platform reads
// as a parent in one place and as a name in another, or a folder component
// ending in a dot or a space ('a. \x'), which the platform trims when it
// makes the folder and not when it opens a path through it. (A file name's
// own trailing dots and spaces the platform trims alike everywhere.)
bool IsRefusedEntryName(const char* name);

// Checks the entry's name and its target (built by BuildTargetPath) before
// anything is created for it, and rewrites target into its resolved form,
// the one the platform will act on. False when the name is refused or the
// resolved target is not inside the resolved destination or names a
// device; target is then left
// as it was and nothing may be created, replaced or deleted for the entry.
bool ResolveEntryTarget(ArchiveContext* archive, const EntryRecord* entry, char* target,
                        std::uint32_t capacity);
