// Destination placeholders. Expected folders come from
// ResolveFolderId itself, so the same table holds on every platform; what is
// checked is the matching, the order, and the form folder, one backslash, rest.
#include <gtest/gtest.h>

#include <string>

#include "archive/file_access.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"
#include "paths/placeholders.h"
#include "paths/system_folders.h"
#include "support/temp_folder.h"

namespace {

// Resolves the id and ends the folder in a backslash, so a caller can append the rest of a path
// directly. The checks are EXPECT because gtest's ASSERT macros need a function that returns void;
// an id that fails therefore still gives back a string.
std::string Folder(int id) {
    char folder[PATH_CAPACITY] = "";
    EXPECT_TRUE(ResolveFolderId(id, folder, sizeof folder)) << id;
    EXPECT_NE(folder[0], '\0') << id;
    AppendSeparator(folder);
    return folder;
}

// The buffer starts as "untouched" so that a call which succeeds without writing shows up in the
// result; the empty-destination test relies on this text.
std::string Expand(const char* destination) {
    char out[PATH_CAPACITY] = "untouched";
    EXPECT_TRUE(ExpandPlaceholder(destination, out, sizeof out)) << destination;
    return out;
}

TEST(ExpandPlaceholder, EveryPlaceholderWithARest) {
    // Walks the real table, so a row added there is tested here without a new case.
    for (const PlaceholderRow& row : PLACEHOLDER_TABLE) {
        std::string destination = std::string(row.placeholder) + "\\Tools";
        EXPECT_EQ(Expand(destination.c_str()), Folder(row.folderId) + "Tools") << row.placeholder;
    }
}

TEST(ExpandPlaceholder, Table) {
    struct Case {
        const char* destination;
        int folderId;  // 0: the destination comes back unchanged
        // Read when folderId is not 0, so the unchanged cases can leave it null.
        const char* rest;
    } cases[] = {
        {"%Temp%", FOLDER_ID_TEMP, ""},
        {"%temp%sub", FOLDER_ID_TEMP, "sub"},
        {"%TEMP%\\\\\\x\\y", FOLDER_ID_TEMP, "x\\y"},
        {"%Windows%\\\\\\\\Fonts", FOLDER_ID_WINDOWS, "Fonts"},
        {"%SYSTEM%\\\\\\drivers", FOLDER_ID_SYSTEM, "drivers"},
        {"%appdata%\\Tools", FOLDER_ID_APP_DATA, "Tools"},
        {"%LocalAppData%\\A B", FOLDER_ID_LOCAL_APP_DATA, "A B"},
        {"%Documents%\\My Game", FOLDER_ID_DOCUMENTS, "My Game"},
        {"%CommonFiles%", FOLDER_ID_COMMON_FILES, ""},
        {"%Programs%\\Zelto", FOLDER_ID_PROGRAMS, "Zelto"},
        {"C:\\Data\\%Temp%", 0, nullptr},
        {"%Tmp%\\x", 0, nullptr},
        {" %Temp%", 0, nullptr},
        {"D:\\Setup", 0, nullptr},
        {"%", 0, nullptr},
    };
    for (const Case& c : cases) {
        // For %TEMP% with three backslashes and x\y the result is the folder plus x\y: the run
        // behind the placeholder shrinks to one separator, while the backslash inside the rest
        // stays. %temp%sub gains the separator it lacks. A placeholder behind other text, even a
        // single space, is not matched.
        std::string expected = c.folderId ? Folder(c.folderId) + c.rest : c.destination;
        EXPECT_EQ(Expand(c.destination), expected) << c.destination;
    }
}

TEST(ExpandPlaceholder, EmptyOrAbsentDestinationLeavesOutUntouched) {
    EXPECT_EQ(Expand(""), "untouched");
    char out[PATH_CAPACITY] = "untouched";
    EXPECT_TRUE(ExpandPlaceholder(nullptr, out, sizeof out));
    EXPECT_STREQ(out, "untouched");
}

TEST(ExpandPlaceholder, OutMayBeTheDestinationsOwnBuffer) {
    // With destination and out in one buffer, writing the folder can run over "inner" unless the
    // rest is put aside first. The second half covers a plain path copied onto itself.
    char buffer[PATH_CAPACITY] = "%Temp%\\inner";
    EXPECT_TRUE(ExpandPlaceholder(buffer, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), Folder(FOLDER_ID_TEMP) + "inner");
    char plain[PATH_CAPACITY] = "C:\\Plain";
    EXPECT_TRUE(ExpandPlaceholder(plain, plain, sizeof plain));
    EXPECT_STREQ(plain, "C:\\Plain");
}

TEST(ExpandPlaceholder, TemporaryFolderHasOneTrailingBackslash) {
    std::string temp = Expand("%Temp%");
    // Stops the test on a shorter text, since size() - 2 below would wrap round to a huge index.
    ASSERT_GE(temp.size(), 2u);
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_NE(temp[temp.size() - 2], '\\');
}

// A number the shell gives no folder for and the fallbacks do not know.
constexpr int UNKNOWN_FOLDER_ID = 0xFE;

TEST(LocateSpecialFolder, UnknownIdFails) {
    // Prefilled so that the empty string afterwards proves the failed call cleared it.
    char out[PATH_CAPACITY] = "x";
    EXPECT_FALSE(LocateSpecialFolder(nullptr, UNKNOWN_FOLDER_ID, out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(ReadRegistryString, MissingKeyOrValueGivesTheDefault) {
    char out[PATH_CAPACITY];
    EXPECT_FALSE(ReadRegistryString(REGISTRY_CURRENT_USER, "Software\\Zelto Tests\\No Such Key", "x",
                                    "C:\\Default", out, sizeof out));
    EXPECT_STREQ(out, "C:\\Default");
    EXPECT_FALSE(ReadRegistryString(REGISTRY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion",
                                    "Zelto No Such Value", "C:\\Default", out, sizeof out));
    EXPECT_STREQ(out, "C:\\Default");
    // The buffer still holds C:\Default from the call before, so the empty result shows that a
    // null default is written as an empty string.
    EXPECT_FALSE(ReadRegistryString(REGISTRY_CURRENT_USER, "Software\\Zelto Tests\\No Such Key", "x", nullptr,
                                    out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(ReadRegistryString(REGISTRY_CURRENT_USER, nullptr, "x", "C:\\Default", out, sizeof out));
}

TEST(ReadRegistryString, ShellFoldersValueIsRead) {
    char out[PATH_CAPACITY];
    bool read = ReadRegistryString(REGISTRY_CURRENT_USER,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                   "Personal", "C:\\Default", out, sizeof out);
#ifdef _WIN32
    EXPECT_TRUE(read);
    EXPECT_STRNE(out, "C:\\Default");
    EXPECT_NE(out[0], '\0');
#else
    EXPECT_FALSE(read);  // no registry: the default
    EXPECT_STREQ(out, "C:\\Default");
#endif
}

}  // namespace
