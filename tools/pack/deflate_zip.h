// A folder's files compressed with libdeflate, files in parallel on every
// core, written in the items' order: the same input gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/folder_zip.h"

// False when the items need Zip64 records (a file of 4 GiB or more, more
// than 65,534 entries, or an archive that could pass 4 GiB); libzip writes
// those.
bool FitsClassicZip(const std::vector<ZipItem>& items);

// The DOS date and time of a modification time (seconds since 1970),
// clamped to SOURCE_DATE_EPOCH when that is set, in the build machine's
// local time.
std::uint32_t EntryDosTime(std::int64_t modified);
// SOURCE_DATE_EPOCH, or -1 when it is not set or not a number.
long long SourceDateEpoch();

// Writes the items (already sorted) into a new ZIP at zipPath without
// encryption. Gives the empty text, or the problem naming the file.
std::string WriteDeflateZip(const std::vector<ZipItem>& items, const std::string& zipPath, const ZipOptions& options);
