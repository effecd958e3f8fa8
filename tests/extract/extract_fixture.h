// Shared scaffolding of the extraction tests: a temporary folder, archives
// of entries described field by field (built with the ZIP record writer), a
// run of the engine over such an archive, and callbacks that record what the
// engine told the user interface.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "paths/host_path.h"
#include "support/zip_writer.h"

namespace extract_test {

namespace fs = std::filesystem;

// One entry as the test wants it in the archive. The data is stored as given
// (already compressed when method is not 0); crc and uncompressedSize default
// to the values of the data itself.
struct TestEntry {
    std::string name;
    std::string data;
    std::uint16_t method = 0;
    std::int64_t crc = -1;               // -1: the CRC-32 of data
    std::int64_t uncompressedSize = -1;  // -1: data.size()
    std::uint32_t externalAttributes = 0;
    std::uint16_t localFlags = 0;
    std::uint16_t centralFlags = 0;
    std::string localName;               // empty: name; lets the local header differ
    ByteVector localExtra;
};

inline TestEntry Folder(const std::string& name) {
    TestEntry e;
    e.name = name;
    e.externalAttributes = FILE_ATTRIBUTE_BIT_FOLDER;
    return e;
}

inline std::uint32_t CrcOf(const TestEntry& e) {
    return e.crc >= 0 ? static_cast<std::uint32_t>(e.crc) : ReferenceCrc32(e.data);
}

inline std::uint32_t SizeOf(const TestEntry& e) {
    return e.uncompressedSize >= 0 ? static_cast<std::uint32_t>(e.uncompressedSize)
                                   : static_cast<std::uint32_t>(e.data.size());
}

inline void AddEntry(ZipWriter& w, const TestEntry& e, std::vector<CentralHeaderFields>* headers,
                     std::size_t prefix = 0, std::uint16_t disk = 0) {
    LocalHeaderFields local;
    local.name = e.localName.empty() ? e.name : e.localName;
    local.extra = e.localExtra;
    local.flags = e.localFlags;
    local.method = e.method;
    local.crc32 = CrcOf(e);
    local.compressedSize = static_cast<std::uint32_t>(e.data.size());
    local.uncompressedSize = SizeOf(e);
    std::size_t offset = w.AddLocalHeader(local, ByteVector(e.data.begin(), e.data.end()));
    CentralHeaderFields central;
    central.name = e.name;
    central.flags = e.centralFlags;
    central.method = e.method;
    central.crc32 = local.crc32;
    central.compressedSize = local.compressedSize;
    central.uncompressedSize = local.uncompressedSize;
    central.externalAttributes = e.externalAttributes;
    central.diskNumberStart = disk;
    central.localHeaderOffset = static_cast<std::uint32_t>(offset - prefix);
    headers->push_back(central);
}

inline void AddDirectory(ZipWriter& w, const std::vector<CentralHeaderFields>& headers,
                         std::size_t prefix = 0, std::uint16_t thisDisk = 0) {
    std::size_t start = w.Size();
    for (const CentralHeaderFields& h : headers) w.AddCentralHeader(h);
    EndRecordFields end;
    end.thisDisk = end.directoryDisk = thisDisk;
    end.entriesOnDisk = end.totalEntries = static_cast<std::uint16_t>(headers.size());
    end.directorySize = static_cast<std::uint32_t>(w.Size() - start);
    end.directoryOffset = static_cast<std::uint32_t>(start - prefix);
    w.AddEndRecord(end);
}

inline ByteVector BuildZip(const std::vector<TestEntry>& entries) {
    ZipWriter w;
    std::vector<CentralHeaderFields> headers;
    for (const TestEntry& e : entries) AddEntry(w, e, &headers);
    AddDirectory(w, headers);
    return w.bytes;
}

inline std::string EnginePath(const fs::path& host) {
    char out[PATH_CAPACITY];
    ToEnginePath(host.u8string().c_str(), out, sizeof out);
    return out;
}

inline std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteHostFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// What the engine told the user interface, and how the test answers.
struct CallbackLog {
    std::vector<std::string> started;      // target paths given to FileStarting
    std::vector<std::uint32_t> percents;   // FileProgress
    std::vector<std::uint32_t> chunks;
    std::vector<std::string> asked;        // entry names put to ConfirmOverwrite
    int startingAnswer = 1;
    int progressAnswer = 1;
    ReplaceAnswer overwriteAnswer = ReplaceAnswer::REPLACE;
};

// The callbacks reach the log through this pointer: a callback's user value
// is 32 bits, too narrow for a pointer on a 64-bit host.
inline CallbackLog*& CurrentLog() {
    static CallbackLog* log = nullptr;
    return log;
}

inline int RecordStarting(std::uint32_t, const char*, const char* target) {
    CurrentLog()->started.push_back(target);
    return CurrentLog()->startingAnswer;
}

inline int RecordProgress(std::uint32_t, std::uint32_t percent, std::uint32_t chunk) {
    CurrentLog()->percents.push_back(percent);
    CurrentLog()->chunks.push_back(chunk);
    return CurrentLog()->progressAnswer;
}

inline ReplaceAnswer RecordOverwrite(std::uint32_t, const FileInfo*, const FileInfo* entry) {
    CurrentLog()->asked.push_back(entry->name);
    return CurrentLog()->overwriteAnswer;
}

// A test case with its own folder below the temporary folder: the archive
// goes into it, and the files are extracted into its "out" folder.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unique per process and test, so parallel runs of the suite never meet.
        static const unsigned run = std::random_device()();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        root_ = fs::temp_directory_path() / ("zelto-extract-" + std::to_string(run) + "-" + name);
        fs::remove_all(root_);
        fs::create_directories(root_);
        out_ = root_ / "out";
        CurrentLog() = &log_;
    }
    void TearDown() override {
        CurrentLog() = nullptr;
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path WriteArchive(const ByteVector& bytes, const std::string& name = "test.zip") {
        fs::path path = root_ / name;
        EXPECT_TRUE(WriteFileBytes(path.u8string(), bytes));
        return path;
    }

    // The callbacks every run installs; a test may drop or change entries.
    UiCallbacks RecordingCallbacks() {
        UiCallbacks table = {};
        table.fileStarting.function = RecordStarting;
        table.fileProgress.function = RecordProgress;
        table.confirmOverwrite.function = RecordOverwrite;
        return table;
    }

    // Opens the archive, extracts (or tests) everything into out_, closes.
    ResultCode Run(const fs::path& archivePath, const UiCallbacks& table, bool testOnly = false) {
        ArchiveContext& archive = TheArchive();
        archive.SetUiCallbacks(&table);
        ResultCode code = archive.Open(EnginePath(archivePath).c_str());
        if (code == RC_OK) {
            ExtractOptions options = {};
            options.size = EXTRACT_OPTIONS_SIZE;
            options.keepFolders = 1;
            CopyText(options.destination, sizeof options.destination, EnginePath(out_).c_str());
            archive.SetOptions(OPTIONS_KIND_EXTRACT, &options);
            if (testOnly) {
                archive.Test();
            } else {
                PatternList* everything = NewList(&archive, LIST_KIND_PATTERN);
                AddPattern(&archive, everything, "*.*");
                archive.Extract(everything, nullptr, nullptr);
                FreeList(&archive, everything);
            }
            code = archive.GetResult();
        }
        archive.Close();
        return code;
    }

    ResultCode Run(const fs::path& archivePath) { return Run(archivePath, RecordingCallbacks()); }

    // Relative paths of every regular file below out_, with '/' separators.
    std::vector<std::string> ExtractedFiles() const {
        std::vector<std::string> files;
        if (!fs::exists(out_)) return files;
        for (const auto& item : fs::recursive_directory_iterator(out_)) {
            if (item.is_regular_file()) files.push_back(fs::relative(item.path(), out_).generic_u8string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path root_;
    fs::path out_;
    CallbackLog log_;
};

}  // namespace extract_test
