// Destination placeholders and the special-folder lookup behind them. The
// shell is asked first; systems whose shell does not know a folder get it
// from the registry (defaulting to the Windows folder) or from the kernel.
#include "paths/placeholders.h"

#include <cstring>

#include "paths/path_utils.h"
#include "paths/system_folders.h"

const PlaceholderRow PLACEHOLDER_TABLE[PLACEHOLDER_COUNT] = {
    {"%Programs%", FOLDER_ID_PROGRAMS},
    {"%CommonFiles%", FOLDER_ID_COMMON_FILES},
    {"%AppData%", FOLDER_ID_APP_DATA},
    {"%LocalAppData%", FOLDER_ID_LOCAL_APP_DATA},
    {"%Documents%", FOLDER_ID_DOCUMENTS},
    {"%System%", FOLDER_ID_SYSTEM},
    {"%Windows%", FOLDER_ID_WINDOWS},
    {"%Temp%", FOLDER_ID_TEMP},
};

namespace {

constexpr char CURRENT_VERSION_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Registry fallbacks for folders the shell could not give.
struct RegistryFallback {
    int folderId;
    RegistryRoot root;
    const char* key;
    const char* valueName;
};
constexpr RegistryFallback REGISTRY_FALLBACKS[] = {
    {FOLDER_ID_PROGRAMS, REGISTRY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "ProgramFilesDir"},
    {FOLDER_ID_COMMON_FILES, REGISTRY_LOCAL_MACHINE, CURRENT_VERSION_KEY, "CommonFilesDir"},
    {FOLDER_ID_APP_DATA, REGISTRY_CURRENT_USER, SHELL_FOLDERS_KEY, "AppData"},
    {FOLDER_ID_LOCAL_APP_DATA, REGISTRY_CURRENT_USER, SHELL_FOLDERS_KEY, "Local AppData"},
    // "Personal" is the value that names the documents folder.
    {FOLDER_ID_DOCUMENTS, REGISTRY_CURRENT_USER, SHELL_FOLDERS_KEY, "Personal"},
};

}  // namespace

bool ExpandPlaceholder(const char* destination, char* out, std::size_t capacity) {
    if (!destination || !destination[0]) return true;
    const PlaceholderRow* taken = MatchPlaceholder(destination);
    if (!taken) {
        if (out != destination) CopyText(out, capacity, destination);
        return true;
    }
    char folder[PATH_CAPACITY] = "";
    if (!ResolveFolderId(taken->folderId, folder, sizeof folder)) return false;
    AppendSeparator(folder);
    AppendText(folder, sizeof folder, PlaceholderRest(destination));
    CopyText(out, capacity, folder);
    return true;
}

bool ResolveFolderId(int id, char* out, std::size_t capacity) {
    if (id == FOLDER_ID_TEMP) {
        // Success whatever the platform answers; an answer that did not fit
        // leaves the empty text rather than whatever the buffer held.
        std::uint32_t length = capacity ? GetTempFolder(out, capacity) : 0;
        if (capacity && (length == 0 || length >= capacity)) out[0] = '\0';
        return true;
    }
    return LocateSpecialFolder(nullptr, id, out, capacity);
}

bool LocateSpecialFolder(void* ownerWindow, int id, char* out, std::size_t capacity) {
    if (capacity == 0 || !IsBufferWritable(out, capacity)) return false;
    out[0] = '\0';
    if (GetShellFolderPath(ownerWindow, id, out, capacity)) return true;

    char windows[REGISTRY_VALUE_CAPACITY] = "";
    GetWindowsFolder(windows, sizeof windows);
    if (id == FOLDER_ID_SYSTEM) return GetSystemFolder(out, capacity) != 0;
    if (id == FOLDER_ID_WINDOWS) return GetWindowsFolder(out, capacity) != 0;
    for (const RegistryFallback& fallback : REGISTRY_FALLBACKS) {
        if (fallback.folderId != id) continue;
        char value[REGISTRY_VALUE_CAPACITY];
        ReadRegistryString(fallback.root, fallback.key, fallback.valueName, windows, value, sizeof value);
        CopyText(out, capacity, value);
        return true;
    }
    return false;
}

bool ReadRegistryString(RegistryRoot root, const char* key, const char* valueName,
                        const char* defaultValue, char* out, std::size_t capacity) {
    if (capacity == 0 || !IsBufferWritable(out, capacity)) return false;
    std::memset(out, 0, capacity);
    if (!key) return false;
    RegistryKey opened;
    if (!RegistryOpenKey(root, key, &opened)) {
        if (defaultValue) CopyText(out, capacity, defaultValue);
        return false;
    }
    std::uint32_t size = 0;
    bool read = RegistryValueSize(opened, valueName, &size) &&
                RegistryReadValue(opened, valueName, out, static_cast<std::uint32_t>(capacity));
    RegistryCloseKey(opened);
    if (read) {
        out[capacity - 1] = '\0';  // a value that filled the buffer has no terminator of its own
        return true;
    }
    if (defaultValue) CopyText(out, capacity, defaultValue);
    return false;
}
