// The three edits of the stub's resources that branding makes: the main
// icon, the version information and the manifest's execution level. Each
// works on the resources as resource_tree.h reads them and gives the empty
// text, or the problem as one sentence.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/pack_options.h"
#include "tools/pack/resource_tree.h"

namespace pack {

// The main icon, the first icon group as the shell takes it: its images are
// replaced by every image of the .ico file at path; images that other
// groups use stay.
std::string ReplaceIcon(std::vector<Resource>* resources, const std::string& path);

// "1.2.3.4" (missing parts 0, words after the numbers ignored) as the two
// 32-bit halves of a version; false when it does not begin with numbers of
// at most 65535.
bool NumericVersion(const std::string& text, std::uint32_t* high, std::uint32_t* low);

// The version information: the texts of --version-info, the numeric file
// and product versions from FileVersion and ProductVersion.
std::string ReplaceVersion(std::vector<Resource>* resources, const Branding& branding);

// The level in the stub's own manifest, which keeps everything else of it
// (the common controls 6 dependency among it).
std::string ReplaceManifestLevel(std::vector<Resource>* resources, const std::string& level);

}  // namespace pack
