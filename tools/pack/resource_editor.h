// The packed copy of the stub, rebranded: its main icon, version
// information and manifest level replaced in its resources. The stub on
// disk is never changed.
#pragma once
#include <string>

#include "tools/pack/pack_options.h"

// Rewrites the resources of the stub image in place. The new resource tree
// goes into a section added at the end of the image (the old one stays, no
// longer named by the resource directory), so nothing else of the image
// moves. Gives the empty text, or the problem.
std::string BrandStub(std::string* image, const Branding& branding);
