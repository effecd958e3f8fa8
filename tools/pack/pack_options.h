// The command line of zelto-pack. Scripts depend on it, so it stays stable:
//   zelto-pack [options] INPUT -o OUTPUT
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tools/pack/config_block_writer.h"
#include "tools/pack/zip_options.h"

// How the packed executable presents itself to Windows: its resources.
struct Branding {
    std::string icon;  // .ico file; empty: the stub's own icon
    std::vector<std::pair<std::string, std::string>> versionInfo;  // KEY=VALUE in the order given
    std::string manifestLevel;  // empty: the stub's manifest (asInvoker)
    std::string title;          // empty: the language texts' caption
};

struct PackRequest {
    std::string input;
    std::string output;
    std::string stub;        // empty: looked for beside the tool
    std::string language = "en";  // en, de or a file
    ZipOptions zip;
    bool levelGiven = false;
    bool methodGiven = false;
    bool passwordGiven = false;
    bool encryptionGiven = false;
    std::string passwordSource;  // "-" for standard input, else the literal text
    std::string passwordFile;
    pack::PackSettings settings;  // texts still as given (UTF-8)
    Branding branding;
    bool noChecks = false;  // skip the checks before shipping
    bool checkOnly = false;  // run every check, write nothing
    bool help = false;
    bool version = false;
    bool inputFromProject = false;  // a command line's INPUT replaces it
    bool projectProblem = false;    // the problem lies in the project file, not the command line
};

// Fills request from the arguments (without the program name). Gives the
// empty text, or the problem as one sentence (then the exit code is 2).
std::string ParsePackArguments(const std::vector<std::string>& arguments, PackRequest* request);

// The --help text, made from the option table.
std::string PackUsage();

// An option by its long name without the dashes, as a project file names it.
struct OptionKind {
    bool known;
    bool takesValue;       // else a flag
    bool path;             // its value names a file
    bool installedName;    // ... or installed texts (en, de), which are no path
    bool commandLineOnly;  // --help, --version, --project
    bool secret;           // --password: only '-' (standard input) may stand in a file
};
OptionKind DescribeOption(const std::string& longName);

// Applies an option by its long name without the dashes (a flag's value is
// ignored); label is what a problem calls it. Gives the empty text, or the
// problem.
std::string ApplyOption(const std::string& longName, const std::string& label, const std::string& value,
                        PackRequest* request);

// The options, long names without the dashes with their values (a flag's
// empty), that give these settings; nothing for a field at its default.
std::vector<std::pair<std::string, std::string>> OptionsForSettings(const pack::PackSettings& settings);

// Whether --lang names installed texts (en, de) rather than a file.
bool IsInstalledLanguage(const std::string& name);
