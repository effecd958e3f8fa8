// The stub's own steps, in its order, for one entry: the destination as the
// run's options hold it (separator stripped, then appended), the target
// built by BuildTargetPath, then resolved and checked by ResolveEntryTarget,
// and the temporary file a replacing entry is decoded into.
// Only the buffer is larger here, so that a target the stub's buffer would
// cut shows its full length instead of passing cut.
#include "tools/pack/target_paths.h"

#include <cstring>
#include <vector>

#include "archive/archive_context.h"
#include "archive/entry_list.h"
#include "archive/entry_names.h"
#include "archive/zip_format.h"
#include "extract/entry_output.h"
#include "paths/bounded_text.h"
#include "paths/full_path.h"
#include "paths/path_utils.h"
#include "paths/placeholders.h"
#include "paths/temp_name.h"
#include "startup/config_block.h"

namespace {

// The longest usual form of each placeholder's folder, by folder id.
struct LongestFolder {
    int folderId;
    const char* folder;
};
constexpr LongestFolder LONGEST_FOLDERS[] = {
    {FOLDER_ID_PROGRAMS, "C:\\Program Files (x86)"},
    {FOLDER_ID_COMMON_FILES, "C:\\Program Files (x86)\\Common Files"},
    {FOLDER_ID_APP_DATA, "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\AppData\\Roaming"},
    {FOLDER_ID_LOCAL_APP_DATA, "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\AppData\\Local"},
    {FOLDER_ID_DOCUMENTS, "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\Documents"},
    {FOLDER_ID_SYSTEM, "C:\\Windows\\SysWOW64"},
    {FOLDER_ID_WINDOWS, "C:\\Windows"},
    {FOLDER_ID_TEMP, "C:\\Users\\UUUUUUUUUUUUUUUUUUUU\\AppData\\Local\\Temp\\"},
};
static_assert(sizeof LONGEST_FOLDERS / sizeof LONGEST_FOLDERS[0] == PLACEHOLDER_COUNT, "a folder for every placeholder");

// Room for any target the stub's buffer would cut: the longest
// destination setting and the longest converted name both fit a path buffer.
constexpr std::size_t WIDE_TARGET_CAPACITY = 3 * PATH_CAPACITY;

bool IsRooted(const std::string& path) {
    char root[PATH_CAPACITY];
    return GetRootPath(path.c_str(), root, sizeof root);
}

// The UTF-16 units of a UTF-8 text: one for each character, two for one
// beyond the Basic Multilingual Plane (a four-byte sequence).
std::size_t Utf16Units(const char* text, std::size_t length) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The units of the longest name in a path.
std::size_t LongestNameUnits(const std::string& path) {
    std::size_t longest = 0;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        std::size_t units = Utf16Units(path.data() + start, end - start);
        if (units > longest) longest = units;
        start = end + 1;
    }
    return longest;
}

}  // namespace

std::string LongestDestination(const pack::PackSettings& settings) {
    const std::string& given = settings.destinationFolder;
    if (settings.mode == MODE_PROGRAM_PARAMETERS) {
        if (given.empty()) return LONGEST_EXECUTABLE_FOLDER;
        if (const PlaceholderRow* row = MatchPlaceholder(given.c_str())) {
            char folder[PATH_CAPACITY] = "";
            for (const LongestFolder& longest : LONGEST_FOLDERS)
                if (longest.folderId == row->folderId) CopyText(folder, sizeof folder, longest.folder);
            AppendSeparator(folder);
            AppendText(folder, sizeof folder, PlaceholderRest(given.c_str()));
            return folder;
        }
    }
    if (IsRooted(given)) return given;
    return given.empty() ? std::string(LONGEST_EXECUTABLE_FOLDER)
                         : std::string(LONGEST_EXECUTABLE_FOLDER) + "\\" + given;
}

TargetResolver::TargetResolver(const std::string& destination) : archive_(new ArchiveContext) {
    ExtractOptions options;
    std::memset(&options, 0, sizeof options);
    options.size = EXTRACT_OPTIONS_SIZE;
    options.keepFolders = 1;
    CopyText(options.destination, sizeof options.destination, destination.c_str());
    StripSeparator(options.destination);
    archive_->SetOptions(OPTIONS_KIND_EXTRACT, &options);
}

TargetResolver::~TargetResolver() = default;

EntryTarget TargetResolver::Resolve(const std::string& name, std::uint32_t storedLength) const {
    EntryTarget target;
    if (storedLength > STORED_NAME_LIMIT) {
        target.verdict = TargetVerdict::NAME_CUT;
        target.length = storedLength;
        return target;
    }
    std::vector<char> built(WIDE_TARGET_CAPACITY);
    BuildTargetPath(archive_.get(), name.c_str(), built.data(), static_cast<std::uint32_t>(built.size()));
    target.length = std::strlen(built.data());
    if (target.length >= PATH_CAPACITY) {
        target.verdict = TargetVerdict::TOO_LONG;
        return target;
    }
    char resolved[PATH_CAPACITY];
    CopyText(resolved, sizeof resolved, built.data());
    EntryRecord entry;
    std::memset(&entry, 0, sizeof entry);
    char entryName[PATH_CAPACITY];
    CopyText(entryName, sizeof entryName, name.c_str());
    entry.name = entryName;
    if (!ResolveEntryTarget(archive_.get(), &entry, resolved, sizeof resolved)) {
        target.verdict = TargetVerdict::REFUSED;
        return target;
    }
    // The part below the resolved destination, which the containment rule
    // has just found to be the target's prefix.
    char folder[PATH_CAPACITY];
    ResolveFullPath(archive_->destination, folder, sizeof folder);
    AppendSeparator(folder);
    target.below = resolved + std::strlen(folder);
    target.length = LongestNameUnits(target.below);
    if (target.length > WINDOWS_NAME_UNITS) {
        target.verdict = TargetVerdict::NAME_TOO_LONG;
        return target;
    }
    // A file that exists is replaced through a temporary file beside it,
    // whose name (the most digits, the suffix) may be longer than its own.
    if (!name.empty() && name.back() != '\\') {
        char beside[PATH_CAPACITY];
        GetDirectoryPart(resolved, beside, sizeof beside);
        AppendSeparator(beside);
        target.length = std::strlen(beside) + TEMP_NAME_MAX_DIGITS + std::strlen(REPLACING_FILE_SUFFIX);
        if (target.length >= PATH_CAPACITY) target.verdict = TargetVerdict::REPLACEMENT_TOO_LONG;
    }
    return target;
}
