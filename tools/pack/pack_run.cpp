// The order of a run: every check that can refuse the input comes before the
// first byte is written, and the output appears only when it is complete.
#include "tools/pack/pack_run.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "archive/code_page.h"
#include "startup/text_numbers.h"
#include "tools/console/console_text.h"
#include "tools/pack/archive_survey.h"
#include "tools/pack/host_files.h"
#include "tools/pack/input_text.h"
#include "tools/pack/language_check.h"
#include "tools/pack/language_edit.h"
#include "tools/pack/offset_shift.h"
#include "tools/pack/output_file.h"
#include "tools/pack/pe_checksum.h"
#include "tools/pack/refusal_list.h"
#include "tools/pack/resource_editor.h"
#include "tools/pack/shipping_checks.h"
#include "tools/pack/zip_writer.h"
#include "archive/pe_image.h"

namespace {

constexpr char STUB_NAME[] = "zelto-stub.exe";
// A Windows executable begins with the DOS header's "MZ".
constexpr char EXECUTABLE_SIGNATURE[] = "MZ";
// Signatures a ZIP file begins with (APPNOTE 4.3.7, 4.3.16, 8.5.3 and 8.5.4):
// a local header, an empty archive's end record, the split marker and the
// marker of an archive that needed no splitting.
constexpr const char* ZIP_SIGNATURES[] = {"PK\x03\x04", "PK\x05\x06", "PK\x07\x08", "PK00"};

constexpr char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

struct Refusal {
    std::string text;
    int exitCode;
};

int Report(const Refusal& refusal) {
    PrintTo(stderr, "zelto-pack: error: %s\n", refusal.text.c_str());
    return refusal.exitCode;
}

Refusal BadInput(const std::string& text) { return {text, PACK_EXIT_BAD_INPUT}; }

// The first existing file of the candidates, or the empty text.
std::string FirstExisting(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates)
        if (FactsOf(candidate).kind == HostKind::FILE) return candidate;
    return "";
}

std::string InFolder(std::string folder, std::initializer_list<const char*> names) {
    for (const char* name : names) folder = JoinHostPath(folder, name);
    return folder;
}

// Where the data lies relative to the tool: installed (PREFIX/bin beside
// PREFIX/share/zelto), or in the build tree (the native tree beside the
// win32 one). Nothing of the machine that built it is compiled in.
std::string InstalledData() { return InFolder(HostToolFolder(), {"..", "share", "zelto"}); }

std::string StubPath(const std::string& given) {
    if (!given.empty()) return given;
    std::string tool = HostToolFolder();
    return FirstExisting({InFolder(InstalledData(), {STUB_NAME}), InFolder(tool, {STUB_NAME}),
                          InFolder(tool, {"..", "win32", STUB_NAME})});
}

std::string LanguagePath(const std::string& given) {
    if (!IsInstalledLanguage(given)) return given;
    std::string file = given + ".ini";
    return FirstExisting({InFolder(InstalledData(), {"lang", file.c_str()}), InFolder(HostToolFolder(), {"lang", file.c_str()})});
}

std::size_t CountCharacters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// Makes an option's text UTF-8 and checks it against its cap in characters.
bool TextOption(const char* option, std::string* text, std::size_t cap, Refusal* refusal) {
    std::string converted = AsUtf8(*text);
    std::size_t characters = CountCharacters(converted);
    if (characters > cap) {
        *refusal = BadInput(std::string(option) + " is " + std::to_string(characters) +
                            " characters long, more than its limit of " + std::to_string(cap));
        return false;
    }
    *text = converted;
    return true;
}

void CheckTextOptions(pack::PackSettings* s, std::vector<std::string>* refusals) {
    const struct {
        const char* option;
        std::string* text;
        std::size_t cap;
    } texts[] = {
        {"--caption", &s->messageCaption, SETTINGS_TEXT_CAP}, {"--message", &s->messageText, SETTINGS_MESSAGE_CAP},
        {"--info", &s->infoText, SETTINGS_TEXT_CAP},          {"--dest", &s->destinationFolder, SETTINGS_TEXT_CAP},
        {"--run", &s->runProgram, SETTINGS_TEXT_CAP},         {"--command", &s->command, SETTINGS_TEXT_CAP},
    };
    for (const auto& t : texts)
        if (Refusal refusal; !TextOption(t.option, t.text, t.cap, &refusal)) refusals->push_back(refusal.text);
}

bool LoadLanguage(const std::string& given, std::string* text, Refusal* refusal) {
    std::string path = LanguagePath(given);
    if (path.empty()) {
        *refusal = BadInput("the language texts '" + given + "' are not installed (lang/" + given + ".ini)");
        return false;
    }
    std::string raw;
    if (!ReadHostFile(path, &raw)) {
        *refusal = BadInput("cannot read the language file " + path + " (give en, de or a file)");
        return false;
    }
    // A byte-order mark is not part of the text.
    if (raw.compare(0, sizeof UTF8_BYTE_ORDER_MARK - 1, UTF8_BYTE_ORDER_MARK) == 0)
        raw.erase(0, sizeof UTF8_BYTE_ORDER_MARK - 1);
    *text = AsUtf8(raw);
    std::string warnings;
    std::string problem = LanguageTextProblem(*text, &warnings);
    if (!warnings.empty()) PrintTo(stderr, "zelto-pack: warning: %s", warnings.c_str());
    if (!problem.empty()) {
        *refusal = BadInput("language file " + path + ": " + problem);
        return false;
    }
    return true;
}

bool LoadStub(const std::string& given, std::string* stub, Refusal* refusal) {
    std::string path = StubPath(given);
    if (path.empty()) {
        *refusal = BadInput(std::string("cannot find ") + STUB_NAME + "; name it with --stub FILE");
        return false;
    }
    if (!ReadHostFile(path, stub)) {
        *refusal = BadInput("cannot read the stub " + path);
        return false;
    }
    if (stub->compare(0, 2, EXECUTABLE_SIGNATURE) != 0) {
        *refusal = BadInput("the stub " + path + " is not a Windows executable");
        return false;
    }
    // A signature covers the whole file, so it can only be made once the
    // archive is in place; an old one would be broken by the packing.
    PeLayout layout;
    if (ReadPeLayout(reinterpret_cast<const std::uint8_t*>(stub->data()), stub->size(), &layout) &&
        layout.certificateSize != 0) {
        *refusal = BadInput("the stub " + path + " is signed; sign after packing, never before");
        return false;
    }
    // The block must start inside the window the stub scans.
    const std::size_t lastStart = static_cast<std::size_t>(SCAN_START) + SCAN_WINDOW - BLOCK_HEADER_SIZE - 1;
    if (stub->size() > lastStart) {
        *refusal = BadInput("the stub " + path + " is too large: the configuration block would lie beyond "
                            "the part of the file the stub searches");
        return false;
    }
    // A stub that already carries a block would find that one first.
    if (stub->size() > static_cast<std::size_t>(SCAN_START)) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(stub->data());
        if (FindBlockHeader(bytes + SCAN_START, static_cast<std::int64_t>(stub->size()) - SCAN_START) >= 0) {
            *refusal = BadInput("the stub " + path + " already carries a configuration block");
            return false;
        }
    }
    return true;
}

bool ReadPassword(PackRequest* r, Refusal* refusal) {
    if (!r->passwordGiven) return true;
    std::string line;
    if (!r->passwordFile.empty()) {
        std::string file;
        if (!ReadHostFile(r->passwordFile, &file)) {
            *refusal = BadInput("cannot read the password file " + r->passwordFile);
            return false;
        }
        line = file.substr(0, file.find('\n'));
    } else if (r->passwordSource == "-") {
        std::getline(std::cin, line);
    } else {
        line = r->passwordSource;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string problem = PasswordBytes(line, &r->zip.password);
    if (!problem.empty()) {
        *refusal = BadInput(problem);
        return false;
    }
    return true;
}

bool StartsWithZipSignature(const std::string& path) {
    std::FILE* in = OpenHostFile(path, "rb");
    if (!in) return false;
    char head[4] = {};
    bool got = std::fread(head, 1, sizeof head, in) == sizeof head;
    std::fclose(in);
    if (!got) return false;
    for (const char* signature : ZIP_SIGNATURES)
        if (std::memcmp(head, signature, sizeof head) == 0) return true;
    return false;
}

// The last volume of a split set begins in the middle of some entry's data;
// what marks it as ZIP is the end record near its end (22 bytes plus a
// comment of at most 65535, APPNOTE 4.3.16).
constexpr std::uint64_t END_RECORD_REACH = 22 + 65535;

bool EndsWithEndRecord(const std::string& path, std::uint64_t size) {
    if (size < 22) return false;
    std::FILE* in = OpenHostFile(path, "rb");
    if (!in) return false;
    std::uint64_t reach = size < END_RECORD_REACH ? size : END_RECORD_REACH;
    std::string tail(static_cast<std::size_t>(reach), '\0');
    bool got = SeekHostFile(in, size - reach) && std::fread(&tail[0], 1, tail.size(), in) == tail.size();
    std::fclose(in);
    return got && tail.rfind(std::string("PK\x05\x06", 4)) != std::string::npos;
}

// The input's entries as the stub will see them, and every refusal of the
// input: a folder's walk and names, or a .zip input's reading.
void SurveyInput(const PackRequest& r, bool folderInput, std::vector<ZipItem>* items, ArchiveSurvey* survey,
                 std::vector<std::string>* refusals) {
    if (folderInput) {
        // A folder's list is taken before the output exists, so it never
        // holds the output's temporary file.
        WalkFolder(r.input, {r.output}, items, refusals);
        SurveyFolderItems(*items, survey, refusals);
    } else if (std::string problem = SurveyArchive(r.input, survey); !problem.empty()) {
        refusals->push_back(problem);
    }
}

// Every file the run reads, which the output must never replace.
std::vector<FileRead> FilesRead(const PackRequest& r) {
    return {{"the input", r.input},
            {"the stub", StubPath(r.stub)},
            {"the language file", LanguagePath(r.language)},
            {"the password file", r.passwordFile},
            {"the icon", r.branding.icon}};
}

}  // namespace

int RunPack(PackRequest r) {
    // Every check runs to its end and adds what it refuses here; the run
    // stops once they all have, before anything is written.
    std::vector<std::string> refusals;
    const HostFacts input = FactsOf(r.input);
    const bool folderInput = input.kind == HostKind::FOLDER;
    bool inputReadable = folderInput;
    if (input.kind == HostKind::MISSING) {
        refusals.push_back("input not found: " + r.input);
    } else if (!folderInput) {
        if (input.kind != HostKind::FILE)
            refusals.push_back("input is neither a file nor a folder: " + r.input);
        else if (!StartsWithZipSignature(r.input) && !EndsWithEndRecord(r.input, input.size))
            refusals.push_back("input is not a ZIP archive: " + r.input);
        else
            inputReadable = true;
        if (r.passwordGiven || r.methodGiven || r.levelGiven)
            refusals.push_back("--password, --method, --store and --level apply only to a folder input; "
                               "a .zip input is copied as it is");
    }

    // --check may be given without an output.
    if (!r.output.empty())
        if (std::string target = OutputTargetProblem(r.output, FilesRead(r), folderInput ? r.input : "");
            !target.empty())
            refusals.push_back(target);

    const Branding& b = r.branding;
    if (std::string title = TitleProblem(b.title); !title.empty()) refusals.push_back(title);

    std::string placeholder = UnknownPlaceholder(r.settings.destinationFolder);
    if (!placeholder.empty() && !r.noChecks)
        refusals.push_back("--dest begins with " + placeholder + ", a placeholder the stub does not know "
                           "(use %Programs%, %CommonFiles%, %AppData%, %LocalAppData%, %Documents%, "
                           "%System%, %Windows% or %Temp%)");
    const pack::PackSettings given = r.settings;  // as typed, for comparing with the entry names

    CheckTextOptions(&r.settings, &refusals);
    Refusal refusal;
    std::string stub;
    std::string language;
    if (!LoadStub(r.stub, &stub, &refusal)) {
        refusals.push_back(refusal.text);
    } else if (std::string branded = BrandStub(&stub, b); !branded.empty()) {
        refusals.push_back(branded);
    }
    if (!LoadLanguage(r.language, &language, &refusal)) refusals.push_back(refusal.text);
    if (!ReadPassword(&r, &refusal)) refusals.push_back(refusal.text);
    if (!b.title.empty()) language = ReplaceLanguageText(language, TEXT_MAIN_CAPTION.number, b.title);

    std::vector<ZipItem> items;
    ArchiveSurvey survey;
    if (inputReadable) SurveyInput(r, folderInput, &items, &survey, &refusals);
    if (inputReadable && !r.noChecks)
        for (std::string& problem : ShippingProblems(survey, given)) refusals.push_back(std::move(problem));
    if (!refusals.empty()) {
        PrintRefusals(refusals);
        return PACK_EXIT_BAD_INPUT;
    }
    if (r.checkOnly) {
        std::uint64_t size = survey.size;
        for (const ZipItem& item : items) size += item.size;
        const std::size_t count = survey.entries.size();
        PrintTo(stdout, "zelto-pack: checked %s: %zu %s, %llu bytes, nothing refused; nothing written\n",
                r.input.c_str(), count, count == 1 ? "entry" : "entries", static_cast<unsigned long long>(size));
        return PACK_EXIT_OK;
    }

    OutputFile out;
    std::string problem = BeginOutput(r.output, &out);
    if (!problem.empty()) return Report({problem, PACK_EXIT_FAILED});
    pack::Bytes head = pack::PaddedStub(pack::Bytes(stub.begin(), stub.end()));
    pack::Bytes block = pack::ConfigBlock(language, r.settings);
    if (!WriteOutput(&out, head.data(), head.size()) || !WriteOutput(&out, block.data(), block.size()))
        problem = "cannot write " + r.output;
    if (problem.empty() && folderInput) {
        ZipWritten zip;
        problem = WriteZip(items, r.zip, out.stream, r.output, head.size() + block.size(), &zip);
        if (problem.empty() && !TruncateOutput(&out, zip.end)) problem = "cannot write " + r.output;
        // The archive as written, read back: the counts of the line below,
        // and the checks once more on what the stub will really read.
        if (problem.empty()) {
            survey = ArchiveSurvey();
            problem = SurveyArchive(out.partPath, &survey);
            if (problem.empty() && !r.noChecks) refusals = ShippingProblems(survey, given);
            if (!problem.empty() || !refusals.empty()) {
                AbandonOutput(&out);
                if (!problem.empty()) refusals.push_back(problem);
                PrintRefusals(refusals);
                return PACK_EXIT_BAD_INPUT;
            }
        }
    } else if (problem.empty()) {
        problem = AppendArchiveAt(&out, r.input, head.size() + block.size());
    }
    if (problem.empty()) problem = StampPeChecksum(out.stream);
    std::uint64_t written = 0;
    if (problem.empty()) {
        written = static_cast<std::uint64_t>(TellHostFile(out.stream));
        problem = FinishOutput(&out);
    } else {
        AbandonOutput(&out);
    }
    if (!problem.empty()) return Report({problem, PACK_EXIT_FAILED});
    const std::size_t count = survey.entries.size();
    PrintTo(stdout, "zelto-pack: wrote %s: %zu %s, %llu bytes (%llu packed), %llu bytes in all\n",
                r.output.c_str(), count, count == 1 ? "entry" : "entries", static_cast<unsigned long long>(survey.size),
                static_cast<unsigned long long>(survey.packed), static_cast<unsigned long long>(written));
    return PACK_EXIT_OK;
}
