// Destination placeholders: a default destination may begin with a name such
// as "%AppData%" that stands for a system folder on the machine that runs the
// archive. The lookup goes through the shell first and then through fallbacks
// for systems whose shell does not know the folder.
#pragma once
#include <cstddef>
#include <cstring>

#include "paths/bounded_text.h"
#include "paths/path_utils.h"

// The platform's special-folder numbers used by the placeholders; -1 stands
// for the temporary folder.
constexpr int FOLDER_ID_TEMP = -1;
constexpr int FOLDER_ID_DOCUMENTS = 5;
constexpr int FOLDER_ID_APP_DATA = 26;
constexpr int FOLDER_ID_LOCAL_APP_DATA = 28;
constexpr int FOLDER_ID_WINDOWS = 36;
constexpr int FOLDER_ID_SYSTEM = 37;
constexpr int FOLDER_ID_PROGRAMS = 38;
constexpr int FOLDER_ID_COMMON_FILES = 43;

struct PlaceholderRow {
    const char* placeholder;
    int folderId;
};
constexpr int PLACEHOLDER_COUNT = 8;
// Tried in this order; the first that stands at the very start wins.
extern const PlaceholderRow PLACEHOLDER_TABLE[PLACEHOLDER_COUNT];

// Registry roots the fallbacks read from.
enum RegistryRoot { REGISTRY_LOCAL_MACHINE, REGISTRY_CURRENT_USER };

// Registry values and the platform's own folders are read into buffers of this size.
constexpr std::size_t REGISTRY_VALUE_CAPACITY = 260;

// The row of the placeholder that destination begins with (matched without
// regard to case), or nullptr. (Inline, here and below: the stub's one
// caller, ExpandPlaceholder, takes them in whole.)
inline const PlaceholderRow* MatchPlaceholder(const char* destination) {
    char work[PATH_CAPACITY];
    CopyText(work, sizeof work, destination);
    UpperCase(work);
    for (const PlaceholderRow& row : PLACEHOLDER_TABLE) {
        char placeholder[PATH_CAPACITY];
        CopyText(placeholder, sizeof placeholder, row.placeholder);
        UpperCase(placeholder);
        if (std::strstr(work, placeholder) == work) return &row;
    }
    return nullptr;
}

// What follows a destination's placeholder: the text behind its closing '%'
// and the backslashes directly after that.
inline const char* PlaceholderRest(const char* destination) {
    const char* rest = destination + 1;
    while (*rest && *rest != '%') ++rest;
    if (*rest == '%') ++rest;
    while (*rest == '\\') ++rest;
    return rest;
}

// Replaces a leading placeholder (matched without regard to case) by its
// folder, one backslash and the rest of the destination (backslashes behind
// the placeholder dropped). A destination without one is copied unchanged;
// an absent or empty destination gives true and leaves out untouched. Out may
// be destination's own buffer. Gives false, out untouched, when the folder of
// a matched placeholder cannot be found.
bool ExpandPlaceholder(const char* destination, char* out, std::size_t capacity);

// The folder of a placeholder id: the temporary folder for -1 (always true),
// else LocateSpecialFolder.
bool ResolveFolderId(int id, char* out, std::size_t capacity);

// The path of a special folder from the shell, else from the fallback table
// (registry values defaulting to the Windows folder, the system and Windows
// folders). The owner window is always none here. False for an unknown id.
bool LocateSpecialFolder(void* ownerWindow, int id, char* out, std::size_t capacity);

// A string value below root\key. Gives true when the value itself was read;
// otherwise out holds the default (when one is given) and the result is false.
bool ReadRegistryString(RegistryRoot root, const char* key, const char* valueName,
                        const char* defaultValue, char* out, std::size_t capacity);
