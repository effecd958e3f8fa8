// The command line of zelto-pack. Scripts depend on it, so it stays stable:
//   zelto-pack [options] INPUT -o OUTPUT
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tools/pack/config_block_writer.h"
#include "tools/pack/folder_zip.h"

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
    bool passwordGiven = false;
    bool encryptionGiven = false;
    std::string passwordSource;  // "-" for standard input, else the literal text
    std::string passwordFile;
    pack::PackSettings settings;  // texts still as given (UTF-8)
    Branding branding;
    bool noChecks = false;  // skip the checks before shipping
    bool help = false;
    bool version = false;
};

// Fills request from the arguments (without the program name). Gives the
// empty text, or the problem as one sentence (then the exit code is 2).
std::string ParsePackArguments(const std::vector<std::string>& arguments, PackRequest* request);

// The --help text, made from the option table.
std::string PackUsage();
