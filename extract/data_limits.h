// Where each file entry's local header and data may end: at the next local
// header on its volume. Entries whose data would reach into another entry's
// header, or that share a header with an entry before them, overlap: the
// form of zip bomb in which many entries decode the same bytes.
#pragma once
#include <cstdint>

#include "archive/entry_list.h"

// For each entry of the list, in list order: the offset its header and data
// must end by (NO_DATA_LIMIT of entry_extraction.h when no later header lies
// on its volume), 0 for an entry that shares its local header with one
// before it. Folder entries, which decode nothing, neither bound others nor
// are bounded.
struct DataLimits {
    std::uint64_t* limits;
    std::uint32_t count;
};

// False when the table cannot be allocated.
bool BuildDataLimits(const EntryList* entries, DataLimits* out);
void FreeDataLimits(DataLimits* limits);
