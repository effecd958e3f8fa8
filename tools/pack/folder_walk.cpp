// A depth-first walk over the host's folder listing; the order of the
// result is the names' own, so the same folder gives the same archive on
// every host. Whatever the walk cannot read is refused rather than left
// out: an archive missing a folder's files would still extract "cleanly".
#include "tools/pack/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The refusal of one entry of a folder, or the empty text. name is the
// entry's name below the root, path where it lies.
std::string EntryProblem(const std::string& name, const std::string& path, const HostFacts& facts) {
    if (facts.link && facts.kind == HostKind::FOLDER)
        return "the folder " + name + " is a link; copy its target into the input instead";
    if (facts.link && facts.loop) return "the link " + path + " is a loop: following it never reaches a file";
    if (facts.link && facts.kind == HostKind::MISSING) return "the file " + name + " is a link to nothing";
    // Listed but not to be looked at: a folder that may be read but not
    // searched, or an entry removed since the listing.
    if (!facts.link && facts.kind == HostKind::MISSING)
        return "cannot look at " + path + " (its folder may be listed but not searched, or it was just removed)";
    if (facts.kind == HostKind::OTHER)
        return "the file " + path + " is " + SpecialKindName(facts.special) + ", which cannot be packed";
    if (facts.kind == HostKind::FILE && !CanReadHostFile(path))
        return "cannot read the file " + path + ": " + std::strerror(errno);
    return "";
}

// prefix is the folder's name relative to the root, empty or ending in '/'.
void WalkBelow(const std::string& folder, const std::string& prefix, const std::vector<Skipped>& skipped,
               std::vector<ZipItem>* items, std::vector<std::string>* problems) {
    std::vector<HostFolderEntry> entries;
    if (!ListHostFolder(folder, &entries)) {
        problems->push_back("cannot read the folder " + folder + ": " + std::strerror(errno));
        return;
    }
    // In the names' order, so that the refusals come in the same order on every host.
    std::sort(entries.begin(), entries.end(),
              [](const HostFolderEntry& a, const HostFolderEntry& b) { return a.name < b.name; });
    for (const HostFolderEntry& entry : entries) {
        const std::string name = prefix + entry.name;
        const std::string path = JoinHostPath(folder, entry.name);
        const HostFacts& facts = entry.facts;
        if (facts.kind == HostKind::FILE && IsSkipped(path, facts, skipped)) continue;
        std::string problem = EntryProblem(name, path, facts);
        if (!problem.empty()) {
            problems->push_back(problem);
        } else if (facts.kind == HostKind::FOLDER) {
            items->push_back({name + "/", path, true, 0, facts.modified});
            WalkBelow(path, name + "/", skipped, items, problems);
        } else {
            items->push_back({name, path, false, facts.size, facts.modified});
        }
    }
}

}  // namespace

bool WalkFolder(const std::string& root, const std::vector<std::string>& skipPaths, std::vector<ZipItem>* items,
                std::vector<std::string>* problems) {
    std::vector<Skipped> skipped;
    for (const std::string& path : skipPaths) skipped.push_back({path, FactsOf(path)});
    const std::size_t before = problems->size();
    WalkBelow(root, "", skipped, items, problems);
    std::sort(items->begin(), items->end(), [](const ZipItem& a, const ZipItem& b) { return a.name < b.name; });
    return problems->size() == before;
}
