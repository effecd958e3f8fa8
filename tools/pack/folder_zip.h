// Zipping a folder into the archive that goes behind the stub: libdeflate
// for plain archives, libzip for encrypted ones and those that need Zip64.
#pragma once
#include <string>
#include <vector>

#include "tools/pack/folder_walk.h"

enum class ZipEncryption { None, Aes256, Aes192, Aes128, ZipCrypto };

struct ZipOptions {
    bool store = false;  // no compression
    int level = 6;       // deflate level 1 to 12
    ZipEncryption encryption = ZipEncryption::None;
    std::string password;  // Windows-1252 bytes, as the stub's user types them
    // Files never packed even when they lie inside the folder: the builder's
    // own output and temporary archive.
    std::vector<std::string> skipPaths;
};

// A plain-ASCII name is stored as it is; any other in UTF-8 with the UTF-8
// flag (bit 11). False for a name that is not valid UTF-8.
bool EntryNameIsUtf8(const std::string& name, bool* utf8);

// Writes every file and folder below folder (names relative to it, '/' as
// separator, in sorted order) into a new ZIP at zipPath. A folder with
// nothing in it gives an empty archive. Other file kinds are skipped with a
// warning; links to files are followed. Gives the empty text, or the
// problem, with *refused set when the input itself is refused.
std::string ZipFolder(const std::string& folder, const std::string& zipPath, const ZipOptions& options,
                      bool* refused);
