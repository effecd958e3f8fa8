// Resolved paths. The same table runs on posix through our own rules and on
// win32 through the platform's resolution, so the two are held to one
// behaviour.
#include <gtest/gtest.h>

#include <string>

#include "paths/bounded_text.h"
#include "paths/full_path.h"
#include "support/path_root.h"

namespace {

const std::string& ROOT = TEST_PATH_ROOT;

TEST(ResolveFullPath, DotsAndTrailingCharactersAsThePlatformResolvesThem) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a\\b\\..\\c", "a\\c"},
        {"a\\.\\b", "a\\b"},
        {"a\\..\\..\\..\\b", "b"},  // never above the root
        {"a. \\b", "a. \\b"},       // only the last component is trimmed
        {"a\\b. .", "a\\b"},
        {"a\\b\\..", "a"},
        {"a\\\\b", "a\\b"},
        {"a\\b\\", "a\\b\\"},
        {"a\\..", ""},
    };
    for (const Case& c : cases) {
        char out[PATH_CAPACITY];
        ASSERT_TRUE(ResolveFullPath((ROOT + c.path).c_str(), out, sizeof out)) << c.path;
        EXPECT_EQ(std::string(out), ROOT + c.expected) << c.path;
    }
    // A drive root is a root on both targets, also where the host has no
    // drives: the builder resolves a Windows destination's targets so.
    char drive[PATH_CAPACITY];
    ASSERT_TRUE(ResolveFullPath("C:\\Users\\u\\..\\v\\x. ", drive, sizeof drive));
    EXPECT_STREQ(drive, "C:\\Users\\v\\x");
    // A path that fills the buffer resolves whole, one more byte does not fit.
    std::string full = ROOT + std::string(PATH_CAPACITY - 1 - ROOT.size() - 2, 'n') + "\\x";
    ASSERT_TRUE(ResolveFullPath(full.c_str(), drive, sizeof drive));
    EXPECT_EQ(std::string(drive), full);
    EXPECT_FALSE(ResolveFullPath((full + "y").c_str(), drive, sizeof drive));
    char small[8];
    EXPECT_FALSE(ResolveFullPath((ROOT + "a-long-name\\x").c_str(), small, sizeof small));
    EXPECT_STREQ(small, "");
}

}  // namespace
