// One file entry from its local header to a closed, verified file, and the
// output steps every decoder shares: the write and the progress report.
#pragma once
#include <cstdint>

#include "archive/entry_list.h"

class ArchiveContext;

// No later local header on the entry's volume bounds its data.
constexpr std::uint64_t NO_DATA_LIMIT = ~static_cast<std::uint64_t>(0);

// Expects archiveFile to be the volume holding the entry's local header, the
// run's buffers to exist (PrepareEngine) and, unless the archive is only being
// tested, outputFile to be open (OpenEntryOutput); targetPath is the name the
// user knows the file by. The local header and data must end at or before
// dataLimit (the next local header on the volume), else RC_BAD_DATA. The
// outcome is the context's result; outputFile is closed on return, and what
// was written is the caller's to keep or delete.
void ExtractEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath,
                  std::uint64_t dataLimit = NO_DATA_LIMIT);
// Methods 8 and 9 through the run's entry reader, with the archive
// positioned at the entry's data and the input emptied (ResetInput).
void InflateEntryData(ArchiveContext* archive, std::uint32_t method);
// Method 14 likewise; flags are the local header's (bit 1: an end marker).
void DecodeLzmaEntryData(ArchiveContext* archive, const EntryRecord* entry, std::uint16_t flags);
// Method 12 likewise.
void DecodeBzip2EntryData(ArchiveContext* archive, const EntryRecord* entry);
// Method 0, with the archive positioned at the entry's data.
void CopyStored(ArchiveContext* archive);
// False when the user cancelled; RC_ABORTED is then recorded.
bool ReportProgress(ArchiveContext* archive);
// Hands on decoded bytes, the step every decoder ends in: bytes beyond the
// entry's declared size record RC_BAD_DATA and go nowhere; then the CRC, the
// write to the output file (none when the archive is only being tested; a
// failed or short write records RC_DISK_FULL, overriding an earlier code),
// and, unless a code is recorded, the counters and the progress report (a
// cancel records RC_ABORTED). Gives whether decoding may go on.
bool DeliverEntryOutput(ArchiveContext* archive, const std::uint8_t* bytes, std::uint32_t count);
