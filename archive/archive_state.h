// Helpers the archive reader's files share for the context's state.
#pragma once
#include <cstdint>

#include "archive/archive_context.h"

// endRecordPos while the end record has not been found.
constexpr std::int64_t END_RECORD_POS_UNKNOWN = -1;

// endRecordPos unknown, the three records zero, counters and flags 0.
void ResetEndRecordState(ArchiveContext* archive);
