// Lists, name cleaning, selection by patterns, target paths, and the two
// callbacks an entry meets before it is written.
#include <cstring>
#include <fstream>

#include "archive/entry_list.h"
#include "archive_fixture.h"

namespace archive_test {
namespace {

// Cleaning works in place, so each input is first copied into a writable buffer. A ".." is removed
// when a separator follows it or the name ends there: "a..\b" becomes "ab" and "a\.." becomes
// "a\", while "a..b" and "..abc" keep their dots. Leading separators go too. A '?' turns into '_'
// inside a name but stays when it is the first character.
TEST(CleanEntryName, Examples) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"..\\..\\etc\\x", "etc\\x"}, {"a\\..\\b", "a\\b"}, {"a..\\b", "ab"},
        {"a\\..b", "a\\b"},           {"a..b", "a..b"},     {"..abc", "..abc"},
        {".\\.\\x", "x"},             {"\\\\srv\\share\\f", "srv\\share\\f"},
        {"a?b", "a_b"},               {"?ab", "?ab"},       {"a|b:c", "a_b:c"},
        {"x/../../y", "x/y"},         {"a\\..", "a\\"},     {"..", ""},
        {"a<b>c\"d*e\x01" "f", "a_b_c_d_e_f"},              {"", ""},
        {"caf\xE9\\\xFF", "caf\xE9\\\xFF"},  // bytes 128 to 255 stay
        // A removal must not leave a parent component behind an earlier ".."
        // (found by fuzzing: "..../" shrinks to "../").
        {"....\\x", "..x"},         {"....//x", "x"},     {"..../..\\..x", "....x"},
        {"....//\xC3/@..\\a|b/..", "\xC3/@a_b/"},
    };
    for (const Case& c : cases) {
        char name[PATH_CAPACITY];
        std::strcpy(name, c.in);
        CleanEntryName(name, sizeof name);
        EXPECT_STREQ(name, c.out) << c.in;
    }
    // The result is cut to the capacity.
    char small[8] = "abcdefg";
    // The capacity counts the terminating zero, so 4 leaves room for three characters.
    CleanEntryName(small, 4);
    EXPECT_STREQ(small, "abc");
}

// The caller owns the list and must hand it to FreeList. EXPECT_EQ does not stop the helper, so a
// pattern that cannot be added fails the test but the remaining ones are still tried.
PatternList* Patterns(ArchiveContext* a, std::initializer_list<const char*> texts) {
    PatternList* list = NewList(a, LIST_KIND_PATTERN);
    for (const char* t : texts) EXPECT_EQ(AddPattern(a, list, t), RC_OK);
    return list;
}

// Runs SelectEntry on a record in which only the name is set, so the answer can depend on nothing
// but the name and the two lists. Only a return value of 1 counts as selected. The name must fit
// in PATH_CAPACITY together with its zero, because strcpy checks no length.
bool Selected(ArchiveContext* a, const char* name, const PatternList* include,
              const PatternList* exclude = nullptr) {
    char copy[PATH_CAPACITY];
    std::strcpy(copy, name);
    EntryRecord e;
    std::memset(&e, 0, sizeof e);
    e.name = copy;
    return SelectEntry(a, &e, include, exclude) == 1;
}

// The folder part of a pattern is anchored at the start of the name: "DOCS\*.TXT" reaches down to
// "DOCS\SUB\B.TXT" but does not find "X\DOCS\C.TXT". Without a '*' there is no such descent, so
// "DOCS\README" misses "DOCS\SUB\README". "*.*" also takes names that have no dot.
TEST(SelectEntry, Patterns) {
    ArchiveContext a;
    struct Case {
        const char* pattern;
        const char* name;
        bool selected;
    } cases[] = {
        {"*.*", "README", true},
        {"*.*", "DOCS\\", true},  // a folder entry: empty file part
        {"*.*", "deep\\er\\x.bin", true},
        {"docs\\*.txt", "DOCS\\a.TXT", true},  // matched in upper case
        {"DOCS\\*.TXT", "DOCS\\SUB\\B.TXT", true},
        {"DOCS\\*.TXT", "X\\DOCS\\C.TXT", false},
        {"DOCS\\*.TXT", "DOCS\\C.BIN", false},
        {"DOCS\\README", "DOCS\\README", true},
        {"DOCS\\README", "DOCS\\SUB\\README", false},
        {"README", "README", true},
        {"README", "DOCS\\README", false},
        {"R?ADME", "README", true},
    };
    for (const Case& c : cases) {
        // A new list for each row keeps the pattern of an earlier row, such as "*.*", from
        // selecting the name.
        PatternList* include = Patterns(&a, {c.pattern});
        EXPECT_EQ(Selected(&a, c.name, include), c.selected) << c.pattern << " on " << c.name;
        FreeList(&a, include);
    }
    EXPECT_FALSE(Selected(&a, "x", nullptr));  // no include list selects nothing
}

// The include list takes everything here, so a refusal can only come from the exclude list.
// "TEMPO" is kept because TEMP has to match a whole folder name, not just the first letters of a
// name.
TEST(SelectEntry, ExcludeListDropsMatches) {
    ArchiveContext a;
    PatternList* include = Patterns(&a, {"*.*"});
    PatternList* exclude = Patterns(&a, {"TEMP\\*.*"});
    EXPECT_FALSE(Selected(&a, "TEMP\\A", include, exclude));
    EXPECT_FALSE(Selected(&a, "temp\\SUB\\B", include, exclude));
    EXPECT_TRUE(Selected(&a, "KEEP\\A", include, exclude));
    EXPECT_TRUE(Selected(&a, "TEMPO", include, exclude));
    FreeList(&a, include);
    FreeList(&a, exclude);
}

TEST(RecordLists, OwnTheirRecordsInOrder) {
    ArchiveContext a;
    EXPECT_EQ(NewList(&a, 2), nullptr);
    EXPECT_EQ(a.GetResult(), RC_INVALID_REQUEST);
    EntryList* list = NewList(&a, LIST_KIND_ENTRY);
    ASSERT_NE(list, nullptr);
    const char* names[] = {"one", "two", "three"};
    for (const char* n : names) {
        // The buffer lives for one pass of the loop only. A record that merely kept the pointer
        // would be left with a dangling name, which is why the copy must have a name of its own.
        char buffer[PATH_CAPACITY];
        std::strcpy(buffer, n);
        EntryRecord e;
        std::memset(&e, 0, sizeof e);
        e.name = buffer;
        e.crc32 = 7;
        EntryRecord* copy = CopyEntry(&e);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->name, buffer);
        // From here on the list owns the copy, and FreeList releases it; freeing it separately
        // would release it twice.
        ASSERT_NE(AppendRecord(list, copy), nullptr);
    }
    EXPECT_EQ(list->count, 3u);
    std::vector<ListedEntry> copies = CopyEntries(list);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[2].name, "three");
    EXPECT_EQ(copies[0].crc32, 7u);
    FreeList(&a, list);  // three records, names and nodes: leaks show under the sanitizer
    FreeList(&a, nullptr);
    EXPECT_EQ(AppendRecord(nullptr, nullptr), nullptr);
}

// The record is zeroed first, so options that are not set here are 0, and its size field is filled
// in before it goes to SetOptions. The destination must fit the fixed array it is copied into.
void SetDestination(ArchiveContext* a, const char* destination, std::uint32_t keepFolders) {
    ExtractOptions o;
    std::memset(&o, 0, sizeof o);
    o.size = EXTRACT_OPTIONS_SIZE;
    o.keepFolders = keepFolders;
    std::strcpy(o.destination, destination);
    a->SetOptions(OPTIONS_KIND_EXTRACT, &o);
}

// A separator is put between destination and name only where one is missing, so "C:\out" and
// "C:\out\" give the same target. With keepFolders 0 just the last component of the name is used.
// An empty destination adds no separator, since a leading one would turn the relative path into
// one from the root of the drive.
TEST(BuildTargetPath, DestinationAndFolders) {
    struct Case {
        const char* destination;
        std::uint32_t keepFolders;
        const char* name;
        const char* target;
    } cases[] = {
        {"C:\\out", 1, "docs\\a.txt", "C:\\out\\docs\\a.txt"},
        {"C:\\out\\", 1, "docs/a.txt", "C:\\out\\docs\\a.txt"},
        {"C:\\out", 1, "\\lead.txt", "C:\\out\\lead.txt"},
        {"C:\\out", 0, "docs\\deep\\a.txt", "C:\\out\\a.txt"},
        {"", 1, "docs\\a.txt", "docs\\a.txt"},  // relative to the current folder
        {"C:\\out", 1, "a|b", "C:\\out\\a_b"},
    };
    for (const Case& c : cases) {
        ArchiveContext a;
        SetDestination(&a, c.destination, c.keepFolders);
        char out[PATH_CAPACITY];
        BuildTargetPath(&a, c.name, out, sizeof out);
        EXPECT_STREQ(out, c.target) << c.name;
    }
    ArchiveContext a;
    SetDestination(&a, "C:\\out", 1);
    // Twelve bytes hold eleven characters and the zero, exactly the length of "C:\out\docs".
    char small[12];
    BuildTargetPath(&a, "docs\\a.txt", small, sizeof small);
    EXPECT_STREQ(small, "C:\\out\\docs");  // cut at the capacity
}

// A name that keeps a leading ".." ('..abc' is a file name) must not be cut
// right behind its dots: the target would be the destination's parent, whose
// attributes a folder entry then sets.
TEST(BuildTargetPath, CutNeverEndsInParentComponent) {
    for (std::uint32_t keepFolders : {0u, 1u}) {
        ArchiveContext a;
        SetDestination(&a, "C:\\out", keepFolders);
        char small[10];  // room for "C:\out\" and two more characters
        BuildTargetPath(&a, "..abc", small, sizeof small);
        // A plain cut after nine characters would give "C:\out\.."; the dots are dropped as well.
        EXPECT_STREQ(small, "C:\\out\\") << keepFolders;
    }
    ArchiveContext a;
    SetDestination(&a, "C:\\out", 1);
    char small[10];
    BuildTargetPath(&a, "..\\x", small, sizeof small);  // the same for an uncleaned name
    EXPECT_STREQ(small, "C:\\out\\");
    char out[PATH_CAPACITY];
    BuildTargetPath(&a, "..abc", out, sizeof out);  // uncut, the name stays
    EXPECT_STREQ(out, "C:\\out\\..abc");
}

// Holds what a callback was given and the answer it shall return. Both callbacks use it, but the
// same number means different things to them: for the file start 1 goes on and 0 cancels, for the
// overwrite question 0 replaces and 1 skips.
struct Recorded {
    std::string name;
    std::string target;
    int calls = 0;
    int answer = 1;
    FileInfo existing;
    FileInfo entry;
};
// The callbacks are plain functions with no argument for test data, so they find their record
// here. It must be set before the engine can call them, as neither tests for null, and is reset
// because the record is a local of the test.
Recorded* g_recorded = nullptr;

int RecordStart(std::uint32_t, const char* name, const char* target) {
    Recorded* r = g_recorded;
    r->name = name;
    r->target = target;
    ++r->calls;
    return r->answer;
}

ReplaceAnswer RecordOverwrite(std::uint32_t, const FileInfo* existing, const FileInfo* entry) {
    g_recorded->existing = *existing;
    g_recorded->entry = *entry;
    ++g_recorded->calls;
    return static_cast<ReplaceAnswer>(g_recorded->answer);
}

TEST(NotifyFileStart, AnswersAndCancel) {
    ArchiveContext a;
    EXPECT_EQ(NotifyFileStart(&a, "x", "C:\\out\\x"), 1);  // no callback: go on
    Recorded r;
    g_recorded = &r;
    UiCallbacks table;
    // Zeroing leaves the callbacks that are not set below null.
    std::memset(&table, 0, sizeof table);
    table.fileStarting.function = RecordStart;
    a.SetUiCallbacks(&table);
    EXPECT_EQ(NotifyFileStart(&a, "docs\\a.txt", "C:\\out\\docs\\a.txt"), 1);
    // The callback sees the entry name with a backslash in front, while the target arrives
    // unchanged.
    EXPECT_EQ(r.name, "\\docs\\a.txt");
    EXPECT_EQ(r.target, "C:\\out\\docs\\a.txt");
    EXPECT_EQ(a.GetResult(), RC_OK);
    r.answer = 0;
    EXPECT_EQ(NotifyFileStart(&a, "b", "C:\\out\\b"), 0);
    EXPECT_EQ(a.GetResult(), RC_ABORTED);
    g_recorded = nullptr;
}

// Looks at the owner's write bit alone; the bits of group and others do not count.
bool IsReadOnly(const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
}

TEST(CheckExistingTarget, AsksOnlyForExistingFiles) {
    TempFolder folder;
    ArchiveContext a;
    Recorded r;
    g_recorded = &r;
    UiCallbacks table;
    std::memset(&table, 0, sizeof table);
    table.confirmOverwrite.function = RecordOverwrite;
    a.SetUiCallbacks(&table);

    char name[PATH_CAPACITY] = "old.txt";
    EntryRecord e;
    std::memset(&e, 0, sizeof e);
    e.name = name;
    // This is 4 GiB plus 5, so the two 32-bit halves must come out as 1 and 5.
    e.uncompressedSize = 0x100000005ull;
    e.dosDateTime = (0x426Eu << 16) | 0x3C9A;

    // A missing target: no question, attributes untouched.
    EXPECT_EQ(CheckExistingTarget(&a, &e, folder.Engine("old.txt").c_str()), ReplaceAnswer::REPLACE);
    EXPECT_EQ(r.calls, 0);

    { std::ofstream(folder.Host("old.txt")) << "old"; }
    // The file starts out read-only so that a check which touched its attributes would be noticed.
    fs::permissions(folder.Host("old.txt"), fs::perms::owner_write | fs::perms::group_write |
                    fs::perms::others_write, fs::perm_options::remove);
    ASSERT_TRUE(IsReadOnly(folder.Host("old.txt")));

    r.answer = 1;  // skip: the file stays read-only
    EXPECT_EQ(CheckExistingTarget(&a, &e, folder.Engine("old.txt").c_str()), ReplaceAnswer::SKIP);
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(IsReadOnly(folder.Host("old.txt")));
    EXPECT_STREQ(r.existing.name, "old.txt");
    EXPECT_STREQ(r.entry.name, "old.txt");
    EXPECT_EQ(r.entry.sizeHigh, 1u);
    EXPECT_EQ(r.entry.sizeLow, 5u);
    EXPECT_NE(r.entry.lastWriteTime.high, 0u);
    // The entry has a single DOS time, and it serves as both write time and creation time.
    EXPECT_EQ(r.entry.lastWriteTime.low, r.entry.creationTime.low);

    r.answer = 0;  // replace: the file keeps its attributes until the new one is ready
    EXPECT_EQ(CheckExistingTarget(&a, &e, folder.Engine("old.txt").c_str()), ReplaceAnswer::REPLACE);
    EXPECT_TRUE(IsReadOnly(folder.Host("old.txt")));

    // A folder entry, or the no-question option, replaces without asking.
    int before = r.calls;
    e.attributes = FILE_ATTRIBUTE_BIT_FOLDER;
    EXPECT_EQ(CheckExistingTarget(&a, &e, folder.Engine("old.txt").c_str()), ReplaceAnswer::REPLACE);
    e.attributes = 0;
    a.options.noOverwriteQuestion = 1;
    EXPECT_EQ(CheckExistingTarget(&a, &e, folder.Engine("old.txt").c_str()), ReplaceAnswer::REPLACE);
    // The prepared answer is still 0, which gives REPLACE as well, so only the unchanged count
    // shows that no question was asked.
    EXPECT_EQ(r.calls, before);
    g_recorded = nullptr;
}

}  // namespace
}  // namespace archive_test
