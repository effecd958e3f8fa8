// Each rule follows what the stub does with the entry: its methods, its
// decryption, and where it puts the entry (target_paths.h): a name it would
// cut, a target longer than its buffers or than Windows allows, the names its
// rules refuse, and two entries its case-blind, dot-trimming file system
// takes for one file, or a file where a folder must be.
#include "tools/pack/shipping_checks.h"

#include <cstring>
#include <map>
#include <set>

#include "archive/zip_format.h"
#include "crypto/decryption.h"
#include "extract/inflate.h"
#include "paths/bounded_text.h"
#include "paths/path_containment.h"
#include "paths/path_utils.h"
#include "paths/placeholders.h"
#include "tools/pack/target_paths.h"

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

// The device a reserved name stands for, by the engine's own rule, as the
// name is shown: its part before an extension, trailing blanks dropped.
std::string ReservedDeviceName(const std::string& component) {
    if (!IsReservedDeviceName(component.c_str(), component.size())) return "";
    std::string base = Upper(component.substr(0, component.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    return base;
}

bool OnlyDotsAndSpaces(const std::string& text) {
    return text.find_first_not_of(". ") == std::string::npos;
}

// Why the stub's name rules refuse name, in words: the first component that
// breaks one. The decision is the engine's (ResolveEntryTarget); this only
// names the rule.
std::string RefusalReason(const std::string& name) {
    std::string path = !name.empty() && name.back() == '\\' ? name.substr(0, name.size() - 1) : name;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('\\', start);
        const bool last = end == std::string::npos;
        if (last) end = path.size();
        std::string component = path.substr(start, end - start);
        if (component.find(':') != std::string::npos) return "has ':' in a name, which Windows does not allow";
        std::string device = ReservedDeviceName(component);
        if (!device.empty()) return "is named after the device " + device + ", which Windows opens instead of a file";
        if (!component.empty() && component != "." && OnlyDotsAndSpaces(component))
            return "has a name of dots and spaces alone ('" + component + "'), which Windows cannot make";
        bool folder = !last || path.size() < name.size();
        if (folder && !component.empty() && component != "." &&
            (component.back() == '.' || component.back() == ' '))
            return "has the folder name '" + component + "', whose trailing dots and spaces Windows drops in one "
                   "place and keeps in another";
        start = end + 1;
    }
    return "has a target outside the destination, which the stub refuses";
}

// How two names that the stub's file system takes for one differ.
std::string SameFileReason(const std::string& first, const std::string& second) {
    auto trimmed = [](std::string text) {
        while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
        return text;
    };
    if (first == second) return "the entry " + first + " is in the archive twice";
    if (Upper(first) == Upper(second))
        return "the entries " + first + " and " + second + " are one file on Windows, which ignores case";
    return "the entries '" + first + "' and '" + second + "' are one file on Windows, which drops a name's "
           "trailing dots and spaces" + (trimmed(first) == trimmed(second) ? "" : " and ignores case");
}

std::string DestinationShown(const std::string& destination) {
    return destination.empty() ? std::string("the executable's folder") : destination;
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

std::vector<std::string> ShippingProblems(const ArchiveSurvey& survey, const pack::PackSettings& settings) {
    std::vector<std::string> problems;
    const TargetResolver targets(LongestDestination(settings));
    // Every resolved target and every folder above one, as the stub's file
    // system compares them.
    std::map<std::string, std::string> files;    // upper target below the destination -> entry name
    std::map<std::string, std::string> folders;  // upper folder -> the entry that needs it
    std::set<std::string> programs;              // upper target of every file entry, refused or not
    for (const SurveyEntry& e : survey.entries) {
        const bool folder = !e.name.empty() && e.name.back() == '\\';
        const EntryTarget target = targets.Resolve(e.name, e.storedNameLength);
        // A cut name is shown as cut.
        const std::string entry =
            "the entry " + e.name + (target.verdict == TargetVerdict::NAME_CUT ? "..." : "");
        if (!folder) {
            bool known = false;
            for (std::uint32_t method : STUB_METHODS) known = known || e.method == method;
            if (!known)
                problems.push_back(entry + " is compressed with " + MethodText(e.method) +
                                   ", which the stub cannot extract (use deflate or store)");
            if (e.encryption == ENCRYPTION_UNSUPPORTED)
                problems.push_back(entry + " is encrypted in a way the stub cannot decrypt (use AES or ZipCrypto)");
        }
        // An entry refused below for its length is still one --run may name.
        if (!folder && !target.below.empty()) programs.insert(Upper(target.below));
        switch (target.verdict) {
            case TargetVerdict::NAME_CUT:
                problems.push_back(entry + " has a name of " + std::to_string(target.length) + " bytes, more than the " +
                                   std::to_string(STORED_NAME_LIMIT) + " the stub reads of a name");
                continue;
            case TargetVerdict::TOO_LONG:
                problems.push_back(entry + " would need a path of " + std::to_string(target.length) + " bytes below " +
                                   DestinationShown(settings.destinationFolder) + ", more than the " +
                                   std::to_string(PATH_CAPACITY - 1) + " the stub holds");
                continue;
            case TargetVerdict::REFUSED: problems.push_back(entry + " " + RefusalReason(e.name)); continue;
            case TargetVerdict::NAME_TOO_LONG:
                problems.push_back(entry + " holds a name of " + std::to_string(target.length) +
                                   " characters, more than the " + std::to_string(WINDOWS_NAME_UNITS) +
                                   " Windows allows in one name");
                continue;
            case TargetVerdict::REPLACEMENT_TOO_LONG:
                problems.push_back(entry + " would need a path of up to " + std::to_string(target.length) +
                                   " bytes below " + DestinationShown(settings.destinationFolder) +
                                   " for the temporary file that replaces an existing one, more than the " +
                                   std::to_string(PATH_CAPACITY - 1) + " the stub holds");
                continue;
            case TargetVerdict::FITS: break;
        }
        std::string below = target.below;
        if (!below.empty() && below.back() == '\\') below.pop_back();
        if (below.empty()) continue;  // the destination itself
        const std::string upper = Upper(below);
        if (!folder) {
            auto [at, added] = files.emplace(upper, e.name);
            if (!added) problems.push_back(SameFileReason(at->second, e.name));
        } else {
            folders.emplace(upper, e.name);
        }
        for (std::size_t cut = upper.find('\\'); cut != std::string::npos; cut = upper.find('\\', cut + 1))
            folders.emplace(upper.substr(0, cut), e.name);
    }
    for (const auto& [upper, name] : files) {
        auto folder = folders.find(upper);
        if (folder != folders.end())
            problems.push_back("the entry " + name + " is a file where " + folder->second + " needs a folder");
    }
    if (!settings.runProgram.empty() && (settings.mode == 0 || settings.mode == 2)) {
        std::string program = RunProgramOf(settings);
        const EntryTarget target = targets.Resolve(program, 0);
        if (!program.empty() &&
            (target.below.empty() || programs.find(Upper(target.below)) == programs.end()))
            problems.push_back("--run names " + program + ", which is not among the entries");
    }
    return problems;
}
