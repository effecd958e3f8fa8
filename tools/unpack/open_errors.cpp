/*
 * Turns failures to open or create files into messages that name the file and the cause. The list
 * and settings commands probe the archive with ArchiveOpens before the engine opens it.
 * TargetObstacle hands its text back instead of printing it, and like ReportMissingVolume it
 * starts from engine paths, which are converted to host paths before they are shown.
 */
#include "tools/unpack/open_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/volumes.h"
#include "paths/host_path.h"
#include "paths/path_utils.h"
#include "tools/pack/host_files.h"
#include "tools/unpack/terminal.h"

namespace {

void PrintUnopenable(const char* what, const std::string& path, const char* reason) {
    char shown[ESCAPED_CAPACITY];
    EscapeForTerminal(path.c_str(), shown, sizeof shown, false);
    PrintTo(stderr, "zelto-unpack: cannot open %s%s%s: %s\n", what, what[0] ? " " : "", shown, reason);
}

}  // namespace

bool ArchiveOpens(const char* hostPath) {
    // A folder opens as a stream on posix; the engine refuses it later.
    if (FactsOf(hostPath).kind == HostKind::FOLDER) {
        PrintUnopenable("", hostPath, "it is a folder");
        return false;
    }
    std::FILE* file = OpenHostFile(hostPath, "rb");
    if (file == nullptr) {
        ReportUnopenable("", hostPath);
        return false;
    }
    std::fclose(file);
    return true;
}

// errno is read while the arguments are built, before the escaping and printing could change it.
// Callers must likewise make no other library call between the failure and this one.
void ReportUnopenable(const char* what, const std::string& path) { PrintUnopenable(what, path, std::strerror(errno)); }

std::string TargetObstacle(const char* targetPath) {
    char host[PATH_CAPACITY];
    ToHostPath(targetPath, host, sizeof host);
    const std::string target = host;
    // The nearest part of the path that exists says what is in the way.
    std::string at = target;
    HostKind kind = FactsOf(at).kind;
    // Climbs until something exists. For out/a/b.txt where out/a is a file, it stops at out/a,
    // which the message then names as the obstacle.
    while (kind == HostKind::MISSING) {
        std::string up = HostParentFolder(at);
        // A path that is its own parent has nothing above it, so the climb would never end without
        // this test.
        if (up == at) return "";
        at = up;
        kind = FactsOf(at).kind;
    }
    char shown[ESCAPED_CAPACITY];
    EscapeForTerminal(target.c_str(), shown, sizeof shown, false);
    if (at == target) return kind == HostKind::FOLDER ? std::string("cannot create ") + shown + ": it is a folder" : "";
    // Only missing folders lie below an existing one, so nothing visible is in the way.
    if (kind == HostKind::FOLDER) return "";
    char obstacle[ESCAPED_CAPACITY];
    EscapeForTerminal(at.c_str(), obstacle, sizeof obstacle, false);
    return std::string("cannot create ") + shown + ": " + obstacle + " is a file, not a folder";
}

void ReportMissingVolume(ArchiveContext* archive) {
    const std::uint32_t last = archive->lastVolume;
    // Volumes count from 0 and last is included; the message adds one, so index 1 is shown as
    // volume 2. Only the first gap is reported.
    for (std::uint32_t n = 0; n <= last; ++n) {
        char found[PATH_CAPACITY];
        if (LocateVolume(archive, n, last, found, sizeof found)) continue;
        // The name the set's own naming gives the volume ('name.z02').
        char expected[PATH_CAPACITY];
        char extension[PATH_CAPACITY];
        CopyText(expected, sizeof expected, archive->archivePath);
        VolumeExtension(archive->archivePath, n, last, extension, sizeof extension);
        ReplaceExtension(expected, extension);
        char host[PATH_CAPACITY];
        ToHostPath(expected, host, sizeof host);
        char what[32];
        std::snprintf(what, sizeof what, "volume %u of the archive,", static_cast<unsigned>(n + 1));
        PrintUnopenable(what, host, "not found");
        return;
    }
}
