// Runs one raw deflate or deflate64 stream the way an entry's extraction
// does: the stream is the whole "archive" file, read through the run's entry
// reader, and the output goes through entry extraction's sink (CRC, write,
// progress) to a real file (or, in a test run, nowhere). Shared by the
// inflate unit tests and the benchmarks; it uses the standard library
// freely, the engine does not.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "extract/entry_extraction.h"
#include "extract/entry_reader.h"
#include "extract/inflate.h"
#include "paths/host_path.h"

namespace inflate_harness {

namespace fs = std::filesystem;

struct RunOptions {
    bool testOnly = false;           // decode and check only, as a Test run does
    bool failWrites = false;         // the output file cannot be written
    int cancelAtProgressCall = -1;   // answer "cancel" to this FileProgress call (0 = first)
    bool fastPaths = true;
    std::int64_t compressedSize = -1;    // -1: the stream's size
    // The declared size: it bounds the output and is the percentages'
    // denominator; by default as large as can be, so nothing is cut.
    std::uint64_t uncompressedSize = ~static_cast<std::uint64_t>(0);
};

struct RunOutcome {
    ResultCode result = RC_OK;
    std::string output;                 // what reached the output file
    std::uint32_t crc = 0;              // the entry's CRC-32 over every flushed byte
    std::uint64_t bytesProduced = 0;
    std::vector<std::uint32_t> progressChunks;  // chunk size of each FileProgress call
    std::uint64_t compressedLeft = 0;    // entry data the decoder did not take
    std::uint64_t compressedUnread = 0;  // entry data not read from the archive
};

// FileProgress reaches the run through this pointer: a callback's user value
// is 32 bits, too narrow for a pointer on a 64-bit host.
struct ProgressLog {
    std::vector<std::uint32_t> chunks;
    int cancelAt = -1;
};
inline ProgressLog*& CurrentProgressLog() {
    static ProgressLog* log = nullptr;
    return log;
}
inline int RecordProgress(std::uint32_t, std::uint32_t, std::uint32_t chunk) {
    ProgressLog* log = CurrentProgressLog();
    const bool cancel = static_cast<int>(log->chunks.size()) == log->cancelAt;
    log->chunks.push_back(chunk);
    return cancel ? 0 : 1;
}

inline std::string EnginePath(const fs::path& host) {
    char out[PATH_CAPACITY];
    ToEnginePath(host.u8string().c_str(), out, sizeof out);
    return out;
}

// A folder of its own below the temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::mt19937_64 names{std::random_device()()};
        path_ = fs::temp_directory_path() / ("zelto-inflate-" + std::to_string(names()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void WriteBytes(const fs::path& path, const std::uint8_t* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One entry's decoding of stream with the given method (8 or 9).
inline RunOutcome RunInflate(const std::uint8_t* stream, std::size_t size, std::uint32_t method,
                             const RunOptions& options = {}) {
    RunOutcome outcome;
    ScratchFolder folder;
    const fs::path input = folder.path() / "stream.bin";
    const fs::path output = folder.path() / "output.bin";
    WriteBytes(input, stream, size);

    ArchiveContext archive;
    ProgressLog log;
    log.cancelAt = options.cancelAtProgressCall;
    CurrentProgressLog() = &log;
    archive.callbacks.fileProgress.function = RecordProgress;
    archive.testOnly = options.testOnly ? 1 : 0;
    archive.archiveFile = FileOpen(EnginePath(input).c_str(), "r");
    if (!options.testOnly && !options.failWrites) {
        archive.outputFile = FileOpen(EnginePath(output).c_str(), "w");
    }

    std::vector<std::uint8_t> buffer(INFLATE_BUFFER_SIZE, 0);
    EntryReader reader = {};
    if (AttachReader(&reader, &archive, &archive.entryState, &archive.callbacks, &archive)) {
        archive.entryReader = &reader;
        archive.inflateState.Attach(buffer.data());
        archive.inflateState.fastPaths = options.fastPaths;
        EntryState& entry = archive.entryState;
        entry.runningCrc = 0xFFFFFFFFu;
        entry.bytesProduced = 0;
        entry.lastChunk = 0;
        entry.uncompressedSize = options.uncompressedSize;
        entry.compressedLeft = entry.compressedUnread =
            options.compressedSize >= 0 ? static_cast<std::uint64_t>(options.compressedSize) : size;
        ResetInput(&reader);
        InflateEntryData(&archive, method);
        outcome.crc = ~entry.runningCrc;
        outcome.bytesProduced = entry.bytesProduced;
        outcome.compressedLeft = entry.compressedLeft;
        outcome.compressedUnread = entry.compressedUnread;
        DetachReader(&reader);
    }
    outcome.result = archive.result;
    FileClose(archive.archiveFile);
    FileClose(archive.outputFile);
    archive.archiveFile = archive.outputFile = INVALID_FILE_HANDLE;
    archive.inflateState.Attach(nullptr);
    archive.entryReader = nullptr;
    CurrentProgressLog() = nullptr;
    outcome.progressChunks = log.chunks;
    if (!options.testOnly && !options.failWrites) outcome.output = ReadBytes(output);
    return outcome;
}

inline RunOutcome RunInflate(const std::vector<std::uint8_t>& stream, std::uint32_t method,
                             const RunOptions& options = {}) {
    return RunInflate(stream.data(), stream.size(), method, options);
}

}  // namespace inflate_harness
