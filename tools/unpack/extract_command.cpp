// zelto-unpack test / extract: one run of the engine over the whole archive,
// with the terminal standing in for the stub's dialogs. Progress lines appear
// only when standard output is a terminal; questions (replace, password) are
// asked only when standard input is one, and otherwise answered the safe way:
// an existing file is kept, and an encrypted entry without --password fails.
// The exit code is the engine's, through ExitCodeFor, as the stub gives it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_context.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "paths/path_utils.h"
#include "startup/result_codes.h"
#include "tools/pack/host_files.h"
#include "tools/unpack/commands.h"
#include "tools/unpack/console_prompts.h"
#include "tools/unpack/engine_path.h"
#include "tools/unpack/open_errors.h"
#include "tools/unpack/terminal.h"

namespace {

constexpr int EXIT_USAGE = 2;

enum class ExistingFiles { Ask, Overwrite, Skip };

struct CommandOptions {
    bool testOnly = false;
    const char* destination = ".";
    ExistingFiles existing = ExistingFiles::Ask;
    bool havePassword = false;
    std::string password;
    const char* archive = nullptr;
};

// The callbacks' state. The user value of a callback is 32 bits, too narrow
// for a pointer on a 64-bit host, so the one run of the process keeps it here.
struct RunDisplay {
    const CommandOptions* options = nullptr;
    bool showProgress = false;
    bool canAsk = false;
    bool lineOpen = false;
    bool replaceAll = false;
    char currentName[ESCAPED_CAPACITY] = {};  // escaped for the terminal
    char currentTarget[PATH_CAPACITY] = {};    // the engine's path of its file
    std::uint32_t started = 0;
    std::uint32_t skipped = 0;
    std::uint32_t passwordRequestsForEntry = 0;
    std::uint32_t passwordPrompts = 0;
    bool givenPasswordRejected = false;
};

RunDisplay display;

const char* Verb() { return display.options->testOnly ? "testing" : "extracting"; }

void EndProgressLine() {
    if (!display.lineOpen) return;
    std::fputc('\n', stdout);
    std::fflush(stdout);
    display.lineOpen = false;
}

// The entry name as the user knows it from the archive: host separators,
// control characters escaped.
void DisplayName(const char* engineName, char* out, std::size_t capacity) {
    while (*engineName == '\\') ++engineName;
    char host[PATH_CAPACITY];
    ToHostPath(engineName, host, sizeof host);
    EscapeForTerminal(host, out, capacity, false);
}

int OnFileStarting(std::uint32_t, const char* name, const char* targetPath) {
    EndProgressLine();
    DisplayName(name, display.currentName, sizeof display.currentName);
    CopyText(display.currentTarget, sizeof display.currentTarget, targetPath != nullptr ? targetPath : "");
    display.passwordRequestsForEntry = 0;
    ++display.started;
    if (display.showProgress) {
        PrintTo(stdout, "  %s: %s", Verb(), display.currentName);
        std::fflush(stdout);
        display.lineOpen = true;
    }
    return 1;
}

int OnFileProgress(std::uint32_t, std::uint32_t percent, std::uint32_t) {
    if (display.showProgress) {
        PrintTo(stdout, "\r  %s: %s %3u%%", Verb(), display.currentName, percent);
        std::fflush(stdout);
        display.lineOpen = true;
    }
    return 1;
}

ReplaceAnswer SkipExisting() {
    ++display.skipped;
    EndProgressLine();
    PrintTo(stderr, "zelto-unpack: %s exists, skipped (--overwrite replaces it)\n",
                 display.currentName);
    return ReplaceAnswer::SKIP;
}

ReplaceAnswer OnConfirmOverwrite(std::uint32_t, const FileInfo*, const FileInfo*) {
    if (display.replaceAll) return ReplaceAnswer::REPLACE;
    if (display.options->existing == ExistingFiles::Skip || !display.canAsk) return SkipExisting();
    EndProgressLine();
    for (;;) {
        PrintTo(stderr, "replace %s? [y]es, [n]o, [A]ll, [q]uit: ", display.currentName);
        std::fflush(stderr);
        char answer[16];
        if (!ReadInputLine(answer, sizeof answer, true)) return ReplaceAnswer::CANCEL;
        if (std::strcmp(answer, "y") == 0 || std::strcmp(answer, "Y") == 0) return ReplaceAnswer::REPLACE;
        if (std::strcmp(answer, "n") == 0 || std::strcmp(answer, "N") == 0) {
            ++display.skipped;
            return ReplaceAnswer::SKIP;
        }
        if (std::strcmp(answer, "A") == 0) {
            display.replaceAll = true;
            return ReplaceAnswer::REPLACE;
        }
        if (std::strcmp(answer, "q") == 0 || std::strcmp(answer, "Q") == 0) return ReplaceAnswer::CANCEL;
    }
}

// A given password is offered once per entry; asked again for the same entry,
// it has failed, and the request is refused instead of looping on it.
int AnswerWithGivenPassword(const char* previousAnswer, char* answer) {
    const std::string& given = display.options->password;
    if (display.passwordRequestsForEntry > 1 ||
        (previousAnswer[0] != '\0' && given == previousAnswer)) {
        display.givenPasswordRejected = true;
        return 0;
    }
    CopyText(answer, PATH_CAPACITY, given.c_str());
    return 1;
}

// Interactive: the first prompt of the run takes any answer, the empty one
// too; a later empty answer, or the end of input, cancels.
int OnAskForPassword(std::uint32_t, const char* previousAnswer, char* answer, const char* name) {
    ++display.passwordRequestsForEntry;
    if (display.options->havePassword) return AnswerWithGivenPassword(previousAnswer, answer);
    EndProgressLine();
    char shownName[ESCAPED_CAPACITY];
    DisplayName(name, shownName, sizeof shownName);
    // The previous answer is empty after an empty password failed.
    if (previousAnswer[0] != '\0' || display.passwordRequestsForEntry > 1) {
        PrintTo(stderr, "wrong password for %s\n", shownName);
    }
    char prompt[ESCAPED_CAPACITY + 32];
    std::snprintf(prompt, sizeof prompt, "password for %s: ", shownName);
    char typed[PATH_CAPACITY];
    const bool gotLine = ReadInputLine(typed, sizeof typed, false, prompt);
    const bool firstPrompt = display.passwordPrompts++ == 0;
    if (!gotLine || (typed[0] == '\0' && !firstPrompt)) return 0;
    CopyText(answer, PATH_CAPACITY, typed);
    return 1;
}

// The first line of a file, without its line end; a longer one than the
// engine takes is refused later by its length.
std::string ReadPasswordLine(std::FILE* file) {
    char line[PATH_CAPACITY + 2] = {};
    if (std::fgets(line, sizeof line, file) == nullptr) line[0] = '\0';
    line[std::strcspn(line, "\r\n")] = '\0';
    return line;
}

// Gives 0 on success, else the exit code of a usage error (then printed).
int ParseArguments(int argc, char** argv, CommandOptions* options) {
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const bool takesValue = std::strcmp(arg, "--password") == 0 || std::strcmp(arg, "--password-file") == 0 ||
                                (!options->testOnly && std::strcmp(arg, "-d") == 0);
        if (takesValue && !hasValue) return UsageMistake((std::string(arg) + " needs a value").c_str());
        if (!options->testOnly && std::strcmp(arg, "-d") == 0) {
            options->destination = argv[++i];
        } else if (!options->testOnly && std::strcmp(arg, "--overwrite") == 0) {
            if (options->existing == ExistingFiles::Skip) return UsageMistake("--overwrite and --skip exclude each other");
            options->existing = ExistingFiles::Overwrite;
        } else if (!options->testOnly && std::strcmp(arg, "--skip") == 0) {
            if (options->existing == ExistingFiles::Overwrite) return UsageMistake("--overwrite and --skip exclude each other");
            options->existing = ExistingFiles::Skip;
        } else if (std::strcmp(arg, "--password") == 0) {
            char* value = argv[++i];
            options->havePassword = true;
            if (std::strcmp(value, "-") == 0) {
                options->password = ReadPasswordLine(stdin);
            } else {
                options->password = value;
                // Shortens the time the process list shows it; --password-file
                // and --password - never show it.
                std::memset(value, 'x', std::strlen(value));
            }
        } else if (std::strcmp(arg, "--password-file") == 0) {
            std::FILE* file = OpenHostFile(argv[++i], "rb");  // UTF-8, of any length
            if (file == nullptr) {
                ReportUnopenable("the password file", argv[i]);
                return EXIT_USAGE;
            }
            options->password = ReadPasswordLine(file);
            std::fclose(file);
            options->havePassword = true;
        } else if (arg[0] == '-') {
            return UsageMistake((std::string("unknown option '") + arg + "'").c_str());
        } else if (options->archive != nullptr) {
            return UsageMistake("more than one archive given");
        } else {
            options->archive = arg;
        }
    }
    if (options->archive == nullptr) return UsageMistake("no archive given");
    if (options->password.size() >= PATH_CAPACITY) {
        PrintTo(stderr, "zelto-unpack: the password is longer than %u characters\n",
                     static_cast<unsigned>(PATH_CAPACITY - 1));
        return EXIT_USAGE;
    }
    return 0;
}

// Names the entry the run stopped at, when it had begun one.
void ReportFailure(ResultCode code) {
    if (display.started == 0) {
        ReportResultFailure(code);
        return;
    }
    const char* name = ResultCodeName(code);
    // Where the entry's file could not be made, the path and what stands in its way.
    std::string why = ResultMeaning(code);
    if (code == RC_ACCESS_DENIED && !display.options->testOnly && display.currentTarget[0] != '\0')
        if (std::string obstacle = TargetObstacle(display.currentTarget); !obstacle.empty()) why = obstacle;
    PrintTo(stderr, "zelto-unpack: %s: %s (%d): %s\n", display.currentName,
                 name != nullptr ? name : "unknown code", static_cast<int>(code), why.c_str());
}

UiCallbacks BuildCallbacks(const CommandOptions& options) {
    UiCallbacks table = {};
    table.fileStarting.function = OnFileStarting;
    table.fileProgress.function = OnFileProgress;
    // Without a password or a terminal to ask at, an encrypted entry fails
    // with RC_BAD_PASSWORD instead of being cancelled.
    if (options.havePassword || display.canAsk) table.askForPassword.function = OnAskForPassword;
    // Without it a missing volume ends the run with RC_VOLUME_MISSING.
    if (display.canAsk) table.askForVolume.function = ConsoleAskForVolume;
    // Without the question every existing file is replaced.
    if (options.existing != ExistingFiles::Overwrite) {
        table.confirmOverwrite.function = OnConfirmOverwrite;
    }
    return table;
}

}  // namespace

int RunExtractCommand(int argc, char** argv, bool testOnly) {
    CommandOptions options;
    options.testOnly = testOnly;
    if (int mistake = ParseArguments(argc, argv, &options)) return mistake;

    char archivePath[PATH_CAPACITY];
    char destination[PATH_CAPACITY];
    const char* tooLong = !EnginePathOf(options.archive, archivePath, sizeof archivePath) ? options.archive
                          : !EnginePathOf(options.destination, destination, sizeof destination) ? options.destination
                                                                                               : nullptr;
    if (tooLong != nullptr) {
        PrintTo(stderr, "zelto-unpack: %s: path too long\n", tooLong);
        return static_cast<int>(ExitCodeFor(RC_ACCESS_DENIED));
    }
    if (!ArchiveOpens(options.archive)) return static_cast<int>(ExitCodeFor(RC_ACCESS_DENIED));

    display.options = &options;
    display.showProgress = OutputIsTerminal();
    display.canAsk = InputIsTerminal();
    const UiCallbacks table = BuildCallbacks(options);

    ArchiveContext& archive = TheArchive();
    archive.SetUiCallbacks(&table);
    ResultCode code = archive.Open(archivePath);
    if (code == RC_OK) {
        archive.SetUiCallbacks(&table);
        ExtractOptions record = {};
        record.size = EXTRACT_OPTIONS_SIZE;
        record.keepFolders = 1;
        CopyText(record.destination, sizeof record.destination, destination);
        archive.SetOptions(OPTIONS_KIND_EXTRACT, &record);
        if (archive.GetResult() == RC_OK) {
            if (testOnly) {
                archive.Test();
            } else {
                PatternList* everything = NewList(&archive, LIST_KIND_PATTERN);
                if (everything != nullptr && AddPattern(&archive, everything, ALL_ENTRIES_PATTERN) == RC_OK) {
                    archive.Extract(everything, nullptr, nullptr);
                }
                FreeList(&archive, everything);
            }
        }
        code = archive.GetResult();
    }
    EndProgressLine();
    if (code == RC_VOLUME_MISSING) ReportMissingVolume(&archive);
    archive.Close();  // empties the engine's password buffers
    options.password.assign(options.password.size(), '\0');

    // The engine only knows a refused password request as a cancel; here the
    // refusal means the given password is wrong.
    if (code == RC_ABORTED && display.givenPasswordRejected) code = RC_BAD_PASSWORD;
    if (code != RC_OK) {
        ReportFailure(code);
    } else {
        std::uint32_t done = display.started - display.skipped;
        PrintTo(stdout, "%u %s %s", static_cast<unsigned>(done), done == 1 ? "entry" : "entries",
                     testOnly ? "tested, no errors" : "extracted");
        if (display.skipped > 0) PrintTo(stdout, ", %u skipped", static_cast<unsigned>(display.skipped));
        std::fputc('\n', stdout);
    }
    return static_cast<int>(ExitCodeFor(code));
}
