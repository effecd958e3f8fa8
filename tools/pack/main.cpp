// zelto-pack: builds a distributed executable from the stub, the language
// texts, the settings given on the command line and a ZIP file or a folder.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pack/pack_options.h"
#include "tools/pack/pack_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    PackRequest request;
    std::string problem = ParsePackArguments(arguments, &request);
    if (request.help) {
        std::fputs(PackUsage(), stdout);
        return PACK_EXIT_OK;
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "zelto-pack: error: %s\n%s", problem.c_str(), PackUsage());
        return PACK_EXIT_BAD_INPUT;
    }
    return RunPack(request);
}
