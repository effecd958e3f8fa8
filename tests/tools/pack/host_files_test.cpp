// The builder's path helpers, which the output's checks walk up with: a root
// keeps its separator, so the walk ends there and never at "C:", which
// Windows reads as the drive's current folder.
#include "tools/pack/host_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ParentCase {
    const char* path;
    const char* parent;
    const char* name;
};

TEST(HostParentFolder, EndsAtTheRootWithItsSeparator) {
    const ParentCase cases[] = {
        {"setup.exe", ".", "setup.exe"},   {"dist/setup.exe", "dist", "setup.exe"},
        {"/setup.exe", "/", "setup.exe"},  {"/", "/", ""},
        {"a/b/c", "a/b", "c"},             {"C:/setup.exe", "C:/", "setup.exe"},
        {"C:/", "C:/", ""},                {"C:/dist/setup.exe", "C:/dist", "setup.exe"},
        {"ab:/x", "ab:", "x"},  // no drive letter before the colon
    };
    for (const ParentCase& c : cases) {
        EXPECT_EQ(HostParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(HostFileName(c.path), c.name) << c.path;
    }
    if (std::strchr(HOST_PATH_SEPARATORS, '\\') != nullptr) {  // Windows' own separator
        EXPECT_EQ(HostParentFolder("C:\\setup.exe"), "C:\\");
        EXPECT_EQ(HostParentFolder("C:\\dist\\setup.exe"), "C:\\dist");
        EXPECT_EQ(HostParentFolder("\\\\server\\share\\setup.exe"), "\\\\server\\share");
    }
}

}  // namespace
