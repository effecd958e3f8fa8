// The output is written under a temporary name beside it and renamed into
// place only when complete, so a failed build leaves no half-written file.
// The rename replaces whatever bears the name, so the name is checked
// first: it must be a regular file or a new name, never a file the run
// reads and never inside the folder being packed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A file the run reads, which the output must not replace; role names it
// in the refusal ("the input", "the stub", ...). An empty path is ignored.
struct FileRead {
    const char* role;
    std::string path;
};

// Why path cannot be the output, or the empty text. Refused: a folder that
// does not exist or is no folder; a path that is not a regular file or a
// new name (a folder, a device, a pipe, a socket, a link to nothing); one of
// reads, by file identity (through links, hard links and other spellings);
// a path inside payloadFolder (empty: a .zip input), by identity of the
// folders on the way up from the output's real folder. Changes nothing.
std::string OutputTargetProblem(const std::string& path, const std::vector<FileRead>& reads,
                                const std::string& payloadFolder);

struct OutputFile {
    std::string finalPath;
    std::string partPath;
    std::FILE* stream = nullptr;
};

// Creates the temporary file beside path. Gives the empty text, or the problem.
std::string BeginOutput(const std::string& path, OutputFile* out);
// Appends bytes; false on a write failure.
bool WriteOutput(OutputFile* out, const void* data, std::size_t size);
// Cuts the file to size bytes (data written once more in less room may
// leave old bytes behind the new end); leaves the stream at the end.
bool TruncateOutput(OutputFile* out, std::uint64_t size);
// Closes and renames into place, or removes the temporary file on failure
// (also when the name has meanwhile come to stand for anything but a regular
// file).
std::string FinishOutput(OutputFile* out);
void AbandonOutput(OutputFile* out);

// A temporary file path beside path, created empty; the empty text on failure.
std::string MakeSiblingTempFile(const std::string& path, const char* tag);
