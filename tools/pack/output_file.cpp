// Complete-or-nothing output files.
#include "tools/pack/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mode of the finished executable: everyone may read and run it, as the
// umask allows (mkstemp itself creates owner-only files).
constexpr mode_t OUTPUT_MODE = 0777;

std::string Folder(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

}  // namespace

std::string MakeSiblingTempFile(const std::string& path, const char* tag) {
    std::string pattern = Folder(path) + "/." + std::filesystem::path(path).filename().string() + "." + tag + "-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) return "";
    close(fd);
    return pattern;
}

std::string BeginOutput(const std::string& path, OutputFile* out) {
    out->finalPath = path;
    out->partPath = MakeSiblingTempFile(path, "part");
    if (out->partPath.empty()) return "cannot create a file in " + Folder(path) + ": " + std::strerror(errno);
    out->stream = std::fopen(out->partPath.c_str(), "w+b");  // read back for the checksum
    if (!out->stream) {
        unlink(out->partPath.c_str());
        return "cannot write " + out->partPath + ": " + std::strerror(errno);
    }
    return "";
}

bool WriteOutput(OutputFile* out, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, out->stream) == size;
}

void AbandonOutput(OutputFile* out) {
    if (out->stream) std::fclose(out->stream);
    out->stream = nullptr;
    if (!out->partPath.empty()) unlink(out->partPath.c_str());
    out->partPath.clear();
}

std::string FinishOutput(OutputFile* out) {
    std::FILE* stream = out->stream;
    out->stream = nullptr;
    bool ok = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
    mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fileno(stream), OUTPUT_MODE & ~mask) == 0 && ok;
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || std::rename(out->partPath.c_str(), out->finalPath.c_str()) != 0) {
        std::string problem = "cannot write " + out->finalPath + ": " + std::strerror(errno);
        unlink(out->partPath.c_str());
        out->partPath.clear();
        return problem;
    }
    out->partPath.clear();
    return "";
}
