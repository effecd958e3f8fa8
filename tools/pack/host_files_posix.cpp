// The builder's file calls on posix.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tools/pack/host_files.h"

// Answers questions about paths and works on open streams through plain POSIX calls, passing UTF-8
// paths to the system as they are. Both a single query and a folder listing go through FactsOf, so
// an entry is classified the same way whichever route finds it. The stream helpers flush stdio's
// buffer before they cut or sync the descriptor beneath it. Failures come back as false, an empty
// text or a MISSING kind, with the reason left in errno.
const char HOST_PATH_SEPARATORS[] = "/";

namespace {

// Mode of the finished executable before the umask (mkstemp itself creates
// owner-only files).
constexpr mode_t RUNNABLE_MODE = 0777;

HostFacts FactsOfStatus(const struct stat& status) {
    HostFacts facts;
    facts.kind = S_ISREG(status.st_mode) ? HostKind::FILE : S_ISDIR(status.st_mode) ? HostKind::FOLDER : HostKind::OTHER;
    facts.special = S_ISFIFO(status.st_mode)                               ? HostSpecial::FIFO
                    : S_ISSOCK(status.st_mode)                             ? HostSpecial::SOCKET
                    : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? HostSpecial::DEVICE
                                                                           : HostSpecial::UNKNOWN;
    facts.size = static_cast<std::uint64_t>(status.st_size);
    facts.modified = status.st_mtime;
    return facts;
}

}  // namespace

HostFacts FactsOf(const std::string& path) {
    struct stat status;
    HostFacts facts;
    if (lstat(path.c_str(), &status) != 0) return facts;
    bool link = S_ISLNK(status.st_mode);
    // lstat has described the link itself; this second call overwrites status with the target's
    // data, so the link flag has to be taken before it.
    if (link && stat(path.c_str(), &status) != 0) {
        facts.link = true;
        facts.loop = errno == ELOOP;
        return facts;
    }
    facts = FactsOfStatus(status);
    facts.link = link;
    return facts;
}

bool ListHostFolder(const std::string& folder, std::vector<HostFolderEntry>* entries) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each read because FactsOf may set it, for example on a dangling link.
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries->push_back({name, FactsOf(JoinHostPath(folder, name))});
        errno = 0;
    }
    // closedir may change errno, so the value from readdir is kept across it. After a failed read,
    // the entries gathered so far stay in the list.
    int error = errno;
    closedir(dir);
    errno = error;
    return error == 0;
}

bool CanReadHostFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::FILE* OpenHostFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool TruncateHostFile(std::FILE* stream, std::uint64_t size) {
    return std::fflush(stream) == 0 && ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

bool SeekHostFile(std::FILE* stream, std::uint64_t offset) {
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t TellHostFile(std::FILE* stream) { return ftello(stream); }

bool SyncHostFile(std::FILE* stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

bool MakeHostFileRunnable(std::FILE* stream) {
    // The umask can only be read by setting it, so it is put back at once. A mask of 022 turns
    // 0777 into 0755.
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(fileno(stream), RUNNABLE_MODE & ~mask) == 0;
}

std::string CreateUniqueHostFile(const std::string& prefix) {
    std::string pattern = prefix + "XXXXXX";
    // mkstemp overwrites the six X in place and creates the file, which stays behind empty to hold
    // the name until the caller removes or replaces it.
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) return "";
    close(fd);
    return pattern;
}

bool RemoveHostFile(const std::string& path) { return unlink(path.c_str()) == 0; }

// rename works only within one file system, so both paths must lie on the same one.
bool ReplaceHostFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool SameHostFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    // An inode number is unique only within its device, so both must match; a path that cannot be
    // queried equals nothing.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string HostRealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string out = real;
    std::free(real);
    return out;
}

std::string HostToolFolder() {
    char self[4096];
    // readlink adds no terminating NUL, so the text is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return ".";
    return HostParentFolder(std::string(self, static_cast<std::size_t>(length)));
}

std::string HostTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return tmp && tmp[0] ? tmp : "/tmp";
}

bool HostLocalTime(std::int64_t seconds, std::tm* local) {
    std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, local) != nullptr;
}
