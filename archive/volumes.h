// Split and spanned volumes: the search for the last volume when the
// executable holds no end record, a directory spread over several volume
// files, the file of any volume by its number, and the medium's label test.
// Volume numbers count from 0; names, labels and prompts show the number + 1.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/archive_context.h"

// The label text that marks a spanned medium, followed by its number.
constexpr char SPANNED_LABEL_MARK[] = "PKBACK#";
// The number is read from the label's eighth character on.
constexpr std::size_t SPANNED_LABEL_NUMBER_START = 7;
constexpr std::size_t VOLUME_LABEL_CAPACITY = 271;
// AskForVolume's volume arguments when the last volume is wanted.
constexpr std::int32_t ASK_LAST_VOLUME = -1;

// The path of volume n's file in out; L is the last volume's number.
// 1, or 0 with RC_ABORTED (the user cancelled) or RC_VOLUME_MISSING (not
// found, no prompt) recorded.
int LocateVolume(ArchiveContext* archive, std::uint32_t n, std::uint32_t last, char* out,
                 std::size_t capacity);
// Volume n's file open in archiveFile (currentVolume = n), or false with the
// code recorded.
bool OpenVolume(ArchiveContext* archive, std::uint32_t n);
// 1 if path lies on a removable medium whose label names volume n.
int VolumeLabelMatches(const char* path, std::uint32_t n);

// The number a label names (the volume number + 1), 0 when it carries no
// "PKBACK#" or no digits where the number belongs.
std::uint32_t LabelVolumeNumber(const char* label);
// The file extension of volume n ('.z01' .. '.z99', '.100' ..); the last
// volume keeps the extension of archivePath.
void VolumeExtension(const char* archivePath, std::uint32_t n, std::uint32_t last, char* out,
                     std::size_t capacity);

// Open's search for the last volume ('name.zip' beside the executable, then
// the user's folders). Result in archive->result; archivePath names the file
// that holds the end record on success.
void FindLastVolume(ArchiveContext* archive);
// ReadDirectory over volumes first..last, from offset in the first.
int ReadMultiVolumeDirectory(ArchiveContext* archive, const PatternList* include,
                             const PatternList* exclude, EntryList* entries, std::uint32_t first,
                             std::uint32_t last, std::uint64_t offset);
