// A depth-first walk over the host's folder listing; the order of the
// result is the names' own, so the same folder gives the same archive on
// every host.
#include "tools/pack/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/console/console_text.h"
#include "tools/pack/host_files.h"

namespace {

struct Skipped {
    std::string path;
    HostFacts facts;
};

// Asking whether two paths are one file opens both on Windows, so only a
// file of the same size and time as a skipped one is asked about.
bool IsSkipped(const std::string& path, const HostFacts& facts, const std::vector<Skipped>& skipped) {
    for (const Skipped& skip : skipped)
        if (skip.facts.kind == HostKind::FILE && skip.facts.size == facts.size &&
            skip.facts.modified == facts.modified && SameHostFile(path, skip.path))
            return true;
    return false;
}

// prefix is the folder's name relative to the root, empty or ending in '/'.
std::string WalkBelow(const std::string& folder, const std::string& prefix, const std::vector<Skipped>& skipped,
                      std::vector<ZipItem>* items, bool* refused) {
    std::vector<HostFolderEntry> entries;
    if (!ListHostFolder(folder, &entries)) return "cannot read folder " + folder + ": " + std::strerror(errno);
    for (const HostFolderEntry& entry : entries) {
        const std::string name = prefix + entry.name;
        const std::string path = JoinHostPath(folder, entry.name);
        const HostFacts& facts = entry.facts;
        if (facts.link && facts.kind == HostKind::FOLDER) {
            *refused = true;
            return "the folder " + name + " is a link; copy its target into the input instead";
        }
        if (facts.link && facts.kind == HostKind::MISSING) {
            *refused = true;
            return "the file " + name + " is a link to nothing";
        }
        if (facts.kind == HostKind::FOLDER) {
            items->push_back({name + "/", path, true, 0, facts.modified});
            std::string problem = WalkBelow(path, name + "/", skipped, items, refused);
            if (!problem.empty()) return problem;
        } else if (facts.kind == HostKind::FILE) {
            if (!IsSkipped(path, facts, skipped)) items->push_back({name, path, false, facts.size, facts.modified});
        } else {
            PrintTo(stderr, "zelto-pack: warning: skipping %s (not a file or folder)\n", name.c_str());
        }
    }
    return "";
}

}  // namespace

std::string WalkFolder(const std::string& root, const std::vector<std::string>& skipPaths,
                       std::vector<ZipItem>* items, bool* refused) {
    *refused = false;
    std::vector<Skipped> skipped;
    for (const std::string& path : skipPaths) skipped.push_back({path, FactsOf(path)});
    std::string problem = WalkBelow(root, "", skipped, items, refused);
    if (!problem.empty()) return problem;
    std::sort(items->begin(), items->end(), [](const ZipItem& a, const ZipItem& b) { return a.name < b.name; });
    return "";
}
