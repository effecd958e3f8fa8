// zelto-unpack settings ARCHIVE -o DIR: the configuration block of a
// distributed executable as a project file, DIR/NAME.ini, with the language
// texts it carries beside it, DIR/NAME.lang.ini, so that
//   zelto-pack --project DIR/NAME.ini INPUT -o OUTPUT
// writes the same block. The icon, version information and manifest are
// resources of the stub, not part of the block, and are not written.
//
// The record is read raw, field by field as the builder wrote it (not
// capped as the stub reads it), and the project text is read back with
// zelto-pack's own parser before anything is written: a record zelto-pack
// cannot reproduce (written by another builder, an older block version) is
// still exported, with a warning that names the fields that will differ.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/code_page.h"
#include "archive/file_access.h"
#include "archive/little_endian.h"
#include "paths/bounded_text.h"
#include "paths/folder_creation.h"
#include "paths/host_path.h"
#include "paths/path_utils.h"
#include "paths/temp_name.h"
#include "paths/utf8_text.h"
#include "startup/config_block.h"
#include "startup/result_codes.h"
#include "tools/pack/pack_options.h"
#include "tools/pack/project_file.h"
#include "tools/unpack/commands.h"
#include "tools/unpack/engine_path.h"
#include "tools/unpack/open_errors.h"
#include "tools/unpack/terminal.h"

namespace {

constexpr char PROJECT_SUFFIX[] = ".ini";
constexpr char LANGUAGE_SUFFIX[] = ".lang.ini";
constexpr char TEMP_SUFFIX[] = ".~tmp";

// The longest record the builder writes: every text at its cap of
// characters, four bytes each.
constexpr std::size_t RECORD_MOST = 0
#define SETTINGS_VALUE(name, since, written) +4
#define SETTINGS_TEXT(name, since, cap, size) +4 + (cap)*UTF8_MAX_CHARACTER_BYTES
#include "startup/settings_fields.inc"
    ;

struct Block {
    std::uint32_t version = 0;
    std::string languageText;
    std::vector<unsigned char> record;  // the bytes read as the record
    bool recordCut = false;             // the file ended inside it
    pack::PackSettings settings;
};

std::string Utf8Of(const unsigned char* bytes, std::size_t length, std::uint32_t version) {
    if (BlockTextEncoding(version) == TextEncoding::UTF8) return std::string(bytes, bytes + length);
    std::string out(length * 3 + 1, '\0');
    Windows1252ToUtf8(reinterpret_cast<const char*>(bytes), length, &out[0], out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The record in bytes [0, n) as the builder lays it out. A field the block's
// version lacks, or that the file cuts off, is 0 or empty, as for the stub.
// Gives the empty text, or why the record is none the builder writes.
std::string ParseRecord(const unsigned char* p, std::size_t n, Block* block) {
    const std::uint32_t version = block->version;
    pack::PackSettings& s = block->settings;
    s.blockVersion = version;
    std::size_t at = 0;
    bool cut = false;
    auto value = [&](std::uint32_t* out) {
        *out = 0;
        if (cut || n - at < 4) {
            cut = true;
            return;
        }
        *out = ReadLE32(p + at);
        at += 4;
    };
    std::string problem;
    auto text = [&](std::string* out, std::uint32_t cap, const char* name) {
        std::uint32_t count = 0;
        value(&count);
        const std::uint32_t most = BlockTextEncoding(version) == TextEncoding::UTF8 ? cap * UTF8_MAX_CHARACTER_BYTES : cap;
        if (count > most && problem.empty())
            problem = std::string(name) + " holds " + std::to_string(count) + " bytes, more than the stub reads (" +
                      std::to_string(most) + ")";
        if (count > n - at) {
            cut = true;
            count = static_cast<std::uint32_t>(n - at);
        }
        *out = Utf8Of(p + at, count, version);
        at += count;
    };
#define SETTINGS_VALUE(name, since, written) \
    if (version >= since) value(&s.name);    \
    else s.name = 0;
#define SETTINGS_TEXT(name, since, cap, size) \
    if (version >= since) text(&s.name, cap, #name);
#include "startup/settings_fields.inc"
    block->record.assign(p, p + at);
    block->recordCut = cut;
    return problem;
}

// Finds the block as the stub does and reads its text and record. Gives the
// empty text, or the problem with *exitCode.
std::string ReadBlock(FileHandle file, Block* block, int* exitCode) {
    *exitCode = static_cast<int>(ExitCodeFor(RC_BAD_DATA));
    std::vector<unsigned char> window(SCAN_WINDOW);
    std::int32_t got = -1;
    if (FileSeek(file, SCAN_START, SEEK_FROM_START) == SCAN_START) got = FileRead(file, window.data(), SCAN_WINDOW);
    std::int64_t at = got > 0 ? FindBlockHeader(window.data(), got) : -1;
    if (at < 0) {
        *exitCode = static_cast<int>(ExitCodeFor(RC_NOT_AN_ARCHIVE));
        return "no configuration block (not packed by zelto-pack)";
    }
    block->version = ReadLE32(&window[static_cast<std::size_t>(at) + BLOCK_VERSION_OFFSET]);
    const std::uint32_t textLength = ReadLE32(&window[static_cast<std::size_t>(at) + BLOCK_TEXT_LENGTH_OFFSET]);
    const std::int64_t textStart = SCAN_START + at + static_cast<std::int64_t>(BLOCK_HEADER_SIZE);
    std::vector<unsigned char> rest(textLength + RECORD_MOST);
    got = FileSeek(file, textStart, SEEK_FROM_START) == textStart
              ? FileRead(file, rest.data(), static_cast<std::uint32_t>(rest.size()))
              : -1;
    if (got < static_cast<std::int32_t>(textLength)) return "the language text is cut short";
    block->languageText = Utf8Of(rest.data(), textLength, block->version);
    return ParseRecord(rest.data() + textLength, static_cast<std::size_t>(got) - textLength, block);
}

// The fields in which two settings differ, by name.
std::string DifferingFields(const pack::PackSettings& a, const pack::PackSettings& b) {
    std::string out;
#define SETTINGS_VALUE(name, since, written) \
    if (a.name != b.name) out += std::string(out.empty() ? "" : ", ") + #name;
#define SETTINGS_TEXT(name, since, cap, size) \
    if (a.name != b.name) out += std::string(out.empty() ? "" : ", ") + #name;
#include "startup/settings_fields.inc"
    return out;
}

// What packing from the project text would change, or the empty text.
std::string RoundTripDifference(const Block& block, const std::string& projectText) {
    PackRequest again;
    std::string problem = ApplyProjectText(projectText, "project", "", &again);
    if (!problem.empty()) return "zelto-pack would refuse the project file (" + problem + ")";
    if (pack::SettingsRecord(again.settings) == block.record) return "";
    std::string out;
    if (block.version != again.settings.blockVersion)
        out = "the block is version " + std::to_string(block.version) + ", zelto-pack writes version " +
              std::to_string(again.settings.blockVersion);
    if (block.recordCut) out += std::string(out.empty() ? "" : "; ") + "the record is cut short";
    std::string fields = DifferingFields(block.settings, again.settings);
    if (!fields.empty()) out += std::string(out.empty() ? "" : "; ") + "no option gives " + fields + " as stored";
    return out.empty() ? "the record's bytes differ" : out;
}

// Writes text to path through a temporary file beside it, so that a failed
// write leaves no half file.
bool WriteWhole(const char* folder, const char* path, const std::string& text) {
    char temp[PATH_CAPACITY];
    // The empty file MakeTempName leaves holds the name for us alone.
    if (!MakeTempName(folder, TEMP_SUFFIX, temp, sizeof temp)) return false;
    FileHandle out = FileOpen(temp, "wb");
    if (out == INVALID_FILE_HANDLE) {
        FileDelete(temp);
        return false;
    }
    bool written = FileWrite(out, text.data(), static_cast<std::uint32_t>(text.size())) ==
                   static_cast<std::int32_t>(text.size());
    written = FileClose(out) == 1 && written;
    if (written && FileReplace(temp, path)) return true;
    FileDelete(temp);
    return false;
}

int Fail(int exitCode, const std::string& text) {
    PrintTo(stderr, "zelto-unpack: error: %s\n", text.c_str());
    return exitCode;
}

}  // namespace

int RunSettingsCommand(int argc, char** argv) {
    const char* archive = nullptr;
    const char* folder = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 || std::strcmp(argv[i], "--output") == 0) {
            if (i + 1 >= argc) return UsageMistake("-o needs a folder");
            folder = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return UsageMistake((std::string("unknown option '") + argv[i] + "'").c_str());
        } else if (archive) {
            return UsageMistake("settings takes one archive");
        } else {
            archive = argv[i];
        }
    }
    if (!archive || !archive[0]) return UsageMistake("no archive given");
    if (!folder || !folder[0]) return UsageMistake("no folder given (-o DIR)");

    const int accessFailure = static_cast<int>(ExitCodeFor(RC_ACCESS_DENIED));
    char archivePath[PATH_CAPACITY];
    char folderPath[PATH_CAPACITY];
    if (!EnginePathOf(archive, archivePath, sizeof archivePath))
        return Fail(accessFailure, std::string(archive) + ": path too long");
    if (!EnginePathOf(folder, folderPath, sizeof folderPath))
        return Fail(accessFailure, std::string(folder) + ": path too long");
    if (!ArchiveOpens(archive)) return accessFailure;
    FileHandle file = FileOpen(archivePath, "rb");
    if (file == INVALID_FILE_HANDLE) return Fail(accessFailure, std::string("cannot open ") + archive);
    Block block;
    int exitCode = 0;
    std::string problem = ReadBlock(file, &block, &exitCode);
    FileClose(file);
    if (!problem.empty()) return Fail(exitCode, std::string(archive) + ": " + problem);

    // NAME.ini and NAME.lang.ini, after the executable's name without its extension.
    char source[PATH_CAPACITY];
    char name[PATH_CAPACITY];
    GetFileName(archivePath, source, sizeof source);
    CopyText(name, sizeof name, source);
    if (char* dot = std::strrchr(name, '.')) *dot = '\0';
    const std::string languageFile = std::string(name) + LANGUAGE_SUFFIX;
    const std::string projectText = ProjectText(block.settings, languageFile, source, std::string(name) + PROJECT_SUFFIX);
    std::string difference = RoundTripDifference(block, projectText);
    if (!difference.empty())
        PrintTo(stderr, "zelto-unpack: warning: packing from the project file gives another settings record: %s\n",
                difference.c_str());

    AppendSeparator(folderPath);
    const std::string projectPath = std::string(folderPath) + name + PROJECT_SUFFIX;
    const std::string languagePath = std::string(folderPath) + languageFile;
    if (projectPath.size() >= PATH_CAPACITY || languagePath.size() >= PATH_CAPACITY)
        return Fail(accessFailure, "path too long");
    if (!CreateFolderPath(folderPath)) return Fail(accessFailure, std::string("cannot create the folder ") + folder);
    for (const auto& [path, text] : {std::pair(languagePath, block.languageText), std::pair(projectPath, projectText)}) {
        char shown[PATH_CAPACITY];
        ToHostPath(path.c_str(), shown, sizeof shown);
        if (!WriteWhole(folderPath, path.c_str(), text)) return Fail(accessFailure, std::string("cannot write ") + shown);
    }
    PrintTo(stdout, "zelto-unpack: wrote %s%s and %s in %s\n", name, PROJECT_SUFFIX, languageFile.c_str(), folder);
    return 0;
}
