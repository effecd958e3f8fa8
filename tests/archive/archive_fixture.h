// Scaffolding of the archive reader's tests: a temporary folder, archives
// written from ZipWriter bytes, and one call that opens an archive and reads
// its directory with the "*.*" pattern, keeping copies of the entries.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "archive/entry_list.h"
#include "paths/host_path.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace archive_test {

namespace fs = std::filesystem;

// A folder removed when the test ends: the shared one, made new under a
// name no parallel run shares and emptied of read-only leftovers, seen by
// its host path.
class TempFolder {
public:
    TempFolder() : path_(fs::u8path(HostOf(folder_.Path()))) {}
    fs::path Host(const std::string& name) const { return path_ / fs::u8path(name); }
    // The engine's form of a file in the folder.
    std::string Engine(const std::string& name = std::string()) const {
        char out[PATH_CAPACITY];
        std::string host = name.empty() ? path_.u8string() : (path_ / fs::u8path(name)).u8string();
        ToEnginePath(host.c_str(), out, sizeof out);
        return out;
    }
    std::string Write(const std::string& name, const ByteVector& bytes) const {
        EXPECT_TRUE(WriteFileBytes(Host(name).u8string(), bytes));
        return Engine(name);
    }

private:
    ::TempFolder folder_;
    fs::path path_;
};

struct ListedEntry {
    std::string name;
    std::uint64_t compressedSize;
    std::uint64_t uncompressedSize;
    std::uint32_t dosDateTime;
    std::uint32_t attributes;
    std::uint32_t crc32;
    std::uint32_t method;
    std::uint32_t encryption;
    std::uint64_t localHeaderOffset;
    std::uint32_t diskNumber;
};

struct Listing {
    ResultCode openResult = RC_OK;
    int readOk = 0;
    ResultCode result = RC_OK;
    std::vector<ListedEntry> entries;
};

inline std::vector<ListedEntry> CopyEntries(const EntryList* list) {
    std::vector<ListedEntry> out;
    for (const RecordNode* n = list->first; n != nullptr; n = n->next) {
        const EntryRecord* e = static_cast<const EntryRecord*>(n->record);
        out.push_back({e->name, e->compressedSize, e->uncompressedSize, e->dosDateTime,
                       e->attributes, e->crc32, e->method, e->encryption, e->localHeaderOffset,
                       e->diskNumber});
    }
    return out;
}

// Opens path in archive and reads the whole directory; closes the archive.
inline Listing ListArchive(ArchiveContext& archive, const std::string& path) {
    Listing listing;
    listing.openResult = archive.Open(path.c_str());
    if (listing.openResult == RC_OK) {
        PatternList* include = NewList(&archive, LIST_KIND_PATTERN);
        AddPattern(&archive, include, "*.*");
        EntryList* entries = NewList(&archive, LIST_KIND_ENTRY);
        listing.readOk = archive.ReadDirectory(include, nullptr, nullptr, entries, nullptr);
        listing.entries = CopyEntries(entries);
        FreeList(&archive, entries);
        FreeList(&archive, include);
    }
    listing.result = archive.GetResult();
    archive.Close();
    return listing;
}

inline Listing ListBytes(const TempFolder& folder, const ByteVector& bytes,
                         const std::string& name = "test.zip") {
    ArchiveContext archive;
    return ListArchive(archive, folder.Write(name, bytes));
}

// The engine's name for an archive name on this platform ('/' -> '\').
inline std::string Backslashed(std::string name) {
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

}  // namespace archive_test
