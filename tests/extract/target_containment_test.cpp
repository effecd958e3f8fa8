// Hostile entry names in a run: each is refused with RC_BAD_DATA before
// anything is created for it, or lands inside the destination as
// normalisation makes it; nothing appears outside the destination, and a
// refused entry's target is never deleted.
#include <set>

#include "extract/extraction_driver.h"
#include "extract_fixture.h"
#include "paths/path_platform.h"

namespace extract_test {
namespace {

struct HostileName {
    const char* stored;
    const char* landsAs;  // below the destination; nullptr: refused
};

// Every path below root, with '/' separators.
std::set<std::string> TreeBelow(const fs::path& root) {
    std::set<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(root))
        paths.insert(fs::relative(item.path(), root).generic_string());
    return paths;
}

TEST_F(ExtractTest, HostileNamesAreRefusedOrLandInside) {
    const HostileName cases[] = {
        {"...\\x", nullptr},       {".. \\x", nullptr},    {"x:stream", nullptr}, {"CON", nullptr},
        {"con.txt", nullptr},      {"aux.c", nullptr},     {"COM1.log", nullptr}, {"NUL .txt", nullptr},
        {"sub\\lpt1\\f", nullptr}, {"C:x", nullptr},       {"\\\\?\\C:\\x", nullptr},
        {"a. \\x", nullptr},       {"a\\. \\x", nullptr},  {"x\\..\\..\\y", "x/y"}, {"\\\\.\\x", "x"},
        {"../../up.txt", "up.txt"}, {"a\\.\\b", "a/b"},     {"file. ", "file"},
    };
    // Deep enough that a name climbing out still lands below root_.
    out_ = root_ / "one" / "two" / "out";
    fs::create_directories(out_);
    for (const HostileName& c : cases) {
        SCOPED_TRACE(c.stored);
        fs::remove_all(out_);
        fs::create_directories(out_);
        fs::path archive = WriteArchive(BuildZip({{"first.txt", "first"}, {c.stored, "payload"}}));
        const std::set<std::string> before = TreeBelow(root_);
        log_.started.clear();

        ResultCode code = Run(archive);

        std::set<std::string> added;
        for (const std::string& p : TreeBelow(root_))
            if (before.count(p) == 0) added.insert(p);
        std::set<std::string> expected = {"one/two/out/first.txt"};
        if (c.landsAs == nullptr) {
            EXPECT_EQ(RC_BAD_DATA, code);
            EXPECT_EQ(2u, log_.started.size());  // announced, so that the user learns which
        } else {
            EXPECT_EQ(RC_OK, code);
            EXPECT_EQ("payload", ReadHostFile(out_ / c.landsAs));
            std::string path = "one/two/out";
            for (const auto& part : fs::path(c.landsAs)) {
                path += "/" + part.string();
                expected.insert(path);
            }
        }
        EXPECT_EQ(expected, added);
    }
}

// A refused entry stops the run before the failure path deletes its target:
// a file the name reaches outside survives, and on posix, where 'con.txt'
// is an ordinary file, so does that.
TEST_F(ExtractTest, ARefusedTargetIsNotDeleted) {
    out_ = root_ / "out";
    WriteHostFile(root_ / "keep.txt", "the user's file");
    std::vector<std::string> names = {".. \\keep.txt"};
    const bool devicesAreFiles = HOST_SEPARATOR == '/';
    if (devicesAreFiles) {
        WriteHostFile(out_ / "con.txt", "not a device here");
        names.push_back("con.txt");
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::path archive = WriteArchive(BuildZip({{name, "x"}}));
        EXPECT_EQ(RC_BAD_DATA, Run(archive));
    }
    EXPECT_EQ("the user's file", ReadHostFile(root_ / "keep.txt"));
    if (devicesAreFiles) EXPECT_EQ("not a device here", ReadHostFile(out_ / "con.txt"));
}

// Test runs predict what extraction would do, so they refuse the same names.
TEST_F(ExtractTest, TestRunRefusesHostileNamesToo) {
    fs::path archive = WriteArchive(BuildZip({{"aux.c", "int main;"}}));
    EXPECT_EQ(RC_BAD_DATA, Run(archive, RecordingCallbacks(), true));
}

}  // namespace
}  // namespace extract_test
