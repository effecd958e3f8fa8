/*
 * Gives each test its own folder and translates between host and engine paths. The constructor
 * creates the folder by its host path, which the destructor later uses to remove it, and converts
 * that path once for Path and Join. The free functions let a test check results from either side,
 * through the host's calls or the engine's file layer.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "archive/file_access.h"
#include "paths/bounded_text.h"
#include "paths/host_path.h"

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> folderCounter{0};

}  // namespace

TempFolder::TempFolder() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = fs::current_path();
    // Time and a counter keep folders of parallel test runs apart.
    auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fs::path candidate = base / ("zelto-test-" + std::to_string(stamp) + "-" +
                                     std::to_string(folderCounter++));
        // An existing folder makes this return false without an error, so a taken name leads to
        // another try with the next counter value.
        if (fs::create_directory(candidate, error) && !error) {
            hostPath_ = candidate.u8string();
            break;
        }
    }
    char engine[PATH_CAPACITY];
    ToEnginePath(hostPath_.c_str(), engine, sizeof engine);
    enginePath_ = engine;
}

TempFolder::~TempFolder() {
    if (hostPath_.empty()) return;
    // Rights are added to a folder before increment descends into it. Errors end the loop, but
    // removal is still tried.
    std::error_code error;
    // Read-only files and folders (as tests leave them) would block the removal.
    for (auto it = fs::recursive_directory_iterator(hostPath_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(hostPath_, error);
}

const char* TempFolder::Path() const { return enginePath_.c_str(); }

std::string TempFolder::Join(const char* relative) const { return enginePath_ + "\\" + relative; }

std::string HostOf(const std::string& enginePath) {
    char host[PATH_CAPACITY];
    ToHostPath(enginePath.c_str(), host, sizeof host);
    return host;
}

std::string ReadEngineText(const std::string& enginePath) {
    FileHandle file = FileOpen(enginePath.c_str(), "rb");
    if (file == INVALID_FILE_HANDLE) return "<missing>";
    std::string text(1 << 16, '\0');
    std::int32_t n = FileRead(file, &text[0], static_cast<std::uint32_t>(text.size()));
    FileClose(file);
    // A failed read gives empty text, as an empty file does.
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}
