// The output is written under a temporary name beside it and renamed into
// place only when complete, so a failed build leaves no half-written file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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
// Closes and renames into place, or removes the temporary file on failure.
std::string FinishOutput(OutputFile* out);
void AbandonOutput(OutputFile* out);

// A temporary file path beside path, created empty; the empty text on failure.
std::string MakeSiblingTempFile(const std::string& path, const char* tag);
