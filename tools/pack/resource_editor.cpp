// Branding the packed copy of the stub: the resource tree is read whole
// (resource_tree.h), changed by the edits (resource_edits.h) and written
// into a section added behind the last one (pe_sections.h).
#include "tools/pack/resource_editor.h"

#include "tools/pack/pe_sections.h"
#include "tools/pack/resource_edits.h"
#include "tools/pack/resource_tree.h"

using namespace pack;

std::string BrandStub(std::string* bytes, const Branding& branding) {
    if (branding.icon.empty() && branding.versionInfo.empty() && branding.manifestLevel.empty()) return "";
    PeImage image;
    if (!OpenPeImage(bytes, &image)) return "the stub is not a 32-bit Windows executable whose resources can be changed";
    const DataDirectory old = ReadDataDirectory(image, RESOURCE_DIRECTORY);
    std::vector<Resource> resources;
    std::uint32_t treeAt = 0;
    if (old.size != 0 &&
        (!OffsetOfRva(image, old.rva, old.size, &treeAt) || !ReadResourceTree(image, treeAt, &resources)))
        return "the stub's resources cannot be read";
    std::string problem;
    if (!branding.icon.empty()) problem = ReplaceIcon(&resources, branding.icon);
    if (problem.empty() && !branding.versionInfo.empty()) problem = ReplaceVersion(&resources, branding);
    if (problem.empty() && !branding.manifestLevel.empty())
        problem = ReplaceManifestLevel(&resources, branding.manifestLevel);
    if (!problem.empty()) return problem;

    // The old tree stays where it is, no longer named by the directory.
    std::uint32_t rva = 0, pointer = 0;
    problem = NextSectionPlace(image, &rva, &pointer);
    if (!problem.empty()) return problem;
    Bytes tree = WriteResourceTree(resources, rva);
    const std::uint32_t treeSize = static_cast<std::uint32_t>(tree.size());
    AddSection(image, ".rsrc2", rva, pointer, std::move(tree));
    WriteDataDirectory(image, RESOURCE_DIRECTORY, {rva, treeSize});
    return "";
}
