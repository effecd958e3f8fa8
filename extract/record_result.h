// How the extraction engine records a failure beside RecordFirstResult
// (archive/archive_context.h).
#pragma once
#include "archive/archive_context.h"

// A failed or short write always wins: the disk is full whatever came before.
inline void RecordWriteFailure(ArchiveBase* archive) { archive->result = RC_DISK_FULL; }
