// Reading the central directory into EntryRecords, with the offset
// correction for an archive whose stored offsets count from another origin
// than the file it sits in (an archive glued behind an executable).
#pragma once
#include <cstdint>

#include "archive/archive_context.h"

// The work of ArchiveContext::ReadDirectory: takes the directory's figures
// from the end record (or the Zip64 end record), reads it from one file or
// over several volumes, and sets lastVolume and currentVolume. 1, or 0 with
// the code recorded. No file is left open.
int ReadCentralDirectory(ArchiveContext* archive, const PatternList* include,
                         const PatternList* exclude, EntryList* entries);

// Reads the headers of one file from startOffset on and appends the selected
// entries. 1 when the part ended well (end of file, the end record, or an
// unknown signature after as many entries as expected); 0 with RC_ACCESS_DENIED,
// RC_BAD_DATA or RC_NO_MEMORY recorded. Closes the file it opened.
int ReadDirectoryPart(ArchiveContext* archive, const PatternList* include,
                      const PatternList* exclude, EntryList* entries, std::uint64_t startOffset,
                      const char* path);

// ReadDirectoryPart for the file of one volume of a multi-volume archive:
// an offset correction found there moves only the entries on that volume.
constexpr std::uint32_t ALL_VOLUMES = 0xFFFFFFFF;
int ReadVolumeDirectoryPart(ArchiveContext* archive, const PatternList* include,
                            const PatternList* exclude, EntryList* entries,
                            std::uint64_t startOffset, const char* path, std::uint32_t volume);

// The first extra-field block with this id that is at least minLength bytes
// long (header included), counted both by its own size and by what is left
// of the field, or nullptr. Shorter blocks of the id are stepped over.
const std::uint8_t* FindExtraBlock(const std::uint8_t* extra, std::uint32_t length,
                                   std::uint16_t id, std::uint32_t minLength);
