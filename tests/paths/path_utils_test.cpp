// Path operations as text (drive letters and UNC names need no such drive or
// server); folder creation is tested in folder_creation_test.cpp.
#include "paths/path_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paths/host_path.h"
#include "paths/path_platform.h"

namespace {

// Checks the text helpers for paths: separators, extensions, file name and folder parts, roots,
// letter case, wildcards and the exchange between engine and host separators. Helpers that edit in
// place get a fresh copy of each row's path through CopyText. Several that write to an output
// buffer are also run with that buffer as their input, because such calls must work too. Outputs
// often start as "stale", so a helper that fails to write its empty result is noticed.
struct PathCase {
    const char* path;
    const char* expected;
};

// An empty path stays empty; adding a backslash would turn it into a root. The call returns the
// buffer itself even when the backslash was already there, and nullptr only where it fails.
TEST(AppendSeparator, AddsOneBackslashBelowTheLimit) {
    const PathCase cases[] = {
        {"C:\\dir", "C:\\dir\\"}, {"C:\\dir\\", "C:\\dir\\"}, {"", ""}, {"a", "a\\"}, {"\\", "\\"},
    };
    for (const PathCase& c : cases) {
        char path[PATH_CAPACITY];
        CopyText(path, sizeof path, c.path);
        EXPECT_EQ(path, AppendSeparator(path)) << c.path;
        EXPECT_STREQ(c.expected, path) << c.path;
    }
    // One byte short of the last still takes one more; a full buffer (also
    // with a backslash at the end) is left alone and the operation fails.
    char path[PATH_CAPACITY];
    // PATH_CAPACITY - 2 characters leave room for one backslash and the terminator. The second
    // call then fails although the text already ends in a backslash, so the length is tested
    // before the last character.
    std::string longest(PATH_CAPACITY - 2, 'x');
    CopyText(path, sizeof path, longest.c_str());
    ASSERT_NE(nullptr, AppendSeparator(path));
    EXPECT_EQ(PATH_CAPACITY - 1, std::strlen(path));
    EXPECT_EQ(nullptr, AppendSeparator(path));
    EXPECT_EQ(PATH_CAPACITY - 1, std::strlen(path));
    std::string full(PATH_CAPACITY - 1, 'y');
    CopyText(path, sizeof path, full.c_str());
    EXPECT_EQ(nullptr, AppendSeparator(path));
    EXPECT_EQ(full, path);
    EXPECT_EQ(nullptr, AppendSeparator(nullptr));
}

// Length decides, not whether the path is a root: "ab\" keeps its backslash just as "C:\" does.
// One call removes a single backslash, so "abcd\\" still ends in one.
TEST(StripSeparator, KeepsTheBackslashOfShortPaths) {
    const PathCase cases[] = {
        {"C:\\", "C:\\"}, {"ab\\", "ab\\"}, {"C:\\a\\", "C:\\a"}, {"C:\\a", "C:\\a"}, {"\\\\", "\\\\"},
        {"abcd\\\\", "abcd\\"},
    };
    for (const PathCase& c : cases) {
        char path[PATH_CAPACITY];
        CopyText(path, sizeof path, c.path);
        StripSeparator(path);
        EXPECT_STREQ(c.expected, path) << c.path;
    }
}

// The search does not stop at a backslash, so a dot in a folder name counts when the file name has
// none: "C:\docs.old\readme" yields ".old\readme". A caller that wants the file's own extension
// has to pass the file name alone.
TEST(Extensions, FindTheLastDotAnywhere) {
    const PathCase finds[] = {
        {"C:\\docs.old\\readme", ".old\\readme"},
        {"archive.tar.gz", ".gz"},
        {"name.", "."},
        {"noext", nullptr},
        {"", nullptr},
    };
    for (const PathCase& c : finds) {
        const char* dot = FindExtension(c.path);
        if (c.expected == nullptr) {
            EXPECT_EQ(nullptr, dot) << c.path;
        } else {
            EXPECT_STREQ(c.expected, dot) << c.path;
        }
        char out[PATH_CAPACITY] = "stale";
        char* got = GetExtension(c.path, out, sizeof out);
        EXPECT_EQ(c.expected == nullptr, got == nullptr) << c.path;
        EXPECT_STREQ(c.expected ? c.expected : "", out) << c.path;
    }
    char own[PATH_CAPACITY] = "setup.exe";
    GetExtension(own, own, sizeof own);
    EXPECT_STREQ(".exe", own);
    // With separate buffers a missing extension empties the output. When input and output are the
    // same buffer, the path must survive instead, so "setup" is still there after the nullptr
    // result.
    CopyText(own, sizeof own, "setup");
    EXPECT_EQ(nullptr, GetExtension(own, own, sizeof own));
    EXPECT_STREQ("setup", own);
}

// The new extension brings its own dot. An empty one and nullptr both cut the old extension and
// leave a path without one unchanged; otherwise the text is appended when there is nothing to
// replace.
TEST(ReplaceExtension, ReplacesCutsOrAppends) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\a\\setup.exe", ".zip", "C:\\a\\setup.zip"},
        {"C:\\a\\setup.exe", "", "C:\\a\\setup"},
        {"C:\\a\\setup.exe", nullptr, "C:\\a\\setup"},
        {"C:\\a\\setup", ".z01", "C:\\a\\setup.z01"},
        {"C:\\a\\setup", "", "C:\\a\\setup"},
        {"C:\\a\\setup", nullptr, "C:\\a\\setup"},
        {"a.tar.gz", ".zip", "a.tar.zip"},
    };
    for (const Case& c : cases) {
        char path[PATH_CAPACITY];
        CopyText(path, sizeof path, c.path);
        EXPECT_TRUE(ReplaceExtension(path, c.extension));
        EXPECT_STREQ(c.expected, path) << c.path;
    }
    EXPECT_FALSE(ReplaceExtension(nullptr, ".zip"));

    // The result never grows past the buffer.
    char path[PATH_CAPACITY];
    // The old ".x" starts at PATH_CAPACITY - 4, which leaves three characters and the terminator,
    // so ".zip" becomes ".zi". In the next case only the dot fits. The call still returns true, so
    // success does not tell the caller that the whole extension was written.
    std::string nearlyFull(PATH_CAPACITY - 4, 'n');
    CopyText(path, sizeof path, (nearlyFull + ".x").c_str());
    EXPECT_TRUE(ReplaceExtension(path, ".zip"));
    EXPECT_EQ(nearlyFull + ".zi", path);
    CopyText(path, sizeof path, std::string(PATH_CAPACITY - 2, 'm').c_str());
    EXPECT_TRUE(ReplaceExtension(path, ".zip"));
    EXPECT_EQ(std::string(PATH_CAPACITY - 2, 'm') + ".", path);
}

// The last backslash splits the path; without one, the first colon does, so "a:b:c" gives "a:" and
// "b:c". The folder part keeps its separator, and both parts joined give the path back.
TEST(FileNameParts, SplitAfterTheLastBackslashOrTheColon) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* directory;
    };
    const Case cases[] = {
        {"C:name", "name", "C:"},
        {"name", "name", ""},
        {"C:\\dir\\", "", "C:\\dir\\"},
        {"C:\\dir\\name", "name", "C:\\dir\\"},
        {"\\\\srv\\share\\f.txt", "f.txt", "\\\\srv\\share\\"},
        {"a:b:c", "b:c", "a:"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.fileName, FindFileNamePart(c.path)) << c.path;
        char out[PATH_CAPACITY] = "stale";
        EXPECT_STREQ(c.fileName, GetFileName(c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(c.directory, GetDirectoryPart(c.path, out, sizeof out)) << c.path;
        char own[PATH_CAPACITY];
        CopyText(own, sizeof own, c.path);
        EXPECT_STREQ(c.directory, GetDirectoryPart(own, own, sizeof own)) << c.path;
        // The call above has overwritten the buffer with the folder part, so the path is loaded
        // again before the file name is moved to its front.
        CopyText(own, sizeof own, c.path);
        EXPECT_STREQ(c.fileName, GetFileName(own, own, sizeof own)) << c.path;
    }
    // "C:\dir\" is cut to three characters and the terminator. What remains is a valid path to
    // another folder, so callers need a buffer that holds the whole part.
    char small[4];
    EXPECT_STREQ("C:\\", GetDirectoryPart("C:\\dir\\name", small, sizeof small));
}

TEST(RemoveLastComponent, CutsOneLevelAndKeepsRoots) {
    // Each row is a path and what repeated calls leave, until nothing is cut.
    struct Case {
        const char* path;
        // The share row fills all four places: three cuts and the closing nullptr. A longer row
        // needs a larger array, or the loop would end without checking that the last call refuses.
        const char* steps[4];
    };
    // The backslash goes with the component except where it is the root's own: "C:\a" becomes
    // "C:\", but "a\b" becomes "a" and then an empty text. A share is no stopping point; its path
    // is cut down to the two leading backslashes.
    const Case cases[] = {
        {"C:\\a\\b", {"C:\\a", "C:\\", nullptr}},
        {"\\\\srv\\share\\d", {"\\\\srv\\share", "\\\\srv", "\\\\", nullptr}},
        {"\\a", {"\\", nullptr}},
        {"a\\b", {"a", "", nullptr}},
        {"a", {"", nullptr}},
        {"", {nullptr}},
        {"C:x", {"C:", nullptr}},
    };
    for (const Case& c : cases) {
        char path[PATH_CAPACITY];
        CopyText(path, sizeof path, c.path);
        for (const char* step : c.steps) {
            if (step == nullptr) {
                // The helper edits in place, so the text is saved first to show that a refused
                // call changes nothing.
                std::string before = path;
                EXPECT_FALSE(RemoveLastComponent(path)) << c.path;
                EXPECT_EQ(before, path);
                break;
            }
            // Each step works on the result of the one before, so a failure ends the test instead
            // of producing follow-on errors.
            ASSERT_TRUE(RemoveLastComponent(path)) << c.path;
            EXPECT_STREQ(step, path) << c.path;
        }
    }
    EXPECT_FALSE(RemoveLastComponent(nullptr));
}

// A path is a root only when nothing follows the root part: "\\server\share" is one,
// "\\server\share\" is not. The backslash after a drive belongs to the root and is stripped with
// it, while the one after a share stays, so "\\srv\share\a" leaves "\a". "C:" without a backslash
// has no root, and the character before the colon need not be a letter.
TEST(Roots, AreRecognisedFoundAndStripped) {
    struct Case {
        const char* path;
        bool isRoot;
        const char* root;  // "" when none
        const char* stripped;
    };
    const Case cases[] = {
        {"C:\\", true, "C:\\", ""},
        {"\\", true, "\\", ""},
        {"\\\\", true, "\\\\", ""},
        {"\\\\server", true, "\\\\server", ""},
        {"\\\\server\\", true, "\\\\server\\", ""},
        {"\\\\server\\share", true, "\\\\server\\share", ""},
        {"\\\\server\\share\\", false, "\\\\server\\share", "\\"},
        {"\\\\srv\\share\\x\\y", false, "\\\\srv\\share", "\\x\\y"},
        {"\\\\srv\\share\\a", false, "\\\\srv\\share", "\\a"},
        {"C:", false, "", "C:"},
        {"C:x", false, "", "C:x"},
        {"C:\\x", false, "C:\\", "x"},
        {"C:\\x\\y.zip", false, "C:\\", "x\\y.zip"},
        {"C:\\a\\b", false, "C:\\", "a\\b"},
        {"\\x", false, "\\", "x"},
        {"\\a\\b", false, "\\", "a\\b"},
        {"x\\y", false, "", "x\\y"},
        {"?:\\", true, "?:\\", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.isRoot, IsRootPath(c.path));
        char out[PATH_CAPACITY] = "stale";
        EXPECT_EQ(c.root[0] != '\0', GetRootPath(c.path, out, sizeof out));
        EXPECT_STREQ(c.root, out);
        EXPECT_STREQ(c.stripped, StripRootPath(c.path, out, sizeof out));
        char own[PATH_CAPACITY];
        // Stripping within one buffer moves the remainder to the front over the root, so source
        // and destination overlap.
        CopyText(own, sizeof own, c.path);
        EXPECT_STREQ(c.stripped, StripRootPath(own, own, sizeof own));
    }
    EXPECT_FALSE(IsRootPath(nullptr));
    char out[PATH_CAPACITY] = "stale";
    EXPECT_FALSE(GetRootPath(nullptr, out, sizeof out));
    EXPECT_STREQ("", out);
}

// The number is one-based and the result zero-based: in "\\srv\share\a\b" the third backslash is
// at index 5 and the fifth at 13. When there are fewer, the result is the text's length, here 15.
// In an empty text that is 0, the same value as a backslash at the start, so a caller has to look
// at the character there.
TEST(SeparatorIndex, CountsBackslashesFromOne) {
    const char* path = "\\\\srv\\share\\a\\b";
    EXPECT_EQ(0u, SeparatorIndex(path, 1));
    EXPECT_EQ(1u, SeparatorIndex(path, 2));
    EXPECT_EQ(5u, SeparatorIndex(path, 3));
    EXPECT_EQ(13u, SeparatorIndex(path, 5));
    EXPECT_EQ(std::strlen(path), SeparatorIndex(path, 6));
    EXPECT_EQ(0u, SeparatorIndex("", 1));
}

// One character replaces one, so the length stays the same and doubled slashes remain doubled.
TEST(ConvertSlashes, TurnsEverySlashIntoABackslash) {
    char text[] = "a/b\\c//d/";
    ConvertSlashes(text);
    EXPECT_STREQ("a\\b\\c\\\\d\\", text);
}

// Whole UTF-8 characters on both targets: Latin, Greek and Cyrillic letters
// change, characters without case and malformed bytes stay.
TEST(UpperCase, WholeCharacters) {
    // Upper case can change the first byte of a character as well: D1 80 becomes D0 A0 and CF 89
    // becomes CE A9. A fixed shift of the second byte would not do, and it would also alter C3 B7,
    // which has to stay. Each replacement here has as many bytes as the original, so the text
    // keeps its length in place.
    char text[] = "abc \xC3\xA9\xC3\xBE\xC3\xB7\xC3\x9F \xCE\xB1\xCF\x89 \xD0\xBF\xD1\x80\xD1\x91 "
                  "\xE4\xB8\x96\xF0\x9F\x98\x80 \xFF 123.txt";
    UpperCase(text);
    EXPECT_STREQ("ABC \xC3\x89\xC3\x9E\xC3\xB7\xC3\x9F \xCE\x91\xCE\xA9 \xD0\x9F\xD0\xA0\xD0\x81 "
                 "\xE4\xB8\x96\xF0\x9F\x98\x80 \xFF 123.TXT",
                 text);
    UpperCase(nullptr);
}

// "*.*" matches names without a dot and even an empty name. A star has to try later positions: for
// "ABCC" and "A*C" the first C leaves a character over, so the match must move on to the second.
// Comparison is case-sensitive, so a caller that wants to ignore case must bring name and pattern
// to one case first.
TEST(WildcardMatch, FollowsTheStarAndQuestionMarkRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"README", "*.*", true},
        {"", "*.*", true},
        {"A.TXT", "*.TXT", true},
        {"A.B.TXT", "*.TXT", true},
        {"A.TXTX", "*.TXT", false},
        {"XYZ", "X?Z", true},
        {"XZ", "X?Z", false},
        {"", "*", true},
        {"ANY", "*", true},
        {"", "", true},
        {"A", "", false},
        {"", "?", false},
        {"ABC", "A*", true},
        {"ABC", "A*C", true},
        {"ABCC", "A*C", true},
        {"AB", "A*C", false},
        {"A", "A*C", false},
        {"ABXC", "A*?C", true},
        // The character after a star is literal, even another star.
        {"AXB", "**B", false},
        {"X*B", "**B", true},
        {"DIR\\FILE.TXT", "DIR\\*.*", true},
        {"abc", "ABC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, WildcardMatch(c.name, c.pattern)) << '"' << c.name << "\" ~ \"" << c.pattern << '"';
    EXPECT_FALSE(WildcardMatch(nullptr, "*"));
    EXPECT_FALSE(WildcardMatch("a", nullptr));
}

TEST(HostPath, TradesSeparatorsBothWays) {
    // Built with the host's own separator, so the same expectations hold whichever character it
    // is.
    const std::string host = std::string("top") + HOST_SEPARATOR + "sub" + HOST_SEPARATOR + "f.txt";
    char out[PATH_CAPACITY];
    EXPECT_STREQ("top\\sub\\f.txt", ToEnginePath(host.c_str(), out, sizeof out));
    EXPECT_STREQ(host.c_str(), ToHostPath("top\\sub\\f.txt", out, sizeof out));
    EXPECT_STREQ("a\\b", ToEnginePath("a/b", out, sizeof out));
    // The cut result "top" names a different, valid folder. ToHostPath returns it all the same,
    // while ToWholeHostPath reports false and empties the buffer. "a\b" fills the four bytes
    // exactly, terminator included, and still counts as whole.
    char small[4];
    EXPECT_STREQ("top", ToHostPath("top\\sub", small, sizeof small));
    // The platform layers never act on a cut path.
    EXPECT_FALSE(ToWholeHostPath("top\\sub", small, sizeof small));
    EXPECT_STREQ("", small);
    EXPECT_TRUE(ToWholeHostPath("a\\b", small, sizeof small));
}

}  // namespace
