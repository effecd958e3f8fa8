// One file entry from its local header to a closed, verified file, and the
// two output steps every decoder shares: the CRC-32 and progress report.
#pragma once
#include <cstdint>

#include "archive/entry_list.h"

class ArchiveContext;

void ExtractEntry(ArchiveContext* archive, const EntryRecord* entry, const char* targetPath);
void CopyStored(ArchiveContext* archive);
// False when the user cancelled; RC_ABORTED is then recorded.
bool ReportProgress(ArchiveContext* archive);
