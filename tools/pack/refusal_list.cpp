// Fifty lines are a screen's worth: a folder whose every file breaks one
// rule would otherwise bury the other mistakes.
#include "tools/pack/refusal_list.h"

#include <cstdio>

#include "tools/console/console_text.h"

void PrintRefusals(const std::vector<std::string>& refusals) {
    for (std::size_t i = 0; i < refusals.size() && i < REFUSALS_SHOWN; ++i)
        PrintTo(stderr, "zelto-pack: error: %s\n", refusals[i].c_str());
    if (refusals.size() > REFUSALS_SHOWN)
        PrintTo(stderr, "zelto-pack: error: %zu more not shown (%zu in all)\n", refusals.size() - REFUSALS_SHOWN,
                refusals.size());
}
