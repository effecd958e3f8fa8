// Parsing of zelto-pack's options. Every problem is refused with a sentence
// that names it; nothing is guessed or cut.
#include "tools/pack/pack_options.h"

#include <cstdlib>

namespace {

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

constexpr int MAX_DEFLATE_LEVEL = 9;

// Options without a value that set option bits of the block; handing on the
// exit code and cleaning up need the program's end, so they imply waiting.
struct OptionFlag {
    const char* name;
    std::uint32_t bits;
};
constexpr OptionFlag OPTION_FLAGS[] = {
    {"--wait", OPTION_WAIT_FOR_PROGRAM},
    {"--exit-code", OPTION_HAND_ON_EXIT_CODE | OPTION_WAIT_FOR_PROGRAM},
    {"--cleanup", OPTION_CLEAN_UP | OPTION_WAIT_FOR_PROGRAM},
    {"--cancel-exit-code", OPTION_CANCEL_EXIT_CODE},
    {"--never-ask", OPTION_NEVER_ASK},
};

const OptionFlag* FindOptionFlag(const std::string& name) {
    for (const OptionFlag& flag : OPTION_FLAGS)
        if (name == flag.name) return &flag;
    return nullptr;
}

bool ParseNumber(const std::string& text, unsigned long long limit, unsigned long long* value) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return *value <= limit;
}

// Options that take a value, and where the value goes.
enum class Target {
    Output, Stub, Language, Destination, Run, Command, Mode, Message, Caption, Style, Info,
    Level, Password, PasswordFile, Encryption,
};
struct ValueOption {
    const char* name;
    Target target;
};
constexpr ValueOption VALUE_OPTIONS[] = {
    {"-o", Target::Output},           {"--output", Target::Output},
    {"--stub", Target::Stub},         {"--lang", Target::Language},
    {"--dest", Target::Destination},  {"--run", Target::Run},
    {"--command", Target::Command},   {"--mode", Target::Mode},
    {"--message", Target::Message},   {"--caption", Target::Caption},
    {"--style", Target::Style},       {"--info", Target::Info},
    {"--level", Target::Level},       {"--password", Target::Password},
    {"--password-file", Target::PasswordFile}, {"--encryption", Target::Encryption},
};

std::string Apply(Target target, const std::string& option, const std::string& value, PackRequest* r) {
    unsigned long long number = 0;
    switch (target) {
        case Target::Output: r->output = value; break;
        case Target::Stub: r->stub = value; break;
        case Target::Language: r->language = value; break;
        case Target::Destination: r->settings.destinationFolder = value; break;
        case Target::Run: r->settings.runProgram = value; break;
        case Target::Command: r->settings.command = value; break;
        case Target::Message: r->settings.messageText = value; break;
        case Target::Caption: r->settings.messageCaption = value; break;
        case Target::Info: r->settings.infoText = value; break;
        case Target::Mode:
            if (!ParseNumber(value, 0xFFFFFFFFull, &number)) return option + " needs a number from 0 to 4294967295";
            r->settings.mode = static_cast<std::uint32_t>(number);
            break;
        case Target::Level:
            if (!ParseNumber(value, MAX_DEFLATE_LEVEL, &number) || number == 0)
                return option + " needs a level from 1 to 9";
            r->zip.level = static_cast<int>(number);
            break;
        case Target::Style:
            for (const StyleName& style : STYLES) {
                if (value == style.name) {
                    r->settings.messageStyle = style.style;
                    return "";
                }
            }
            return "unknown message style '" + value + "' (use ok, yesno, okcancel or plain)";
        case Target::Password:
            r->passwordGiven = true;
            r->passwordSource = value;
            r->passwordFile.clear();
            break;
        case Target::PasswordFile:
            r->passwordGiven = true;
            r->passwordFile = value;
            r->passwordSource.clear();
            break;
        case Target::Encryption:
            for (const EncryptionName& kind : ENCRYPTIONS) {
                if (value == kind.name) {
                    r->zip.encryption = kind.kind;
                    r->encryptionGiven = true;
                    return "";
                }
            }
            return "unknown encryption '" + value + "' (use aes256, aes192, aes128 or zipcrypto)";
    }
    return "";
}

}  // namespace

const char* PackUsage() {
    return "usage: zelto-pack [options] INPUT -o OUTPUT\n"
           "  INPUT                  a .zip file (copied as it is) or a folder (zipped)\n"
           "  -o, --output FILE      the distributed executable to write\n"
           "  --stub FILE            the stub (default: zelto-stub.exe beside zelto-pack)\n"
           "  --lang en|de|FILE      language texts (default en)\n"
           "  --dest TEXT            default destination folder, may start with a placeholder\n"
           "  --run TEXT             program to start after extraction ('prog.exe|params' in mode 0)\n"
           "  --command TEXT         command whose text after '|' gives the parameters in mode 2\n"
           "  --mode N               0 (default), 2, or any other number\n"
           "  --unattended           no dialog: extract, start the program, exit\n"
           "  --offer-overwrite      show the replace-without-asking check box, ticked\n"
           "  --message TEXT         message shown before extraction\n"
           "  --caption TEXT         caption of that message\n"
           "  --style ok|yesno|okcancel|plain   buttons of that message\n"
           "  --info TEXT            text shown in the Info box\n"
           "  --wait                 wait for the started program to end\n"
           "  --exit-code            end with the started program's exit code (implies --wait)\n"
           "  --cleanup              delete what the run extracted once all is done (implies --wait)\n"
           "  --cancel-exit-code     a cancel before extraction ends with 9 instead of 0\n"
           "  --never-ask            answer every question as a cancel would, without a window\n"
           "folder input only:\n"
           "  --store                no compression\n"
           "  --level N              deflate level 1 to 9\n"
           "  --password PW|-        encrypt the files; '-' reads the first line of standard input\n"
           "  --password-file FILE   encrypt the files with the first line of FILE\n"
           "  --encryption aes256|aes192|aes128|zipcrypto   (default aes256)\n";
}

std::string ParsePackArguments(const std::vector<std::string>& arguments, PackRequest* r) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (!r->input.empty()) return "more than one input given ('" + r->input + "' and '" + argument + "')";
            r->input = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            r->help = true;
            return "";
        }
        if (argument == "--unattended") {
            r->settings.unattended = 1;
            continue;
        }
        if (argument == "--offer-overwrite") {
            r->settings.offerOverwrite = 1;
            continue;
        }
        if (const OptionFlag* flag = FindOptionFlag(argument)) {
            r->settings.options |= flag->bits;
            continue;
        }
        if (argument == "--store") {
            r->zip.store = true;
            continue;
        }
        std::string name = argument;
        std::string value;
        bool inlineValue = false;
        std::string::size_type equals = argument.find('=');
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        const ValueOption* option = nullptr;
        for (const ValueOption& candidate : VALUE_OPTIONS)
            if (name == candidate.name) option = &candidate;
        if (!option) return "unknown option '" + name + "'";
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) return name + " needs a value";
            value = arguments[++i];
        }
        std::string problem = Apply(option->target, name, value, r);
        if (!problem.empty()) return problem;
    }
    if (r->input.empty()) return "no input given";
    if (r->output.empty()) return "no output given (-o OUTPUT)";
    if (r->encryptionGiven && !r->passwordGiven) return "--encryption needs --password or --password-file";
    if (r->passwordGiven && r->zip.encryption == ZipEncryption::None) r->zip.encryption = ZipEncryption::Aes256;
    return "";
}
