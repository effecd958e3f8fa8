// Device names, and the containment of a resolved target below a resolved
// folder.
#include "paths/path_containment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paths/bounded_text.h"
#include "paths/full_path.h"
#include "support/path_root.h"

namespace {

// Checks which names count as devices, which targets may lie below a folder, and whether an
// existing path is inside one. The tests are table-driven, with each row's path in the failure
// message. ResolveContainedPath gets paths without a drive, so its expected results are built on
// what ResolveFullPath returns for the folder. The IsInsideFolder rows are joined straight onto
// ROOT instead.
const std::string& ROOT = TEST_PATH_ROOT;

// Case is ignored and only the part before the first dot counts, less its trailing spaces: "NUL
// .txt" comes down to "NUL" and "con.tar.gz" to "con". COM and LPT need exactly one digit, and 0
// is not one of them, so "COM0" and "COM10" are ordinary names.
TEST(IsReservedDeviceName, NamesTheDevicesInEveryForm) {
    const char* devices[] = {"CON", "con.txt", "aux.c", "COM1.log", "NUL .txt", "Lpt9", "prn.",
                             "NUL  ", "con.tar.gz"};
    for (const char* name : devices) EXPECT_TRUE(IsReservedDeviceName(name, std::strlen(name))) << name;
    const char* names[] = {"CONX", "xcon", "con_", "COM0", "COM10", "LPT", "COMA", "NULL.txt", "", "com1x.log", "COMA1", "CON1"};
    for (const char* name : names) EXPECT_FALSE(IsReservedDeviceName(name, std::strlen(name))) << name;
}

struct ContainCase {
    const char* target;
    const char* expectedBelow;  // nullptr: refused
};

TEST(ResolveContainedPath, AcceptsOnlyTargetsInsideTheFolder) {
    // On Windows a path with one leading backslash takes the current drive, so the expected text
    // cannot be written out in full and starts from resolvedFolder.
    const char* folder = "\\base\\dest";
    char resolvedFolder[PATH_CAPACITY];
    ASSERT_TRUE(ResolveFullPath(folder, resolvedFolder, sizeof resolvedFolder));
    const ContainCase cases[] = {
        {"\\base\\dest\\x", "\\x"},
        {"\\base\\dest\\x. ", "\\x"},
        {"\\base\\dest\\.\\x", "\\x"},
        {"\\base\\dest\\a\\..\\x", "\\x"},
        {"\\base\\dest\\..\\x", nullptr},
        {"\\base\\destx\\y", nullptr},  // the folder's name as a prefix is not the folder
        {"\\base\\dest", nullptr},
        {"\\base\\dest\\", "\\"},
        {"\\base\\dest\\x:y", nullptr},
        {"\\base\\dest\\sub\\nul.txt", nullptr},
        {"\\base\\dest\\COM1", nullptr},
        {"\\base\\dest\\...\\x", nullptr},
    };
    for (const ContainCase& c : cases) {
        char out[PATH_CAPACITY];
        bool ok = ResolveContainedPath(folder, c.target, out, sizeof out);
        EXPECT_EQ(c.expectedBelow != nullptr, ok) << c.target;
        // The output is compared only after success; these rows set no rule for what a refusal
        // leaves in it.
        if (ok) EXPECT_EQ(std::string(resolvedFolder) + c.expectedBelow, out) << c.target;
    }
}

// The folder's own root holds everything on its drive.
TEST(ResolveContainedPath, ARootFolderHoldsItsChildren) {
    // A resolved root already ends in a backslash, so "x\y" is appended without another one. A
    // check that demanded a further backslash after the folder would refuse every child of a root.
    char root[PATH_CAPACITY];
    ASSERT_TRUE(ResolveFullPath("\\", root, sizeof root));
    char out[PATH_CAPACITY];
    EXPECT_TRUE(ResolveContainedPath(root, "\\x\\y", out, sizeof out));
    EXPECT_EQ(std::string(root) + "x\\y", out);
}

// Both arguments are resolved before the comparison, so "out\dest\sub\..\tool.exe" is inside while
// "out\dest\..\x.exe" is not. The folder counts as inside itself only when written with a trailing
// backslash, and letter case has to match.
TEST(IsInsideFolder, ComparesResolvedPaths) {
    const std::string folder = ROOT + "out\\dest";
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"out\\dest\\tool.exe", true},
        {"out\\dest\\bin\\Tool.exe", true},
        {"out\\dest\\", true},  // the folder itself
        {"OUT\\Dest\\bin\\Tool.exe", false},  // the same folder on Windows, not on every file system
        {"out\\dest\\sub\\..\\tool.exe", true},
        {"out\\dest\\..\\x.exe", false},
        {"out\\dest\\..\\..\\x.exe", false},
        {"out\\dest. \\..\\x.exe", false},
        {"out\\destx\\tool.exe", false},  // a sibling that starts with the folder's name
        {"out\\dest", false},
        {"out\\dest\\.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsInsideFolder((ROOT + c.path).c_str(), folder.c_str()), c.inside) << c.path;
    // A trailing backslash on the folder argument makes no difference to the answer.
    EXPECT_TRUE(IsInsideFolder((ROOT + "out\\dest\\a").c_str(), (folder + "\\").c_str()));
}

}  // namespace
