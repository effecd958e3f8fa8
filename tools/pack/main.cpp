// zelto-pack: builds a distributed executable from the stub, the language
// texts, the settings given on the command line and a ZIP file or a folder.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/console/console_text.h"
#include "tools/pack/pack_options.h"
#include "tools/pack/pack_run.h"

namespace {

// A password given on the command line is blanked in our own argument
// memory once it has been copied, which shortens the time other users can
// read it in the process list (they still can before that: prefer
// --password-file or --password -).
constexpr char PASSWORD_OPTION[] = "--password";
constexpr char PASSWORD_OPTION_INLINE[] = "--password=";

void BlankPasswordArguments(int argc, char** argv) {
    const std::size_t inlineLength = sizeof PASSWORD_OPTION_INLINE - 1;
    for (int i = 1; i < argc; ++i) {
        char* value = nullptr;
        if (std::strcmp(argv[i], PASSWORD_OPTION) == 0 && i + 1 < argc)
            value = argv[++i];
        else if (std::strncmp(argv[i], PASSWORD_OPTION_INLINE, inlineLength) == 0)
            value = argv[i] + inlineLength;
        if (value && std::strcmp(value, "-") != 0) std::memset(value, 'x', std::strlen(value));
    }
}

}  // namespace

int main(int argc, char** argv) {
    ArgumentsInUtf8(&argc, &argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    BlankPasswordArguments(argc, argv);
    PackRequest request;
    std::string problem = ParsePackArguments(arguments, &request);
    if (request.help) {
        WriteTerminalText(stdout, PackUsage().c_str());
        return PACK_EXIT_OK;
    }
    if (request.version) {
        PrintTo(stdout, "zelto-pack %s\n", ZELTO_VERSION);
        return PACK_EXIT_OK;
    }
    if (!problem.empty()) {
        // A project file's problem names its file and line; the help would not mend it.
        PrintTo(stderr, "zelto-pack: error: %s\n%s", problem.c_str(),
                request.projectProblem ? "" : "try 'zelto-pack --help'\n");
        return PACK_EXIT_BAD_INPUT;
    }
    return RunPack(request);
}
