// Normalisation as the platform resolves paths, device names, and the
// containment of a resolved target below a resolved folder.
#include "paths/path_normalisation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paths/bounded_text.h"

namespace {

// Checks path normalisation, device names and containment with tables of paths and expected texts.
// NormalisePath either yields the resolved path or refuses and empties the output. The containment
// tests resolve the folder first with ResolvePath and expect each accepted target to be that text
// plus the row's remainder, so they hold whichever drive the platform supplies.
struct NormaliseCase {
    const char* path;
    const char* expected;  // nullptr: refused
};

// The root is never consumed by '..': that covers the drive, the server with its share, and the
// drive behind the '\\?\' prefix. A trailing backslash is dropped unless it belongs to the root,
// so "C:\\a\\b\" gives "C:\a\b" but "C:\" stays. A component made only of dots and spaces, other
// than '.' and '..', is refused rather than trimmed to nothing.
TEST(NormalisePath, ResolvesAsThePlatformDoes) {
    const NormaliseCase cases[] = {
        {"C:\\a\\.\\b", "C:\\a\\b"},
        {"C:\\a\\..\\..\\b", "C:\\b"},          // never above the root
        {"C:\\a. \\x", "C:\\a\\x"},             // trailing dots and spaces of every component
        {"C:\\a\\b. . ", "C:\\a\\b"},
        {"C:\\\\a\\\\b\\", "C:\\a\\b"},
        {"C:\\", "C:\\"},
        {"C:\\..", "C:\\"},
        {"\\tmp\\x\\..", "\\tmp"},
        {"\\\\srv\\share\\..\\x", "\\\\srv\\share\\x"},
        {"\\\\?\\C:\\..\\x", "\\\\?\\C:\\x"},
        {"a\\..\\b", "b"},
        {"..abc\\x..y", "..abc\\x..y"},
        {"C:\\...\\x", nullptr},                // '..' in one place, a name in another
        {"C:\\.. \\x", nullptr},
        {"C:\\a\\ \\b", nullptr},
    };
    for (const NormaliseCase& c : cases) {
        // The preset text exposes a refusal that returns false but leaves the buffer as it was.
        char out[PATH_CAPACITY] = "unchanged";
        bool ok = NormalisePath(c.path, out, sizeof out);
        EXPECT_EQ(c.expected != nullptr, ok) << c.path;
        EXPECT_EQ(c.expected != nullptr ? c.expected : "", std::string(out)) << c.path;
    }
}

TEST(NormalisePath, RefusesWhatDoesNotFit) {
    std::string longPath = "C:\\" + std::string(PATH_CAPACITY, 'a');
    char out[PATH_CAPACITY];
    EXPECT_FALSE(NormalisePath(longPath.c_str(), out, sizeof out));
    EXPECT_STREQ("", out);
    char small[8];
    EXPECT_FALSE(NormalisePath("C:\\abc\\def", small, sizeof small));
    // The capacity applies to the result, not the input: "C:\abc\..\d" has 10 or more characters
    // and exceeds the 8 bytes, yet its result "C:\d" needs only 5 with the terminator.
    EXPECT_TRUE(NormalisePath("C:\\abc\\..\\d", small, sizeof small));
    EXPECT_STREQ("C:\\d", small);
}

TEST(IsReservedDeviceName, NamesTheDevicesInEveryForm) {
    // The digit after COM or LPT may also be a two-byte UTF-8 character: the bytes C2 B9 after
    // "COM" make a device name, while the single byte B9 does not. Names are therefore read as
    // UTF-8 and not in a one-byte code page.
    const char* devices[] = {"CON", "con.txt", "aux.c", "COM1.log", "NUL .txt", "Lpt9", "prn.",
                             "NUL  ", "con.tar.gz", "COM\xC2\xB9", "lpt\xC2\xB3.x"};
    for (const char* name : devices) EXPECT_TRUE(IsReservedDeviceName(name, std::strlen(name))) << name;
    const char* names[] = {"CONX", "xcon", "con_", "COM0", "COM10", "LPT", "COMA", "NULL.txt", "", "com1x.log", "COM\xB9"};
    for (const char* name : names) EXPECT_FALSE(IsReservedDeviceName(name, std::strlen(name))) << name;
}

struct ContainCase {
    const char* target;
    // Lets the target resolve to the folder itself. Without it "\base\dest" is refused; with it
    // "\base\dest\" is accepted and leaves nothing below the folder.
    bool mayBeFolder;
    const char* expectedBelow;  // nullptr: refused; "" the folder itself
};

TEST(ResolveContainedPath, AcceptsOnlyTargetsInsideTheFolder) {
    const char* folder = "\\base\\dest";
    char resolvedFolder[PATH_CAPACITY];
    ASSERT_TRUE(ResolvePath(folder, resolvedFolder, sizeof resolvedFolder));
    // Every component is checked, not just the last: 'nul.txt' is refused inside "sub" too.
    // Trimming comes before the result is written, so "a. \x" arrives as "a\x".
    const ContainCase cases[] = {
        {"\\base\\dest\\x", false, "\\x"},
        {"\\base\\dest\\a. \\x", false, "\\a\\x"},
        {"\\base\\dest\\.\\x", false, "\\x"},
        {"\\base\\dest\\a\\..\\x", false, "\\x"},
        {"\\base\\dest\\..\\x", false, nullptr},
        {"\\base\\destx\\y", false, nullptr},  // the folder's name as a prefix is not the folder
        {"\\base\\dest", false, nullptr},
        {"\\base\\dest\\", true, ""},
        {"\\base\\dest\\x:y", false, nullptr},
        {"\\base\\dest\\sub\\nul.txt", false, nullptr},
        {"\\base\\dest\\COM1", false, nullptr},
        {"\\base\\dest\\...\\x", false, nullptr},
    };
    for (const ContainCase& c : cases) {
        char out[PATH_CAPACITY];
        bool ok = ResolveContainedPath(folder, c.target, c.mayBeFolder, out, sizeof out);
        EXPECT_EQ(c.expectedBelow != nullptr, ok) << c.target;
        if (ok) EXPECT_EQ(std::string(resolvedFolder) + c.expectedBelow, out) << c.target;
    }
}

// The folder's own root holds everything on its drive.
TEST(ResolveContainedPath, ARootFolderHoldsItsChildren) {
    // The root keeps its backslash when resolved, so the expected text adds "x\y" directly; the
    // comparison must not ask for a second separator.
    char root[PATH_CAPACITY];
    ASSERT_TRUE(ResolvePath("\\", root, sizeof root));
    char out[PATH_CAPACITY];
    EXPECT_TRUE(ResolveContainedPath(root, "\\x\\y", false, out, sizeof out));
    EXPECT_EQ(std::string(root) + "x\\y", out);
}

}  // namespace
