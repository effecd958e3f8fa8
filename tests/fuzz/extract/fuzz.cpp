// Fuzz target of a whole extraction: each input is an archive file, opened
// and extracted with folders kept into a fresh destination, as a run does,
// with callbacks that answer every question at once and always alike; a run
// that succeeds is made a second time over its own files. Beyond
// the sanitizers' checks it enforces what a hostile archive must never break:
// - nothing appears outside the destination (the folders of the work folder
//   above it are listed after each run, and checked by mode);
// - when the run fails inside an entry, no file of that entry is left, and a
//   file the entry was to replace is left exactly as it was;
// - the run ends: the output is capped by the progress callback, which
//   cancels past OUTPUT_LIMIT bytes, so a deflate bomb costs bounded time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_context.h"
#include "archive/entry_list.h"
#include "paths/host_path.h"

namespace fs = std::filesystem;

namespace {

// Beyond this much output an input only costs time and disk.
constexpr std::uint64_t OUTPUT_LIMIT = 16u << 20;
// The password the seeds were encrypted with (make_seeds.py).
constexpr char SEED_PASSWORD[] = "secret";

// The work folder holds the input and, three levels down, the destination,
// so that an entry climbing one or two levels out still lands inside the
// walked folder: root/input.zip, root/outer/inner/dest/...
struct Layout {
    fs::path root;
    fs::path input;
    fs::path outer;
    fs::path inner;
    fs::path destination;
};

// The work folder is made once per process; the name is taken by creating
// it, so parallel workers never share one.
const Layout& Folders() {
    static const Layout layout = [] {
        Layout l;
        std::error_code error;
        fs::path base = fs::temp_directory_path(error);
        if (error) base = fs::current_path();
        const auto stamp = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned attempt = 0; l.root.empty() && attempt < 100000; ++attempt) {
            fs::path candidate = base / ("zelto-fuzz-extract-" + std::to_string(stamp) + "-" +
                                         std::to_string(attempt));
            if (fs::create_directory(candidate, error) && !error) l.root = candidate;
        }
        l.input = l.root / "input.zip";
        l.outer = l.root / "outer";
        l.inner = l.outer / "inner";
        l.destination = l.inner / "dest";
        return l;
    }();
    return layout;
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Folders moved aside because something in them could not be removed.
constexpr char SET_ASIDE_PREFIX[] = "set-aside-";

// Removes what folder holds, depth first, and gives whether all of it went.
// A name the path class reads as rooted (on win32 "::x" looks like a drive)
// is joined to its folder wrongly, and the joined path names some other
// place: such an entry is never touched, and its folder stays.
bool RemoveContents(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> children;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        children.push_back(it->path());
    if (error) return false;
    bool whole = true;
    for (const fs::path& child : children) {
        if (child.parent_path() != folder || child.filename().has_root_name()) {
            whole = false;
            continue;
        }
        // Read-only files and folders left by an entry's attributes would block the removal.
        fs::permissions(child, fs::perms::owner_all, fs::perm_options::add, error);
        if (fs::is_directory(fs::symlink_status(child, error)) && !RemoveContents(child)) {
            whole = false;
            continue;
        }
        if (!fs::remove(child, error)) whole = false;
    }
    return whole;
}

// Removes folder, or moves it aside into root when part of it must stay.
void RemoveTree(const fs::path& root, const fs::path& folder) {
    static unsigned setAside = 0;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) return;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    if (RemoveContents(folder) && fs::remove(folder, error)) return;
    if (folder == root) return;  // at exit: what stays, stays
    fs::rename(folder, root / (SET_ASIDE_PREFIX + std::to_string(setAside++)), error);
    if (error) Fail("cannot clear the destination", folder.u8string());
}

void RemoveWorkFolder() { RemoveTree(Folders().root, Folders().root); }

fs::perms ModeOf(const fs::path& path) {
    std::error_code error;
    return fs::status(path, error).permissions();
}

// What the callbacks saw during one run.
struct RunLog {
    std::uint64_t produced;
    int passwordsAsked;
    bool entryStarted;
    char lastTarget[PATH_CAPACITY];
    bool targetExisted;          // a file stood at lastTarget when its entry started
    std::string targetContent;   // and held this
};
RunLog runLog;
// The files of the destination, by host path, as the entries before the one
// announced last left them: worker threads may write an entry before it is
// announced, so what stood at its target is known from before the run and
// from the entries that ended before it, not from the disk at its start.
std::map<std::string, std::string> filesBefore;

bool ReadWhole(const char* host, std::string* out) {
    std::FILE* file = std::fopen(host, "rb");
    if (file == nullptr) return false;
    out->clear();
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out->append(chunk, n);
    std::fclose(file);
    return true;
}
// The archive of the current run, for the callbacks.
const ArchiveContext* currentArchive = nullptr;

int OnFileStarting(std::uint32_t, const char*, const char* targetPath) {
    // The entry announced before has ended: its target holds what it left.
    if (runLog.entryStarted) {
        char previous[PATH_CAPACITY];
        ToHostPath(runLog.lastTarget, previous, sizeof previous);
        std::string content;
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(previous, error)) && ReadWhole(previous, &content))
            filesBefore[previous] = content;
        else
            filesBefore.erase(previous);
    }
    runLog.entryStarted = true;
    std::strncpy(runLog.lastTarget, targetPath, sizeof runLog.lastTarget - 1);
    runLog.lastTarget[sizeof runLog.lastTarget - 1] = '\0';
    char host[PATH_CAPACITY];
    ToHostPath(runLog.lastTarget, host, sizeof host);
    const auto before = filesBefore.find(host);
    runLog.targetExisted = before != filesBefore.end();
    if (runLog.targetExisted) runLog.targetContent = before->second;
    return 1;
}

void NoteFilesBefore(const fs::path& destination) {
    filesBefore.clear();
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(destination, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string content;
        if (fs::is_regular_file(it->symlink_status(error)) && ReadWhole(it->path().string().c_str(), &content))
            filesBefore[it->path().string()] = content;
    }
}

// The seed password once per run, then a cancel: a wrong password costs one
// more question, never an endless loop.
int OnAskForPassword(std::uint32_t, const char*, char* answer, const char*) {
    if (runLog.passwordsAsked++ > 0) return 0;
    std::strcpy(answer, SEED_PASSWORD);
    return 1;
}

int OnFileProgress(std::uint32_t, std::uint32_t, std::uint32_t chunkSize) {
    runLog.produced += chunkSize;
    return runLog.produced > OUTPUT_LIMIT ? 0 : 1;
}

ReplaceAnswer OnConfirmOverwrite(std::uint32_t, const FileInfo*, const FileInfo*) {
    return ReplaceAnswer::REPLACE;
}

// Cancels. Asked with no output file open, the prompt is for the next
// entry's volume, before that entry is announced: the run then fails behind
// the last announced entry, which stays complete.
int OnAskForVolume(std::uint32_t, char*, std::uint32_t, std::int32_t, std::int32_t) {
    if (currentArchive->outputFile == INVALID_FILE_HANDLE) runLog.entryStarted = false;
    return 0;
}

UiCallbacks AutomaticAnswers() {
    UiCallbacks table;
    std::memset(&table, 0, sizeof table);
    table.fileStarting.function = OnFileStarting;
    table.askForPassword.function = OnAskForPassword;
    table.fileProgress.function = OnFileProgress;
    table.confirmOverwrite.function = OnConfirmOverwrite;
    table.askForVolume.function = OnAskForVolume;
    return table;
}

// folder holds nothing but the expected entries. Each folder on the way is
// listed on its own: a name like "::x" would make a joined path drop its
// parent (a drive-like root on win32), so deeper paths are not compared.
void CheckFolderHolds(const fs::path& folder, const fs::path& first, const fs::path& second) {
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const fs::path& p = it->path();
        if (p == first || p == second) continue;
        if (folder == Folders().root && p.filename().u8string().rfind(SET_ASIDE_PREFIX, 0) == 0) continue;
        Fail("written outside the destination", p.u8string());
    }
}

// Nothing beside the input and the folders on the way to the destination.
void CheckNothingOutside(const Layout& l) {
    CheckFolderHolds(l.root, l.input, l.outer);
    CheckFolderHolds(l.outer, l.inner, l.inner);
    CheckFolderHolds(l.inner, l.destination, l.destination);
}

// Codes recorded before the failing entry was announced: no file of it exists.
bool FailedBeforeEntryStarted(ResultCode result) {
    return result == RC_TARGET_IS_ARCHIVE || result == RC_VOLUME_MISSING;
}

void CheckFailedEntryRemoved(ResultCode result) {
    if (result == RC_OK || !runLog.entryStarted || FailedBeforeEntryStarted(result)) return;
    // A folder entry's target ends in '\' and it leaves no file; a file of that
    // name without the '\' is an earlier entry's and stays.
    const std::size_t length = std::strlen(runLog.lastTarget);
    if (length > 0 && runLog.lastTarget[length - 1] == '\\') return;
    char host[PATH_CAPACITY];
    ToHostPath(runLog.lastTarget, host, sizeof host);
    std::error_code error;
    const std::string detail = std::string(host) + " (result " + std::to_string(result) + ")";
    // A folder of that name may stand there (a file entry over a folder entry).
    const bool fileThere = fs::is_regular_file(fs::symlink_status(host, error));
    if (!runLog.targetExisted) {
        if (fileThere) Fail("the failed entry's file was left behind", detail);
        return;
    }
    std::string now;
    if (!fileThere || !ReadWhole(host, &now) || now != runLog.targetContent)
        Fail("the file the failed entry was to replace changed", detail);
}

// One run as the stub makes it: Open, options, "*.*", Extract, Close.
ResultCode RunOnce(const char* inputPath, const char* destination) {
    runLog = RunLog();
    NoteFilesBefore(Folders().destination);
    const UiCallbacks table = AutomaticAnswers();
    ArchiveContext archive;
    currentArchive = &archive;
    archive.SetUiCallbacks(&table);
    ResultCode result = archive.Open(inputPath);
    if (result == RC_OK) {
        ExtractOptions options;
        std::memset(&options, 0, sizeof options);
        options.size = EXTRACT_OPTIONS_SIZE;
        options.keepFolders = 1;
        std::strcpy(options.destination, destination);
        archive.SetOptions(OPTIONS_KIND_EXTRACT, &options);
        PatternList* include = NewList(&archive, LIST_KIND_PATTERN);
        if (include == nullptr || AddPattern(&archive, include, "*.*") != RC_OK) Fail("no pattern list", "");
        archive.Extract(include, nullptr, nullptr);
        result = archive.GetResult();
        FreeList(&archive, include);
        if (runLog.produced > OUTPUT_LIMIT + (1u << 20) && result != RC_ABORTED)
            Fail("the run went on past the output limit", std::to_string(runLog.produced));
    }
    archive.Close();
    currentArchive = nullptr;
    return result;
}

void CheckRun(const Layout& l, const fs::perms (&modes)[3], ResultCode result) {
    CheckNothingOutside(l);
    if (ModeOf(l.root) != modes[0] || ModeOf(l.outer) != modes[1] || ModeOf(l.inner) != modes[2])
        Fail("attributes changed outside the destination", l.root.string());
    CheckFailedEntryRemoved(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Layout& l = Folders();
    if (l.root.empty()) Fail("cannot make a work folder", "");
    // Registered after the layout exists, so it runs before the layout goes.
    static const bool removedAtExit = std::atexit(RemoveWorkFolder) == 0;
    (void)removedAtExit;
    std::error_code error;
    RemoveTree(l.root, l.destination);
    fs::create_directories(l.destination, error);
    if (error) Fail("cannot make the destination", l.destination.string());
    const fs::perms modes[] = {ModeOf(l.root), ModeOf(l.outer), ModeOf(l.inner)};

    std::FILE* f = std::fopen(l.input.string().c_str(), "wb");
    if (f == nullptr) Fail("cannot write the input", l.input.string());
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    char inputPath[PATH_CAPACITY];
    char destination[PATH_CAPACITY];
    ToEnginePath(l.input.string().c_str(), inputPath, sizeof inputPath);
    ToEnginePath(l.destination.string().c_str(), destination, sizeof destination);

    // A run that succeeded goes again over its own files, as a user who
    // extracts twice: every file then meets the replace question.
    const ResultCode first = RunOnce(inputPath, destination);
    CheckRun(l, modes, first);
    if (first == RC_OK) CheckRun(l, modes, RunOnce(inputPath, destination));
    return 0;
}
