// Folders of a posix system in the engine's path form: the temporary folder
// from TMPDIR, the user's folders after the XDG base-directory conventions,
// fixed system folders for the rest. There is no registry.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "paths/host_path.h"
#include "paths/path_utils.h"
#include "paths/system_folders.h"

namespace {

// An engine path from a host path: '/tmp/x' is '\tmp\x'.
std::uint32_t EnginePath(const char* hostPath, const char* tail, char* out, std::size_t capacity) {
    // A capacity of 0 has no room even for a terminator, so strlen below would have nothing valid
    // to measure.
    if (capacity == 0) return 0;
    char host[PATH_CAPACITY];
    CopyText(host, sizeof host, hostPath);
    if (tail) AppendText(host, sizeof host, tail);
    ToEnginePath(host, out, capacity);
    return static_cast<std::uint32_t>(std::strlen(out));
}

// A variable set to an empty text counts as unset, so an empty TMPDIR still leads to '/tmp' and an
// empty XDG variable to the HOME fallback.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

// $variable, else $HOME/fallback.
bool UserFolder(const char* variable, const char* fallback, char* out, std::size_t capacity) {
    if (const char* value = Environment(variable)) return EnginePath(value, nullptr, out, capacity) != 0;
    const char* home = Environment("HOME");
    // Without HOME the fallback alone would name a folder at the root, such as '/.config'.
    if (!home) return false;
    return EnginePath(home, fallback, out, capacity) != 0;
}

}  // namespace

std::uint32_t GetTempFolder(char* out, std::size_t capacity) {
    const char* folder = Environment("TMPDIR");
    std::uint32_t length = EnginePath(folder ? folder : "/tmp", nullptr, out, capacity);
    // Needs room for the backslash and the terminator: '\tmp' has 4 characters, so it gains its
    // backslash from a capacity of 6 on.
    if (length > 0 && out[length - 1] != '\\' && length + 1 < capacity) {
        out[length++] = '\\';
        out[length] = '\0';
    }
    return length;
}

std::uint32_t GetWindowsFolder(char* out, std::size_t capacity) {
    return EnginePath("/usr", nullptr, out, capacity);
}

std::uint32_t GetSystemFolder(char* out, std::size_t capacity) {
    return EnginePath("/usr/lib", nullptr, out, capacity);
}

// Needs no window here. An id outside the cases is reported as unknown, and an empty result counts
// as not found.
bool GetShellFolderPath(void*, int id, char* out, std::size_t capacity) {
    switch (id) {
        case FOLDER_ID_APP_DATA: return UserFolder("XDG_CONFIG_HOME", "/.config", out, capacity);
        case FOLDER_ID_LOCAL_APP_DATA: return UserFolder("XDG_DATA_HOME", "/.local/share", out, capacity);
        case FOLDER_ID_DOCUMENTS: return UserFolder("XDG_DOCUMENTS_DIR", "/Documents", out, capacity);
        case FOLDER_ID_PROGRAMS: return EnginePath("/opt", nullptr, out, capacity) != 0;
        case FOLDER_ID_COMMON_FILES: return EnginePath("/usr/share", nullptr, out, capacity) != 0;
        case FOLDER_ID_SYSTEM: return GetSystemFolder(out, capacity) != 0;
        case FOLDER_ID_WINDOWS: return GetWindowsFolder(out, capacity) != 0;
        default: return false;
    }
}

bool IsBufferWritable(void* buffer, std::size_t) { return buffer != nullptr; }

std::uint32_t GetOwnExecutablePath(char* out, std::size_t capacity) {
    char host[PATH_CAPACITY];
    // readlink writes no terminator and cuts without an error, so a length that fills host cannot
    // be told from a cut path. Only a shorter one leaves room for the terminator set below.
    ssize_t length = readlink("/proc/self/exe", host, sizeof host);
    if (length <= 0) return 0;
    // Out stays unwritten here; the length alone tells the caller, which must test it before using
    // the text.
    if (static_cast<std::size_t>(length) >= sizeof host) return static_cast<std::uint32_t>(capacity);  // cut
    host[length] = '\0';
    return EnginePath(host, nullptr, out, capacity);
}

// Leaves *opened untouched, so a caller has no key to pass to the three functions below.
bool RegistryOpenKey(RegistryRoot, const char*, RegistryKey*) { return false; }
bool RegistryValueSize(RegistryKey, const char*, std::uint32_t*) { return false; }
bool RegistryReadValue(RegistryKey, const char*, char*, std::uint32_t) { return false; }
void RegistryCloseKey(RegistryKey) {}
