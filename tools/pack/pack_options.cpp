// Parsing of zelto-pack's options. Every problem is refused with a sentence
// that names it; nothing is guessed or cut. All options live in one table,
// which also gives the --help text, so a new option is one row and one case.
#include "tools/pack/pack_options.h"

#include <cstdlib>

#include "tools/pack/project_file.h"

namespace {

// One word of --style and the value it stands for. The table is read both ways: Apply turns the
// word into the value, OptionsForSettings the value into the word.
struct StyleName {
    const char* name;
    std::uint32_t style;
};
constexpr StyleName STYLES[] = {
    {"ok", MESSAGE_STYLE_OK},
    {"yesno", MESSAGE_STYLE_YES_NO},
    {"okcancel", MESSAGE_STYLE_OK_CANCEL},
    {"plain", MESSAGE_STYLE_PLAIN},
};

// One word of --encryption. No row gives ZipEncryption::None, so that value still means "nothing
// chosen" when ParsePackArguments looks at it at the end.
struct EncryptionName {
    const char* name;
    ZipEncryption kind;
};
constexpr EncryptionName ENCRYPTIONS[] = {
    {"aes256", ZipEncryption::Aes256},
    {"aes192", ZipEncryption::Aes192},
    {"aes128", ZipEncryption::Aes128},
    {"zipcrypto", ZipEncryption::ZipCrypto},
};

// One word of --method, read by Apply from word to method and by MethodNameOf from method to word
// for messages.
struct MethodName {
    const char* name;
    ZipMethod method;
};
constexpr MethodName METHODS[] = {
    {"store", ZipMethod::Store},
    {"deflate", ZipMethod::Deflate},
    {"lzma", ZipMethod::Lzma},
    {"bzip2", ZipMethod::Bzip2},
};

// Plain words without a second value, so Apply compares them itself instead of using FindNamed.
// Case counts: "asinvoker" is refused.
constexpr const char* MANIFEST_LEVELS[] = {"asInvoker", "highestAvailable", "requireAdministrator"};

// Beyond every method's levels; each method's range is checked once the
// method is known.
constexpr int MAX_LEVEL = 99;

// Where an option's value (or a flag's presence) goes.
enum class Target {
    // Each target needs its case in Apply. One that fills a field of the settings also needs a
    // case in OptionsForSettings, whose default branch passes over the others without a word.
    Help, Version, Output, Stub, Language, Destination, Run, Command, Mode, Unattended,
    OfferOverwrite, Message, Caption, Style, Info, OptionBits, Store, Method, Level, Password,
    PasswordFile, Encryption, Icon, VersionInfo, Manifest, Title, NoChecks, Check, Project,
};

// Sorts the rows of the help and nothing more: the parser does not look at it, so a folder option
// is taken here whatever the input is.
enum class Group { General, Folder, Branding };

// The order of the rows is the order of the help lines within a group and of the pairs from
// OptionsForSettings. A name must begin with two dashes, because OptionsForSettings cuts off its
// first two characters and DescribeOption and ApplyOption put them in front again.
struct OptionRow {
    const char* name;
    const char* alias;  // a short form, or nullptr
    const char* value;  // what the value is called in the help; nullptr: a flag
    Target target;
    std::uint32_t bits;  // for OptionBits
    Group group;
    const char* help;
};

// Handing on the exit code and cleaning up need the program's end, so they
// imply waiting.
constexpr OptionRow OPTIONS[] = {
    {"--output", "-o", "FILE", Target::Output, 0, Group::General, "the distributed executable to write"},
    {"--project", nullptr, "FILE.ini", Target::Project, 0, Group::General,
     "take the options from a project file; the command line's override it"},
    {"--stub", nullptr, "FILE", Target::Stub, 0, Group::General,
     "the stub (default: the installed one, found from zelto-pack's own place)"},
    {"--lang", nullptr, "en|de|FILE", Target::Language, 0, Group::General, "language texts (default en)"},
    {"--dest", nullptr, "TEXT", Target::Destination, 0, Group::General,
     "default destination folder, may start with a placeholder"},
    {"--run", nullptr, "TEXT", Target::Run, 0, Group::General,
     "program to start after extraction ('prog.exe|params' in mode 0)"},
    {"--command", nullptr, "TEXT", Target::Command, 0, Group::General,
     "command whose text after '|' gives the parameters in mode 2"},
    {"--mode", nullptr, "N", Target::Mode, 0, Group::General, "0 (default), 2, or any other number"},
    {"--unattended", nullptr, nullptr, Target::Unattended, 0, Group::General,
     "no main dialog: extract, start the program, exit (a password or medium prompt still asks; see --never-ask)"},
    {"--offer-overwrite", nullptr, nullptr, Target::OfferOverwrite, 0, Group::General,
     "show the replace-without-asking check box, ticked"},
    {"--message", nullptr, "TEXT", Target::Message, 0, Group::General, "message shown before extraction"},
    {"--caption", nullptr, "TEXT", Target::Caption, 0, Group::General, "caption of that message"},
    {"--style", nullptr, "ok|yesno|okcancel|plain", Target::Style, 0, Group::General, "buttons of that message"},
    {"--info", nullptr, "TEXT", Target::Info, 0, Group::General, "text shown in the Info box"},
    {"--wait", nullptr, nullptr, Target::OptionBits, OPTION_WAIT_FOR_PROGRAM, Group::General,
     "wait for the started program to end"},
    {"--exit-code", nullptr, nullptr, Target::OptionBits, OPTION_HAND_ON_EXIT_CODE | OPTION_WAIT_FOR_PROGRAM,
     Group::General, "end with the started program's exit code (implies --wait)"},
    {"--cleanup", nullptr, nullptr, Target::OptionBits, OPTION_CLEAN_UP | OPTION_WAIT_FOR_PROGRAM,
     Group::General, "delete what the run extracted once all is done (implies --wait)"},
    {"--cancel-exit-code", nullptr, nullptr, Target::OptionBits, OPTION_CANCEL_EXIT_CODE, Group::General,
     "a cancel before extraction ends with 9 instead of 0"},
    {"--never-ask", nullptr, nullptr, Target::OptionBits, OPTION_NEVER_ASK, Group::General,
     "show no question: a needed password or a file to replace ends with 8, a missing medium with 9"},
    {"--no-checks", nullptr, nullptr, Target::NoChecks, 0, Group::General,
     "pack even entries and settings the stub cannot extract or start (to test its own refusals)"},
    {"--check", nullptr, nullptr, Target::Check, 0, Group::General,
     "run every check, name every mistake and write nothing (exit code 0: the pack would succeed)"},
    {"--help", "-h", nullptr, Target::Help, 0, Group::General, "show this help and exit"},
    {"--version", nullptr, nullptr, Target::Version, 0, Group::General, "show the version and exit"},

    {"--method", nullptr, "store|deflate|lzma|bzip2", Target::Method, 0, Group::Folder,
     "how files are compressed (default deflate); a file that does not shrink is stored"},
    {"--store", nullptr, nullptr, Target::Store, 0, Group::Folder, "no compression (--method store)"},
    {"--level", nullptr, "N", Target::Level, 0, Group::Folder,
     "the method's level: deflate 1 (fastest) to 12 (smallest), default 6; lzma 0 to 9, default 6; "
     "bzip2 1 to 9, default 9"},
    {"--password", nullptr, "PW|-", Target::Password, 0, Group::Folder,
     "encrypt the files; '-' reads the first line of standard input"},
    {"--password-file", nullptr, "FILE", Target::PasswordFile, 0, Group::Folder,
     "encrypt the files with the first line of FILE"},
    {"--encryption", nullptr, "aes256|aes192|aes128|zipcrypto", Target::Encryption, 0, Group::Folder,
     "(default aes256)"},

    {"--icon", nullptr, "FILE.ico", Target::Icon, 0, Group::Branding, "the executable's icon (every image of the file)"},
    {"--version-info", nullptr, "KEY=VALUE", Target::VersionInfo, 0, Group::Branding,
     "a file property (FileDescription, ProductName, CompanyName, FileVersion, ProductVersion, "
     "LegalCopyright, OriginalFilename); repeatable"},
    {"--manifest", nullptr, "asInvoker|highestAvailable|requireAdministrator", Target::Manifest, 0,
     Group::Branding, "the level the executable asks Windows for (default asInvoker)"},
    {"--title", nullptr, "TEXT", Target::Title, 0, Group::Branding, "the main dialog's caption"},
};

// The keys ApplyVersionInfo accepts, compared with case. The help text of --version-info lists
// them a second time, so a change here belongs there too.
constexpr const char* VERSION_KEYS[] = {"FileDescription", "ProductName",    "CompanyName",     "FileVersion",
                                        "ProductVersion",  "LegalCopyright", "OriginalFilename"};

// Expects the name with its dashes and without "=VALUE". Only the whole name or the alias matches;
// a shortened "--out" does not. The pointer leads into the constant table and stays valid.
const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& row : OPTIONS)
        if (name == row.name || (row.alias && name == row.alias)) return &row;
    return nullptr;
}

// Reads decimal digits only, so a sign, a blank or an empty text is refused.
bool ParseNumber(const std::string& text, unsigned long long limit, unsigned long long* value) {
    // Ten digits are enough for any 32-bit number, and 9999999999 still fits the 64-bit result, so
    // strtoull cannot overflow. Leading zeros count as well: eleven characters are refused even
    // when they spell 7.
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    // *value is already set when the limit refuses it, so callers must use it only after true. For
    // --mode, 4294967296 passes the digit test and fails here.
    return *value <= limit;
}

// Splits at the first '=', so "ProductName=a=b" gives the value "a=b". An empty value is accepted.
std::string ApplyVersionInfo(const std::string& value, Branding* b) {
    std::string::size_type equals = value.find('=');
    if (equals == std::string::npos) return "--version-info needs KEY=VALUE";
    std::string key = value.substr(0, equals);
    for (const char* known : VERSION_KEYS) {
        if (key == known) {
            // A key given again replaces its value and keeps its place, so no key is listed twice
            // and the command line can override a project file's value.
            for (auto& pair : b->versionInfo) {
                if (pair.first == key) {
                    pair.second = value.substr(equals + 1);
                    return "";
                }
            }
            b->versionInfo.emplace_back(key, value.substr(equals + 1));
            return "";
        }
    }
    return "--version-info: unknown key '" + key + "'";
}

// The row of a name table (rows with a name field) that value names, or null.
template <typename Row, std::size_t N>
const Row* FindNamed(const Row (&table)[N], const std::string& value) {
    // The match is exact and tells upper from lower case. Null leaves it to the caller to word the
    // refusal with the choices it allows.
    for (const Row& row : table)
        if (value == row.name) return &row;
    return nullptr;
}

// Serves the message of LevelProblem. A method added without a row in METHODS would appear there
// with no name.
const char* MethodNameOf(ZipMethod method) {
    for (const MethodName& m : METHODS)
        if (m.method == method) return m.name;
    return "";
}

// A level is the method's library's own; one it does not know is refused.
std::string LevelProblem(const PackRequest& r) {
    // Without --level there is nothing to check: the level in the request was not the user's
    // choice.
    if (!r.levelGiven) return "";
    const MethodLevels levels = LevelsOf(r.zip.method);
    if (r.zip.method == ZipMethod::Store) return "";  // nothing to choose: the level is not used
    // The range depends on the final method, so this can run only after all options are read. By
    // the ranges the help gives, "--level 12 --method lzma" passes Apply, which allows up to 99,
    // and is refused here because lzma ends at 9.
    if (r.zip.level < levels.lowest || r.zip.level > levels.highest)
        return std::string("--level for ") + MethodNameOf(r.zip.method) + " is " + std::to_string(levels.lowest) +
               " to " + std::to_string(levels.highest);
    return "";
}

// Stores one option's value in the request and gives the empty text, or the problem. The option
// text is used only in messages, so they can name it as the user wrote it. A single value simply
// overwrites an earlier one, which is what lets the command line replace what a project file set.
// Whether the option takes a value at all is for the caller to check; a flag's value is ignored.
std::string Apply(const OptionRow& row, const std::string& option, const std::string& value, PackRequest* r) {
    unsigned long long number = 0;
    switch (row.target) {
        case Target::Help: r->help = true; break;
        case Target::Version: r->version = true; break;
        case Target::Output: r->output = value; break;
        case Target::Stub: r->stub = value; break;
        case Target::Language: r->language = value; break;
        case Target::Destination: r->settings.destinationFolder = value; break;
        case Target::Run: r->settings.runProgram = value; break;
        case Target::Command: r->settings.command = value; break;
        case Target::Message: r->settings.messageText = value; break;
        case Target::Caption: r->settings.messageCaption = value; break;
        case Target::Info: r->settings.infoText = value; break;
        case Target::Unattended: r->settings.unattended = 1; break;
        case Target::OfferOverwrite: r->settings.offerOverwrite = 1; break;
        // Bits only add up: "--wait --cleanup" sets both, and no option clears a bit that a
        // project file has set.
        case Target::OptionBits: r->settings.options |= row.bits; break;
        case Target::Store:
            // Sets the same two fields as "--method store", so of --store and --method the later
            // one counts.
            r->zip.method = ZipMethod::Store;
            r->methodGiven = true;
            break;
        case Target::Method:
            if (const MethodName* method = FindNamed(METHODS, value)) {
                r->zip.method = method->method;
                r->methodGiven = true;
                return "";
            }
            return "unknown method '" + value + "' (use store, deflate, lzma or bzip2)";
        case Target::Mode:
            // The limit is the largest value of the 32-bit field, so the cast below loses nothing.
            if (!ParseNumber(value, 0xFFFFFFFFull, &number)) return option + " needs a number from 0 to 4294967295";
            r->settings.mode = static_cast<std::uint32_t>(number);
            break;
        case Target::Level:
            // Only a rough bound that keeps the number within an int; the method may still change,
            // and LevelProblem checks the real range.
            if (!ParseNumber(value, MAX_LEVEL, &number)) return option + " needs a number (the method's level)";
            r->zip.level = static_cast<int>(number);
            r->levelGiven = true;
            break;
        case Target::Style:
            if (const StyleName* style = FindNamed(STYLES, value)) {
                r->settings.messageStyle = style->style;
                return "";
            }
            return "unknown message style '" + value + "' (use ok, yesno, okcancel or plain)";
        case Target::Password:
            r->passwordGiven = true;
            r->passwordSource = value;
            // The two password options exclude each other. The later one clears the other's field,
            // so a --password on the command line also displaces a password file named in the
            // project.
            r->passwordFile.clear();
            break;
        case Target::PasswordFile:
            r->passwordGiven = true;
            r->passwordFile = value;
            r->passwordSource.clear();
            break;
        case Target::Encryption:
            if (const EncryptionName* kind = FindNamed(ENCRYPTIONS, value)) {
                r->zip.encryption = kind->kind;
                r->encryptionGiven = true;
                return "";
            }
            return "unknown encryption '" + value + "' (use aes256, aes192, aes128 or zipcrypto)";
        case Target::Icon: r->branding.icon = value; break;
        case Target::VersionInfo: return ApplyVersionInfo(value, &r->branding);
        case Target::Manifest:
            for (const char* level : MANIFEST_LEVELS) {
                if (value == level) {
                    r->branding.manifestLevel = value;
                    return "";
                }
            }
            return "unknown manifest level '" + value + "' (use asInvoker, highestAvailable or requireAdministrator)";
        case Target::Title: r->branding.title = value; break;
        case Target::NoChecks: r->noChecks = true; break;
        case Target::Check: r->checkOnly = true; break;
        case Target::Project: break;  // read before the other options
    }
    return "";
}

// Whether a flag's bits are all among those of a wider flag that is set too
// (--wait beside --exit-code), so that it need not be named.
bool ImpliedByWiderFlag(const OptionRow& row, std::uint32_t options) {
    for (const OptionRow& other : OPTIONS) {
        // A row with the same bits is passed over, or every flag would count as implied by itself.
        if (other.target != Target::OptionBits || other.bits == row.bits) continue;
        // With the bits of --exit-code set, --wait is implied, since its one bit is among them.
        // --exit-code itself is still named: --wait lacks its second bit, and --cleanup counts
        // only if its own bit is set too.
        if ((options & other.bits) == other.bits && (other.bits & row.bits) == row.bits) return true;
    }
    return false;
}

// Writes one help line for each row of the group, under the heading if there is one.
void AddGroup(Group group, const char* heading, std::string* out) {
    if (heading) *out += heading;
    for (const OptionRow& row : OPTIONS) {
        if (row.group != group) continue;
        std::string left = "  ";
        if (row.alias) left += std::string(row.alias) + ", ";
        left += row.name;
        if (row.value) left += std::string(" ") + row.value;
        *out += left;
        const std::size_t column = 26;
        // At least two blanks must fit before the help text. "  -o, --output FILE" has 19
        // characters and gets 7 blanks; from 25 characters on, the help text moves to a line of
        // its own, indented to the same column.
        if (left.size() + 1 < column)
            out->append(column - left.size(), ' ');
        else
            *out += "\n" + std::string(column, ' ');
        *out += row.help;
        *out += "\n";
    }
}

}  // namespace

std::string PackUsage() {
    std::string text =
        "usage: zelto-pack [options] INPUT -o OUTPUT\n"
        "       zelto-pack --check [options] INPUT\n"
        "  INPUT                   a .zip file or a folder (zipped)\n";
    // Each group is named here by hand, so the options of a new group stay out of the help until
    // it gets a call of its own.
    AddGroup(Group::General, nullptr, &text);
    AddGroup(Group::Folder, "folder input only:\n", &text);
    AddGroup(Group::Branding, "the executable's resources:\n", &text);
    return text;
}

// These two names are fixed here and no folder is searched, so another installed language has to
// be added to this line and to the help.
bool IsInstalledLanguage(const std::string& name) { return name == "en" || name == "de"; }

// Takes the name without its dashes, so a short form such as "-o" cannot be found this way. An
// unknown name gives false throughout.
OptionKind DescribeOption(const std::string& longName) {
    const OptionRow* row = FindOption("--" + longName);
    if (!row) return {false, false, false, false, false, false};
    const Target t = row->target;
    // The values are filled in by position and must follow the order of the fields in OptionKind.
    return {true, row->value != nullptr,
            t == Target::Output || t == Target::Stub || t == Target::Language || t == Target::PasswordFile ||
                t == Target::Icon,
            t == Target::Language, t == Target::Help || t == Target::Version || t == Target::Project || t == Target::Check,
            t == Target::Password};
}

// Takes an option by its name without dashes and runs it through the same Apply as the command
// line, so the same values are refused. label is what the messages call the option. A missing or
// surplus value is not noticed here; DescribeOption tells the caller which options take one.
std::string ApplyOption(const std::string& longName, const std::string& label, const std::string& value,
                        PackRequest* r) {
    const OptionRow* row = FindOption("--" + longName);
    if (!row) return "unknown option '" + label + "'";
    return Apply(*row, label, value, r);
}

// The way back from Apply: the options, named without dashes, that would give these settings
// again. What equals the default is left out, and a flag gets an empty value.
std::vector<std::pair<std::string, std::string>> OptionsForSettings(const pack::PackSettings& s) {
    const pack::PackSettings defaults;
    std::vector<std::pair<std::string, std::string>> out;
    auto text = [&out](const OptionRow& row, const std::string& value) {
        // An empty text counts as not set. Adding 2 skips the dashes of the name.
        if (!value.empty()) out.emplace_back(row.name + 2, value);
    };
    for (const OptionRow& row : OPTIONS) {
        switch (row.target) {
            case Target::Destination: text(row, s.destinationFolder); break;
            case Target::Run: text(row, s.runProgram); break;
            case Target::Command: text(row, s.command); break;
            case Target::Message: text(row, s.messageText); break;
            case Target::Caption: text(row, s.messageCaption); break;
            case Target::Info: text(row, s.infoText); break;
            case Target::Mode:
                if (s.mode != defaults.mode) out.emplace_back(row.name + 2, std::to_string(s.mode));
                break;
            case Target::Style:
                // A style is named only if it differs from the default and has a row in STYLES.
                for (const StyleName& style : STYLES)
                    if (s.messageStyle != defaults.messageStyle && s.messageStyle == style.style)
                        out.emplace_back(row.name + 2, style.name);
                break;
            case Target::Unattended:
                if (s.unattended) out.emplace_back(row.name + 2, "");
                break;
            case Target::OfferOverwrite:
                if (s.offerOverwrite) out.emplace_back(row.name + 2, "");
                break;
            case Target::OptionBits:
                // Every bit of the row must be set. With only the waiting bit set, --wait is named
                // but --exit-code is not, as its other bit is missing.
                if ((s.options & row.bits) == row.bits && !ImpliedByWiderFlag(row, s.options))
                    out.emplace_back(row.name + 2, "");
                break;
            default: break;
        }
    }
    return out;
}

// Goes through the arguments twice: first only to find --project, then to apply everything in
// order. Checks that concern several options come last, so the order of the options does not
// matter to them. On a problem the request may already be partly filled.
std::string ParsePackArguments(const std::vector<std::string>& arguments, PackRequest* r) {
    // The project file lies under the command line: it is read first, and
    // what the command line gives then replaces its values.
    std::string project;
    bool helpOnly = false;  // --help and --version answer without reading the project
    // This pass must step over values just as the main loop does. In "--title --project" the
    // second word is the title, not an option. After "--" only inputs follow, so it stops there.
    for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
        const std::string& argument = arguments[i];
        const std::string::size_type equals = argument.find('=');
        const bool inlineValue = argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
        const OptionRow* row = FindOption(inlineValue ? argument.substr(0, equals) : argument);
        // Inputs and unknown options are passed over; the main loop deals with both.
        if (!row) continue;
        if (row->target == Target::Help || row->target == Target::Version) helpOnly = true;
        std::string value;
        if (row->value && !inlineValue) {
            if (i + 1 >= arguments.size()) break;  // the main loop names the mistake
            value = arguments[++i];
        } else if (inlineValue) {
            value = argument.substr(equals + 1);
        }
        if (row->target != Target::Project) continue;
        // Unlike other options, a second --project is refused instead of replacing the first.
        if (!project.empty()) return "--project given twice";
        if (value.empty()) return "--project needs a file";
        project = value;
    }
    if (!project.empty() && !helpOnly) {
        std::string problem = ApplyProjectFile(project, r);
        if (!problem.empty()) {
            // Lets main leave out the hint to --help.
            r->projectProblem = true;
            return problem;
        }
    }

    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument count as inputs, and after "--" so does everything,
        // which allows a file called "-x.zip".
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            // The first input on the command line replaces the project's. The mark is cleared with
            // it, so a second one is refused below and does not replace the first.
            if (r->inputFromProject) {
                r->inputFromProject = false;
                r->input.clear();
            }
            if (!r->input.empty()) return "more than one input given ('" + r->input + "' and '" + argument + "')";
            r->input = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::string value;
        bool inlineValue = false;
        std::string::size_type equals = argument.find('=');
        // Only long options are split at '='. "-o=x" is looked up whole and ends as an unknown
        // option.
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        const OptionRow* row = FindOption(name);
        if (!row) return "unknown option '" + name + "'";
        if (!row->value) {
            if (inlineValue) return name + " takes no value";
        } else if (!inlineValue) {
            if (i + 1 >= arguments.size()) return name + " needs a value";
            // The next argument is taken whatever it looks like; "--password -" depends on that.
            value = arguments[++i];
        }
        std::string problem = Apply(*row, name, value, r);
        if (!problem.empty()) return problem;
        // Help and version end the parsing before the checks for input and output, so they work
        // alone. A mistake further left has already been returned by then.
        if (r->help || r->version) return "";
    }
    if (r->input.empty()) return "no input given";
    if (r->output.empty() && !r->checkOnly) return "no output given (-o OUTPUT)";
    if (r->encryptionGiven && !r->passwordGiven) return "--encryption needs --password or --password-file";
    // A password alone is enough to encrypt, with the default the help names. This fills the gap
    // only where neither the project nor the command line chose a kind.
    if (r->passwordGiven && r->zip.encryption == ZipEncryption::None) r->zip.encryption = ZipEncryption::Aes256;
    return LevelProblem(*r);
}
