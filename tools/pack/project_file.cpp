// Reading and writing project files. The syntax is kept small enough to be
// written back exactly: a value stands as it is unless blanks at its ends or
// a line break force quotes, and inside quotes the only escapes are the five
// a writer needs, so a Windows path is never taken for an escape by chance
// (an unknown one is refused, not kept).
#include "tools/pack/project_file.h"

#include "tools/pack/host_files.h"
#include "tools/pack/pack_options.h"

namespace {

constexpr char BLANKS[] = " \t";
constexpr char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
// A flag's spellings in a file; the writer uses the first of each.
constexpr const char* FLAG_ON[] = {"yes", "true", "1"};
constexpr const char* FLAG_OFF[] = {"no", "false", "0"};

struct Escape {
    char letter;
    char byte;
};
// Read both ways: Unquote goes from letter to byte and ProjectValue from byte to letter, so a new
// pair here serves reading and writing alike.
constexpr Escape ESCAPES[] = {{'\\', '\\'}, {'"', '"'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};

std::string Trimmed(const std::string& text) {
    std::string::size_type start = text.find_first_not_of(BLANKS);
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(BLANKS) - start + 1);
}

bool IsOneOf(const std::string& text, const char* const* list, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (text == list[i]) return true;
    return false;
}

// A quoted value, from its opening quote: escapes resolved into *out.
std::string Unquote(const std::string& raw, std::string* out) {
    out->clear();
    // Index 0 is the opening quote, so reading starts behind it.
    for (std::size_t i = 1; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') {
            // Blanks alone may follow the closing quote; a comment there is refused like other
            // text.
            if (!Trimmed(raw.substr(i + 1)).empty()) return "text after the closing quote";
            return "";
        }
        if (c != '\\') {
            *out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, and the loop ends in the
        // missing-quote problem.
        if (++i == raw.size()) break;
        bool known = false;
        for (const Escape& escape : ESCAPES) {
            if (raw[i] == escape.letter) {
                *out += escape.byte;
                known = true;
            }
        }
        if (!known)
            return std::string("unknown escape \\") + raw[i] +
                   " in a quoted value (write \\\\ for a backslash, or leave the value unquoted)";
    }
    return "a quoted value without its closing quote";
}

bool IsAbsolute(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    // Setting bit 0x20 turns 'C' (0x43) into 'c' (0x63), so one range covers both cases. A drive
    // without a slash, as in C:tool, counts as absolute too.
    return path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
}

std::string FromFolder(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty() || IsAbsolute(path)) return path;
    return folder + "/" + path;
}

std::string FolderOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return "";
    // A file directly under the root keeps its slash, because FromFolder takes an empty folder for
    // the current one.
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// One entry of the options section.
std::string ApplyEntry(const ProjectEntry& e, const std::string& folder, PackRequest* r) {
    // Handled before the option lookup, since it fills the request directly instead of going
    // through ApplyOption.
    if (e.key == PROJECT_INPUT_KEY) {
        r->input = FromFolder(folder, e.value);
        r->inputFromProject = true;
        return e.value.empty() ? "input needs a folder or a .zip file" : "";
    }
    OptionKind kind = DescribeOption(e.key);
    if (!kind.known) return "unknown key '" + e.key + "'";
    if (kind.commandLineOnly) return e.key + " belongs on the command line, not in a project file";
    if (kind.secret && e.value != "-")
        return e.key + ": a project file keeps no password in the clear; give password-file, or '-' "
                       "for standard input";
    if (!kind.takesValue) {
        // A flag switched off applies nothing, so the request keeps what it already had.
        if (IsOneOf(e.value, FLAG_OFF, sizeof FLAG_OFF / sizeof FLAG_OFF[0])) return "";
        if (!IsOneOf(e.value, FLAG_ON, sizeof FLAG_ON / sizeof FLAG_ON[0]))
            return e.key + " takes yes or no, not '" + e.value + "'";
        return ApplyOption(e.key, e.key, "", r);
    }
    std::string value = e.value;
    // An option that also accepts an installed language's name keeps such a name as it is; other
    // values are paths. With folder proj, de.txt becomes proj/de.txt unless it names an installed
    // language.
    if (kind.path && !(kind.installedName && IsInstalledLanguage(value))) value = FromFolder(folder, value);
    return ApplyOption(e.key, e.key, value, r);
}

}  // namespace

// Goes line by line, appending an entry only once it has passed all checks. An early return leaves
// *line at the line that failed, and the entries before it stay in the list.
std::string ParseProjectText(const std::string& text, std::vector<ProjectEntry>* entries, int* line) {
    std::string section;
    std::size_t start = text.compare(0, 3, UTF8_BYTE_ORDER_MARK) == 0 ? 3 : 0;
    for (*line = 1; start < text.size(); ++*line) {
        std::string::size_type end = text.find('\n', start);
        // A last line without a line break ends at the text's end; start then moves past the size
        // and stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        // Takes the carriage return off a CRLF line, which Trimmed would keep because it drops
        // only spaces and tabs.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string bare = Trimmed(raw);
        if (bare.empty() || bare[0] == ';' || bare[0] == '#') continue;
        if (bare[0] == '[') {
            // A lone '[' fails here as well, so the text has at least two characters when the
            // brackets are cut off.
            if (bare.back() != ']') return "a section header without its closing ']'";
            section = Trimmed(bare.substr(1, bare.size() - 2));
            if (section != PROJECT_OPTIONS_SECTION && section != PROJECT_VERSION_INFO_SECTION)
                return "unknown section [" + section + "] (use [" + PROJECT_OPTIONS_SECTION + "] and [" +
                       PROJECT_VERSION_INFO_SECTION + "])";
            continue;
        }
        // The first '=' divides the line, so a value may hold more of them: a = b=c gives key a
        // and value b=c.
        std::string::size_type equals = bare.find('=');
        if (equals == std::string::npos) return "expected KEY = VALUE";
        ProjectEntry entry{section, Trimmed(bare.substr(0, equals)), Trimmed(bare.substr(equals + 1)), *line};
        if (entry.key.empty()) return "a value without its key";
        if (section.empty())
            return "key '" + entry.key + "' before the first section ([" + PROJECT_OPTIONS_SECTION + "])";
        if (!entry.value.empty() && entry.value[0] == '"') {
            // Unquote clears its output before it reads, so it must be given a copy and not the
            // value it writes to.
            std::string quoted = entry.value;
            std::string problem = Unquote(quoted, &entry.value);
            if (!problem.empty()) return entry.key + ": " + problem;
        }
        // The section is compared too, so the same key may stand once in each section.
        for (const ProjectEntry& earlier : *entries)
            if (earlier.section == section && earlier.key == entry.key)
                return "key '" + entry.key + "' given twice (first on line " + std::to_string(earlier.line) + ")";
        entries->push_back(entry);
    }
    return "";
}

std::string ProjectValue(const std::string& text) {
    // These are the cases the parser would change: it trims blanks at the ends and takes a leading
    // quote for the start of a quoted value. Blanks or quotes further in stand as they are.
    bool quote = !text.empty() && (text.find_first_of(BLANKS) == 0 || text.find_last_of(BLANKS) == text.size() - 1 ||
                                   text[0] == '"');
    // A line break would end the entry early, and a carriage return at the end would be dropped
    // with the line ending.
    for (char c : text) quote = quote || c == '\n' || c == '\r';
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        bool escaped = false;
        // Once quoted, every character in the table is escaped, backslashes included: a value of
        // one blank and a\b is written as " a\\b".
        for (const Escape& escape : ESCAPES) {
            if (c == escape.byte && !escaped) {
                out += '\\';
                out += escape.letter;
                escaped = true;
            }
        }
        if (!escaped) out += c;
    }
    return out + "\"";
}

std::string ApplyProjectText(const std::string& text, const std::string& label, const std::string& folder,
                             PackRequest* r) {
    std::vector<ProjectEntry> entries;
    int line = 0;
    // The whole text is parsed before anything is applied, so a syntax error leaves the request
    // untouched. A problem found while applying leaves the earlier entries in place.
    std::string problem = ParseProjectText(text, &entries, &line);
    for (std::size_t i = 0; problem.empty() && i < entries.size(); ++i) {
        const ProjectEntry& e = entries[i];
        // Parsing left line at the text's end; a problem from here on belongs to the entry's own
        // line.
        line = e.line;
        if (e.section == PROJECT_VERSION_INFO_SECTION)
            problem = ApplyOption("version-info", e.key, e.key + "=" + e.value, r);
        else
            problem = ApplyEntry(e, folder, r);
    }
    return problem.empty() ? "" : label + ":" + std::to_string(line) + ": " + problem;
}

std::string ApplyProjectFile(const std::string& path, PackRequest* r) {
    std::string text;
    if (!ReadHostFile(path, &text)) return "cannot read the project file " + path;
    return ApplyProjectText(text, path, FolderOf(path), r);
}

std::string ProjectText(const pack::PackSettings& settings, const std::string& languageFile,
                        const std::string& source, const std::string& projectFile) {
    std::string out = "; zelto-pack project file: the settings of " + source + ".\n; Pack with: zelto-pack --project " +
                      projectFile + " INPUT -o OUTPUT\n"
                      "; (or name them here: input = FOLDER-OR-ZIP, output = FILE.exe)\n"
                      "[" + std::string(PROJECT_OPTIONS_SECTION) + "]\n";
    out += "lang = " + ProjectValue(languageFile) + "\n";
    // An option with an empty value is written as a flag, with the yes that ApplyEntry accepts.
    for (const auto& option : OptionsForSettings(settings))
        out += option.first + " = " + (option.second.empty() ? FLAG_ON[0] : ProjectValue(option.second)) + "\n";
    return out;
}
