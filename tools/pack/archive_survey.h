// What the stub will see of an archive: its entries as the stub's own
// engine reads them (names converted and cleaned, methods, encryption).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/folder_walk.h"

struct SurveyEntry {
    std::string name;  // the engine's form: backslashes, a folder's name ends in '\'
    std::uint32_t method = 0;
    std::uint32_t encryption = 0;  // 0 none, 1 traditional, 2..4 AES, ENCRYPTION_UNSUPPORTED
    std::uint64_t size = 0;
    std::uint64_t packed = 0;
    std::uint32_t storedNameLength = 0;  // the name's bytes in the archive, of which the stub reads a limited part
};

struct ArchiveSurvey {
    std::vector<SurveyEntry> entries;
    std::uint64_t size = 0;    // all entries' sizes
    std::uint64_t packed = 0;  // all entries' packed sizes
};

// Reads the archive at path (a ZIP, or the last file of a split set). Gives
// the empty text, or the problem naming the file.
std::string SurveyArchive(const std::string& path, ArchiveSurvey* survey);

// The entries the builder's ZIP writer will make of a folder's items, named
// as the stub's engine will read them from that archive (sizes and methods
// are left out: the writer only uses ones the stub reads). A name the
// archive cannot hold (not valid UTF-8) is left out, one sentence for each
// in *problems.
void SurveyFolderItems(const std::vector<ZipItem>& items, ArchiveSurvey* survey, std::vector<std::string>* problems);
