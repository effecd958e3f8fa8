// zelto-unpack: the publisher's check of a distributed executable or a plain
// ZIP on the build machine, driven by the same engine as the stub.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extract/parallel_extraction.h"
#include "startup/library_search.h"
#include "tools/unpack/commands.h"
#include "tools/unpack/terminal.h"

namespace {

// Adjacent literals join into one string that goes to standard output with exit code 0. Nothing
// derives it from the commands' own parsing, so an option added or changed there has to be changed
// here by hand.
constexpr char HELP[] =
    "usage: zelto-unpack list ARCHIVE\n"
    "       zelto-unpack test [--password PW|- | --password-file FILE] ARCHIVE\n"
    "       zelto-unpack extract [-d DIR] [--overwrite|--skip]\n"
    "                            [--password PW|- | --password-file FILE] ARCHIVE\n"
    "       zelto-unpack settings ARCHIVE -o DIR\n"
    "  list      name, sizes, method, encryption, CRC-32, volume and offset of every entry\n"
    "  test      decodes every entry and checks it, writes nothing\n"
    "  extract   writes the entries below DIR (default: the current folder); an existing\n"
    "            file is replaced with --overwrite and kept with --skip; without either,\n"
    "            a terminal asks (y/n/A/q), otherwise it is kept\n"
    "  settings  writes the packed settings as a project file DIR/NAME.ini with the language\n"
    "            texts beside it (DIR/NAME.lang.ini): zelto-pack --project DIR/NAME.ini INPUT\n"
    "            -o OUTPUT packs the same configuration block again\n"
    "  --password - reads the password from the first line of standard input; without a\n"
    "  password option a terminal asks for it when an entry needs one.\n"
    "  --help, -h  show this help; --version  show the version\n";

// ZELTO_THREADS limits the extraction's worker threads (1: one thread), for
// the tests and benchmarks that race one thread against many; unset, every
// processor the process may run on is used.
void LimitWorkersFromEnvironment() {
    const char* threads = std::getenv("ZELTO_THREADS");
    // An empty value counts as unset. strtoul stops at the first character that is not a digit, so
    // "4x" gives 4, and text with no leading number is passed on as 0.
    if (threads != nullptr && *threads != '\0')
        LimitExtractionWorkers(static_cast<std::uint32_t>(std::strtoul(threads, nullptr, 10)));
}

bool IsHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    RestrictLibrarySearch();
    LimitWorkersFromEnvironment();
    // Takes both variables by address and may replace them, so argv must not be read above this
    // call.
    ArgumentsInUtf8(&argc, &argv);
    // The whole line is searched before any command runs, so "extract a.zip --help" prints the
    // help and extracts nothing. The first match wins, and a "--" ends the search.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (IsHelp(argv[i])) {
            PrintTo(stdout, "%s", HELP);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            PrintTo(stdout, "zelto-unpack %s\n", ZELTO_VERSION);
            return 0;
        }
    }
    if (argc < 2) return UsageMistake("no command given (list, test, extract or settings)");
    const char* command = argv[1];
    // The handlers get only what follows the command word: "zelto-unpack list a.zip" has argc 3,
    // so the list command sees argc 1 with the archive at argv[0].
    if (std::strcmp(command, "list") == 0) return RunListCommand(argc - 2, argv + 2);
    // test and extract share one handler; the last argument selects the run that writes nothing.
    if (std::strcmp(command, "test") == 0) return RunExtractCommand(argc - 2, argv + 2, true);
    if (std::strcmp(command, "extract") == 0) return RunExtractCommand(argc - 2, argv + 2, false);
    if (std::strcmp(command, "settings") == 0) return RunSettingsCommand(argc - 2, argv + 2);
    return UsageMistake((std::string("unknown command '") + command + "' (list, test, extract or settings)").c_str());
}

// Returns the exit code 2 so that a caller can print the problem and leave in one return
// statement, as the list and settings commands also do.
int UsageMistake(const char* problem) {
    PrintTo(stderr, "zelto-unpack: error: %s\ntry 'zelto-unpack --help'\n", problem);
    return 2;
}
