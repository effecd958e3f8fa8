// Complete-or-nothing output files.
#include "tools/pack/output_file.h"

#include <cerrno>
#include <cstring>

#include "tools/pack/host_files.h"

std::string MakeSiblingTempFile(const std::string& path, const char* tag) {
    return CreateUniqueHostFile(JoinHostPath(HostParentFolder(path), "." + HostFileName(path) + "." + tag + "-"));
}

std::string BeginOutput(const std::string& path, OutputFile* out) {
    out->finalPath = path;
    out->partPath = MakeSiblingTempFile(path, "part");
    if (out->partPath.empty())
        return "cannot create a file in " + HostParentFolder(path) + ": " + std::strerror(errno);
    out->stream = OpenHostFile(out->partPath, "w+b");  // read back for the checksum
    if (!out->stream) {
        std::string problem = "cannot write " + out->partPath + ": " + std::strerror(errno);
        RemoveHostFile(out->partPath);
        return problem;
    }
    return "";
}

bool WriteOutput(OutputFile* out, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, out->stream) == size;
}

bool TruncateOutput(OutputFile* out, std::uint64_t size) {
    return TruncateHostFile(out->stream, size) && SeekHostFile(out->stream, size);
}

void AbandonOutput(OutputFile* out) {
    if (out->stream) std::fclose(out->stream);
    out->stream = nullptr;
    if (!out->partPath.empty()) RemoveHostFile(out->partPath);
    out->partPath.clear();
}

std::string FinishOutput(OutputFile* out) {
    std::FILE* stream = out->stream;
    out->stream = nullptr;
    bool ok = SyncHostFile(stream);
    ok = MakeHostFileRunnable(stream) && ok;
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || !ReplaceHostFile(out->partPath, out->finalPath)) {
        std::string problem = "cannot write " + out->finalPath + ": " + std::strerror(errno);
        RemoveHostFile(out->partPath);
        out->partPath.clear();
        return problem;
    }
    out->partPath.clear();
    return "";
}
