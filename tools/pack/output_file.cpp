// Complete-or-nothing output files.
#include "tools/pack/output_file.h"

#include <cerrno>
#include <cstring>

#include "tools/pack/host_files.h"

namespace {

// Why what path names now cannot be replaced by the output, or the empty text.
std::string KindProblem(const std::string& path) {
    const HostFacts facts = FactsOf(path);
    switch (facts.kind) {
        case HostKind::MISSING: return facts.link ? "the output " + path + " is a link to nothing" : "";
        case HostKind::FILE: return "";
        case HostKind::FOLDER: return "the output " + path + " is a folder";
        case HostKind::OTHER: break;
    }
    return "the output " + path + " is not a regular file: it is " + SpecialKindName(facts.special);
}

// Whether folder is inside, or is, the folder inside: each folder from
// folder's real path up to its root is compared with inside by identity, so
// links, bind mounts and other spellings of either lead to the same answer.
bool LiesInside(const std::string& folder, const std::string& inside) {
    std::string at = HostRealPath(folder);
    if (at.empty()) at = folder;
    for (;;) {
        if (SameHostFile(at, inside)) return true;
        std::string up = HostParentFolder(at);
        if (up == at) return false;
        at = up;
    }
}

}  // namespace

std::string OutputTargetProblem(const std::string& path, const std::vector<FileRead>& reads,
                                const std::string& payloadFolder) {
    const std::string folder = HostParentFolder(path);
    const HostKind folderKind = FactsOf(folder).kind;
    if (folderKind == HostKind::MISSING) return "the folder " + folder + " does not exist";
    if (folderKind != HostKind::FOLDER) return "the folder " + folder + " of the output is not a folder";
    if (std::string problem = KindProblem(path); !problem.empty()) return problem;
    if (FactsOf(path).kind == HostKind::FILE)
        for (const FileRead& read : reads)
            if (!read.path.empty() && SameHostFile(path, read.path))
                return "the output " + path + " is " + read.role + (read.path == path ? "" : " " + read.path);
    if (!payloadFolder.empty() && LiesInside(folder, payloadFolder))
        return "the output " + path + " lies inside the folder being packed, " + payloadFolder;
    return "";
}

std::string MakeSiblingTempFile(const std::string& path, const char* tag) {
    return CreateUniqueHostFile(JoinHostPath(HostParentFolder(path), "." + HostFileName(path) + "." + tag + "-"));
}

std::string BeginOutput(const std::string& path, OutputFile* out) {
    out->finalPath = path;
    out->partPath = MakeSiblingTempFile(path, "part");
    if (out->partPath.empty())
        return "cannot write " + path + ": no file can be created in " + HostParentFolder(path) + ": " +
               std::strerror(errno);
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
    // Checked at the start; a name that has since become a device or a
    // folder is left as it is.
    std::string problem = ok ? KindProblem(out->finalPath) : "";
    if (problem.empty() && !(ok && ReplaceHostFile(out->partPath, out->finalPath)))
        problem = "cannot write " + out->finalPath + ": " + std::strerror(errno);
    if (!problem.empty()) RemoveHostFile(out->partPath);
    out->partPath.clear();
    return problem;
}
