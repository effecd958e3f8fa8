// One file entry from its local header to a closed, verified file, and the
// output steps every decoder shares: the write and the progress report.
#pragma once
#include <cstdint>

#include "archive/entry_list.h"

class ArchiveContext;

// Expects archiveFile to be the volume holding the entry's local header and
// the run's buffers to exist (PrepareEngine). The outcome is the context's
// result; a file left behind after a failure is the driver's to delete.
void ExtractEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath);
// Method 0, with the archive positioned at the entry's data.
void CopyStored(ArchiveContext* archive);
// False when the user cancelled; RC_ABORTED is then recorded.
bool ReportProgress(ArchiveContext* archive);
// Writes decoded bytes to the output file, or nowhere when the archive is only
// being tested (testOnly). A failed or short write records RC_DISK_FULL
// (overriding an earlier code) and gives false.
bool WriteEntryOutput(ArchiveContext* archive, const std::uint8_t* bytes, std::uint32_t count);
