// Path and file helpers of the builder, written once on top of the host's calls.
#include "tools/pack/host_files.h"

#include <cstring>

namespace {

// Where the separator after a drive letter stands ("C:\").
constexpr std::size_t DRIVE_ROOT_SEPARATOR = 2;

std::size_t LastSeparator(const std::string& path) { return path.find_last_of(HOST_PATH_SEPARATORS); }

}  // namespace

const char* SpecialKindName(HostSpecial special) {
    switch (special) {
        case HostSpecial::FIFO: return "a FIFO (named pipe)";
        case HostSpecial::SOCKET: return "a socket";
        case HostSpecial::DEVICE: return "a device";
        case HostSpecial::UNKNOWN: break;
    }
    return "neither a file nor a folder";
}

std::string JoinHostPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (std::strchr(HOST_PATH_SEPARATORS, folder.back()) != nullptr) return folder + name;
    return folder + "/" + name;
}

std::string HostParentFolder(const std::string& path) {
    std::size_t at = LastSeparator(path);
    if (at == std::string::npos) return ".";
    // The root keeps its separator: "/" and "C:\" (a bare "C:" would be the
    // drive's current folder).
    bool driveRoot = at == DRIVE_ROOT_SEPARATOR && path[DRIVE_ROOT_SEPARATOR - 1] == ':';
    return at == 0 || driveRoot ? path.substr(0, at + 1) : path.substr(0, at);
}

std::string HostFileName(const std::string& path) {
    std::size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool ReadHostFile(const std::string& path, std::string* out) {
    std::FILE* in = OpenHostFile(path, "rb");
    if (!in) return false;
    out->clear();
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) out->append(chunk, got);
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}
