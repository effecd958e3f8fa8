// How the extraction engine records a failure: the first code of an entry
// stays, so the driver and the caller see what went wrong first.
#pragma once
#include "archive/archive_context.h"

inline void RecordFirstResult(ArchiveBase* archive, ResultCode code) {
    if (archive->result == RC_OK) archive->result = code;
}

// A failed or short write always wins: the disk is full whatever came before.
inline void RecordWriteFailure(ArchiveBase* archive) { archive->result = RC_DISK_FULL; }
