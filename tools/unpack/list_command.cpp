// zelto-unpack list ARCHIVE: the entries of a distributed executable, a
// plain ZIP or the last file of a split set, as the stub's engine reads
// them: one line per entry, then a total line, then the archive comment.
//
//   Size         Packed       Method     Encryption  CRC-32    Volume  Offset        Name
//   880          33           deflate    none        822bcf2d  0       60030         readme.txt
//   Total: 10 entries, 199910 bytes, 160061 packed
//
// Names are the engine's (backslashes, cleaned, in the host's page) and come
// last so that names with blanks stay readable. The offset is the local
// header's after the correction for data in front of the archive.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_context.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"
#include "paths/path_utils.h"
#include "startup/result_codes.h"
#include "tools/unpack/commands.h"
#include "tools/unpack/console_prompts.h"
#include "tools/unpack/open_errors.h"
#include "tools/unpack/terminal.h"

namespace {

struct MethodName {
    std::uint32_t method;
    const char* name;
};

// Compression methods by number (APPNOTE 4.4.5).
constexpr MethodName METHOD_NAMES[] = {
    {0, "stored"}, {1, "shrunk"}, {6, "imploded"}, {8, "deflate"}, {9, "deflate64"},
    {12, "bzip2"}, {14, "lzma"},  {93, "zstd"},    {95, "xz"},     {98, "ppmd"},
    {99, "aes"},
};

const char* const ENCRYPTION_NAMES[] = {"none", "zipcrypto", "aes128", "aes192", "aes256"};

void PrintMethod(std::uint32_t method, char* out, std::size_t capacity) {
    for (const MethodName& m : METHOD_NAMES) {
        if (m.method == method) {
            CopyText(out, capacity, m.name);
            return;
        }
    }
    FormatText(out, capacity, "m%u", static_cast<unsigned>(method));
}

void PrintEncryption(std::uint32_t kind, char* out, std::size_t capacity) {
    if (kind < sizeof ENCRYPTION_NAMES / sizeof ENCRYPTION_NAMES[0])
        CopyText(out, capacity, ENCRYPTION_NAMES[kind]);
    else
        FormatText(out, capacity, "e%u", static_cast<unsigned>(kind));
}

void PrintEntries(const EntryList* entries) {
    PrintTo(stdout, "%-12s %-12s %-10s %-11s %-8s  %-6s  %-13s %s\n", "Size", "Packed", "Method",
                "Encryption", "CRC-32", "Volume", "Offset", "Name");
    std::uint64_t total = 0;
    std::uint64_t packed = 0;
    for (const RecordNode* node = entries->first; node != nullptr; node = node->next) {
        const EntryRecord* e = static_cast<const EntryRecord*>(node->record);
        char method[16];
        char encryption[16];
        PrintMethod(e->method, method, sizeof method);
        PrintEncryption(e->encryption, encryption, sizeof encryption);
        char name[ESCAPED_CAPACITY];
        EscapeForTerminal(e->name, name, sizeof name, false);
        PrintTo(stdout, "%-12" PRIu64 " %-12" PRIu64 " %-10s %-11s %08" PRIx32 "  %-6" PRIu32
                    "  %-13" PRIu64 " %s\n",
                    e->uncompressedSize, e->compressedSize, method, encryption, e->crc32,
                    e->diskNumber, e->localHeaderOffset, name);
        total += e->uncompressedSize;
        packed += e->compressedSize;
    }
    PrintTo(stdout, "Total: %" PRIu32 " entries, %" PRIu64 " bytes, %" PRIu64 " packed\n",
                entries->count, total, packed);
}

// The comment as its lines, with every other control character escaped.
void PrintComment(const char* comment) {
    std::size_t length = std::strlen(comment);
    char* shown = static_cast<char*>(std::malloc(length * 4 + 1));
    if (shown == nullptr) return;
    EscapeForTerminal(comment, shown, length * 4 + 1, true);
    PrintTo(stdout, "Comment:\n%s\n", shown);
    std::free(shown);
}

}  // namespace

int RunListCommand(int argc, char** argv) {
    if (argc == 0 || argv[0][0] == '\0') return UsageMistake("no archive given");
    if (argc > 1) return UsageMistake("list takes one archive");
    if (argv[0][0] == '-') return UsageMistake((std::string("unknown option '") + argv[0] + "'").c_str());
    // A cut path would name another file: refuse it.
    if (std::strlen(argv[0]) >= PATH_CAPACITY) {
        PrintTo(stderr, "zelto-unpack: %s: path too long\n", argv[0]);
        return static_cast<int>(ExitCodeFor(RC_ACCESS_DENIED));
    }
    if (!ArchiveOpens(argv[0])) return static_cast<int>(ExitCodeFor(RC_ACCESS_DENIED));
    char archivePath[PATH_CAPACITY];
    ToEnginePath(argv[0], archivePath, sizeof archivePath);

    // Questions for missing volumes only when someone can answer them.
    UiCallbacks table;
    std::memset(&table, 0, sizeof table);
    if (InputIsTerminal()) table.askForVolume.function = ConsoleAskForVolume;

    ArchiveContext& archive = TheArchive();
    archive.SetUiCallbacks(&table);
    ResultCode code = archive.Open(archivePath);
    if (code == RC_OK) {
        PatternList* include = NewList(&archive, LIST_KIND_PATTERN);
        EntryList* entries = NewList(&archive, LIST_KIND_ENTRY);
        if (include != nullptr && entries != nullptr &&
            AddPattern(&archive, include, ALL_ENTRIES_PATTERN) == RC_OK &&
            archive.ReadDirectory(include, nullptr, nullptr, entries, nullptr) &&
            archive.GetResult() == RC_OK) {
            PrintEntries(entries);
            if (archive.comment != nullptr && archive.comment[0] != '\0') PrintComment(archive.comment);
        }
        FreeList(&archive, entries);
        FreeList(&archive, include);
    }
    code = archive.GetResult();
    std::fflush(stdout);
    if (code == RC_VOLUME_MISSING) ReportMissingVolume(&archive);
    archive.Close();
    if (code != RC_OK) ReportResultFailure(code);
    return static_cast<int>(ExitCodeFor(code));
}
