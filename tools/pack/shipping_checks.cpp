// Each rule follows what the stub does with the entry: its methods, its
// decryption, its case-blind file system, its device names and the longest
// path its file calls take.
#include "tools/pack/shipping_checks.h"

#include <cstring>
#include <map>

#include "archive/zip_format.h"
#include "crypto/decryption.h"
#include "extract/inflate.h"
#include "paths/bounded_text.h"
#include "paths/path_containment.h"
#include "paths/path_utils.h"
#include "paths/placeholders.h"

namespace {

// The methods the stub decodes (APPNOTE 4.4.5), whoever wrote the entry.
constexpr std::uint32_t STUB_METHODS[] = {METHOD_STORED, METHOD_DEFLATE, METHOD_DEFLATE64, METHOD_LZMA,
                                          METHOD_BZIP2};

struct MethodName {
    std::uint32_t method;
    const char* name;
};
constexpr MethodName METHOD_NAMES[] = {
    {1, "shrink"}, {6, "implode"}, {12, "bzip2"}, {14, "LZMA"}, {93, "Zstandard"},
    {95, "xz"},    {96, "JPEG"},   {97, "WavPack"}, {98, "PPMd"},
};

// The stub's path buffers hold PATH_CAPACITY - 1 bytes of UTF-8, and its
// file calls take a path past Windows' classic 260 characters in the long
// form; a longer target cannot be made.
constexpr std::size_t TARGET_PATH_LIMIT = PATH_CAPACITY - 1;

// The longest usual form of each placeholder's folder on a 64-bit Windows
// running the 32-bit stub, with a user name of Windows' longest (20).
struct PlaceholderLength {
    const char* placeholder;
    std::size_t length;
};
constexpr PlaceholderLength PLACEHOLDER_LENGTHS[] = {
    {"%Programs%", sizeof "C:\\Program Files (x86)" - 1},
    {"%CommonFiles%", sizeof "C:\\Program Files (x86)\\Common Files" - 1},
    {"%AppData%", sizeof "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\AppData\\Roaming" - 1},
    {"%LocalAppData%", sizeof "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\AppData\\Local" - 1},
    {"%Documents%", sizeof "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\Documents" - 1},
    {"%System%", sizeof "C:\\Windows\\SysWOW64" - 1},
    {"%Windows%", sizeof "C:\\Windows" - 1},
    {"%Temp%", sizeof "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\AppData\\Local\\Temp" - 1},
};

std::string MethodText(std::uint32_t method) {
    for (const MethodName& m : METHOD_NAMES)
        if (m.method == method) return std::string(m.name) + " (method " + std::to_string(method) + ")";
    return "method " + std::to_string(method);
}

std::string Upper(const std::string& text) {
    char buffer[PATH_CAPACITY];
    CopyText(buffer, sizeof buffer, text.c_str());
    UpperCase(buffer);
    return buffer;
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    return Upper(text.substr(0, std::strlen(prefix))) == Upper(prefix);
}

// The device a reserved name stands for, by the engine's own rule, as the
// name is shown: its part before an extension, trailing blanks dropped.
std::string ReservedDeviceName(const std::string& component) {
    if (!IsReservedDeviceName(component.c_str(), component.size())) return "";
    std::string base = Upper(component.substr(0, component.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    return base;
}

// The length in bytes of the destination on the machine that runs the
// archive at its longest, or 0 when it cannot be known (the executable's own
// folder).
std::size_t DestinationLength(const std::string& destination) {
    for (const PlaceholderLength& p : PLACEHOLDER_LENGTHS)
        if (StartsWithIgnoringCase(destination, p.placeholder))
            return p.length + destination.size() - std::strlen(p.placeholder);
    return destination.size();
}

std::string ComponentProblem(const std::string& name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('\\', start);
        if (end == std::string::npos) end = name.size();
        std::string component = name.substr(start, end - start);
        if (component.find(':') != std::string::npos)
            return "the entry " + name + " has ':' in a name, which Windows does not allow";
        std::string device = ReservedDeviceName(component);
        if (!device.empty())
            return "the entry " + name + " is named after the device " + device +
                   ", which Windows opens instead of a file";
        start = end + 1;
    }
    return "";
}

// The program part of --run: before a '|' (which no file name holds), without quotes.
std::string RunProgramOf(const pack::PackSettings& settings) {
    std::string program = settings.runProgram;
    program = program.substr(0, program.find('|'));
    while (!program.empty() && program.back() == ' ') program.pop_back();
    if (program.size() >= 2 && program.front() == '"' && program.back() == '"')
        program = program.substr(1, program.size() - 2);
    for (char& c : program)
        if (c == '/') c = '\\';
    while (!program.empty() && program.front() == '\\') program.erase(0, 1);
    return program;
}

}  // namespace

std::string UnknownPlaceholder(const std::string& destination) {
    if (destination.empty() || destination[0] != '%') return "";
    std::size_t close = destination.find('%', 1);
    if (close == std::string::npos) return "";
    std::string given = destination.substr(0, close + 1);
    for (const PlaceholderRow& row : PLACEHOLDER_TABLE)
        if (Upper(given) == Upper(row.placeholder)) return "";
    return given;
}

std::string ShippingProblem(const ArchiveSurvey& survey, const pack::PackSettings& settings) {
    const std::size_t destination = DestinationLength(settings.destinationFolder);
    // Every name and every folder above a name, as the stub's file system compares them.
    std::map<std::string, std::string> files;    // upper name -> name
    std::map<std::string, std::string> folders;  // upper folder -> the entry that implies it
    for (const SurveyEntry& e : survey.entries) {
        bool folder = !e.name.empty() && e.name.back() == '\\';
        if (!folder) {
            bool known = false;
            for (std::uint32_t method : STUB_METHODS) known = known || e.method == method;
            if (!known)
                return "the entry " + e.name + " is compressed with " + MethodText(e.method) +
                       ", which the stub cannot extract (use deflate or store)";
            if (e.encryption == ENCRYPTION_UNSUPPORTED)
                return "the entry " + e.name + " is encrypted in a way the stub cannot decrypt "
                       "(use AES or ZipCrypto)";
        }
        std::string problem = ComponentProblem(folder ? e.name.substr(0, e.name.size() - 1) : e.name);
        if (!problem.empty()) return problem;
        // The destination, its separator and the name.
        if (destination > 0 && destination + 1 + e.name.size() > TARGET_PATH_LIMIT)
            return "the entry " + e.name + " would need a path of " +
                   std::to_string(destination + 1 + e.name.size()) + " bytes below " +
                   (settings.destinationFolder.empty() ? std::string("the destination")
                                                       : settings.destinationFolder) +
                   ", more than the " + std::to_string(TARGET_PATH_LIMIT) + " the stub holds";
        std::string upper = Upper(folder ? e.name.substr(0, e.name.size() - 1) : e.name);
        if (!folder) {
            auto [at, added] = files.emplace(upper, e.name);
            if (!added)
                return "the entries " + at->second + " and " + e.name +
                       " are one file on Windows, which ignores case";
        } else {
            folders.emplace(upper, e.name);
        }
        for (std::size_t cut = upper.find('\\'); cut != std::string::npos; cut = upper.find('\\', cut + 1))
            folders.emplace(upper.substr(0, cut), e.name);
    }
    for (const auto& [upper, name] : files) {
        auto folder = folders.find(upper);
        if (folder != folders.end())
            return "the entry " + name + " is a file where " + folder->second + " needs a folder";
    }
    if (!settings.runProgram.empty() && (settings.mode == 0 || settings.mode == 2)) {
        std::string program = RunProgramOf(settings);
        if (!program.empty() && files.find(Upper(program)) == files.end())
            return "--run names " + program + ", which is not among the entries";
    }
    return "";
}
