// Zipping a folder's items straight into the output, at the offsets the
// entries have there: stored, deflate (libdeflate), LZMA (liblzma) and
// bzip2 (libbz2) entries, WinZip AES or traditional encryption, Zip64
// records where a value needs them. Files are compressed in parallel on
// every core and written in the items' order, so the same input gives the
// same bytes on every host, whatever its core count.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pack/folder_walk.h"
#include "tools/pack/zip_options.h"

struct ZipWritten {
    std::uint64_t end = 0;  // offset just past the end record
};

// Writes the items into out from its current position, which is the offset
// base of the file; every offset stored counts from the file's start.
// outputName names the output in messages. Gives the empty text, or the
// problem naming the file it concerns; out's content is then undefined.
std::string WriteZip(const std::vector<ZipItem>& items, const ZipOptions& options, std::FILE* out,
                     const std::string& outputName, std::uint64_t base, ZipWritten* written);
