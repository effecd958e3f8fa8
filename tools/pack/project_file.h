// A project file: zelto-pack's options in an INI file (UTF-8) that can be
// kept beside the product, read with --project and written by zelto-unpack
// settings. Its form:
//
//   ; a comment (also '#'), on a line of its own
//   [zelto-pack]                 the options: their long names without the dashes
//   input = dist                 the folder or .zip to pack
//   dest = %Programs%\Tool       a value is taken as it stands, blanks at its ends dropped
//   message = "Line one\nTwo"    quoted: blanks kept, and \\ \" \n \r \t are escapes
//   unattended = yes             a flag: yes or no (also true/false, 1/0)
//   [version-info]               the repeatable --version-info, one key a property
//   FileVersion = 2.5.1.0
//
// A key given twice in a section, an unknown section or key, and a bad value
// are refused with the file and line. Paths (input, output, stub, a lang
// file, password-file, icon) count from the project file's own folder.
#pragma once
#include <string>
#include <vector>

#include "tools/pack/config_block_writer.h"

struct PackRequest;

constexpr char PROJECT_OPTIONS_SECTION[] = "zelto-pack";
constexpr char PROJECT_VERSION_INFO_SECTION[] = "version-info";
constexpr char PROJECT_INPUT_KEY[] = "input";

struct ProjectEntry {
    std::string section;
    std::string key;
    std::string value;  // escapes resolved
    int line;
};

// The entries of a project text in file order. Gives the empty text, or the
// problem with *line set to its line.
std::string ParseProjectText(const std::string& text, std::vector<ProjectEntry>* entries, int* line);

// The value as a project file writes it, so that ParseProjectText gives text
// back exactly: as it stands when it can, else quoted with escapes.
std::string ProjectValue(const std::string& text);

// Applies the project text under the options already in the request (the
// command line's come after). label names the file in problems ("FILE:LINE:
// ..."); folder is the project file's own, where relative paths start
// (empty: the current one). Gives the empty text, or the problem.
std::string ApplyProjectText(const std::string& text, const std::string& label, const std::string& folder,
                             PackRequest* request);
// The same for a file read from path.
std::string ApplyProjectFile(const std::string& path, PackRequest* request);

// A project text that packs into the given settings record, with the
// language texts in languageFile (a name beside the project file). source
// names the executable the settings came from and projectFile the text's
// own name, for the opening comment.
std::string ProjectText(const pack::PackSettings& settings, const std::string& languageFile,
                        const std::string& source, const std::string& projectFile);
