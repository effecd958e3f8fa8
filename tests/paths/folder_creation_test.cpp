// Folder creation and the existence tests on a real file system below a
// TempFolder.
#include "paths/folder_creation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "paths/host_path.h"
#include "paths/path_platform.h"
#include "paths/path_utils.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(Existence, TellsFoldersFromFiles) {
    TempFolder folder;
    std::ofstream(HostOf(folder.Join("file.txt"))) << "x";
    fs::create_directory(HostOf(folder.Join("sub")));
    EXPECT_TRUE(DirectoryExists(folder.Path()));
    EXPECT_TRUE(DirectoryExists(folder.Join("sub").c_str()));
    EXPECT_FALSE(DirectoryExists(folder.Join("file.txt").c_str()));
    EXPECT_FALSE(DirectoryExists(folder.Join("missing").c_str()));
    EXPECT_FALSE(DirectoryExists(nullptr));
    EXPECT_TRUE(FileExists(folder.Join("file.txt").c_str()));
    EXPECT_TRUE(FileExists(folder.Join("f*.t?t").c_str()));
    EXPECT_FALSE(FileExists(folder.Join("sub").c_str()));
    EXPECT_FALSE(FileExists(folder.Join("missing").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(CreatePath, CreatesLevelsTopDown) {
    TempFolder folder;
    std::string deep = folder.Join("a\\b\\c");
    EXPECT_TRUE(CreatePath(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(HostOf(deep)));
    // Already there: nothing to do.
    EXPECT_TRUE(CreatePath(deep.c_str()));
    EXPECT_TRUE(CreatePath(folder.Path()));
    // With a trailing backslash only through CreateFolderPath.
    EXPECT_TRUE(CreateFolderPath(folder.Join("a\\d\\").c_str()));
    EXPECT_TRUE(fs::is_directory(HostOf(folder.Join("a\\d"))));
    EXPECT_TRUE(CreateOneDirectory(folder.Join("one").c_str()));
    EXPECT_FALSE(CreateOneDirectory(folder.Join("one").c_str()));
    EXPECT_FALSE(CreateOneDirectory(folder.Join("no\\parent").c_str()));
}

TEST(CreatePath, FailsWhereAFileIsInTheWayAndKeepsEarlierLevels) {
    TempFolder folder;
    fs::create_directory(HostOf(folder.Join("x")));
    std::ofstream(HostOf(folder.Join("x\\blocker"))) << "file";
    EXPECT_FALSE(CreatePath(folder.Join("x\\blocker\\inner").c_str()));
    EXPECT_FALSE(CreatePath(folder.Join("x\\blocker").c_str()));
    EXPECT_TRUE(fs::is_regular_file(HostOf(folder.Join("x\\blocker"))));
    EXPECT_FALSE(CreatePath(""));
    EXPECT_FALSE(CreatePath(nullptr));
    EXPECT_FALSE(CreateFolderPath(nullptr));
}

// No drive Q: exists under the test prefix, and natively 'Q:' is a missing
// folder of the current directory: the first level cannot be made.
TEST(CreatePath, FailsBelowAMissingDrive) {
    ASSERT_FALSE(DirectoryExists("Q:\\"));
    EXPECT_FALSE(CreatePath("Q:\\zelto-never\\below"));
    EXPECT_FALSE(DirectoryExists("Q:\\zelto-never"));
}

TEST(CreateFileWithFolders, MakesFoldersAndReplacesReadOnlyFiles) {
    TempFolder folder;
    std::string name = folder.Join("new\\deeper\\out.txt");
    FileHandle file = CreateFileWithFolders(name.c_str());
    ASSERT_NE(INVALID_FILE_HANDLE, file);
    EXPECT_EQ(5, FileWrite(file, "first", 5));
    EXPECT_EQ(1, FileClose(file));
    ASSERT_EQ(0u, SetFileAttributesTo(name.c_str(), FILE_ATTRIBUTE_BIT_READONLY | FILE_ATTRIBUTE_BIT_HIDDEN));

    file = CreateFileWithFolders(name.c_str());
    ASSERT_NE(INVALID_FILE_HANDLE, file);
    EXPECT_EQ(3, FileWrite(file, "two", 3));
    EXPECT_EQ(1, FileClose(file));
    EXPECT_EQ(3u, fs::file_size(HostOf(name)));
    FileInfo info;
    ASSERT_EQ(1, FindFileInfo(name.c_str(), &info));
    EXPECT_EQ(0u, info.attributes & FILE_ATTRIBUTE_BIT_READONLY);

    // A folder of that name, or a file where a folder must go, stops it.
    fs::create_directory(HostOf(folder.Join("taken")));
    EXPECT_EQ(INVALID_FILE_HANDLE, CreateFileWithFolders(folder.Join("taken").c_str()));
    EXPECT_EQ(INVALID_FILE_HANDLE, CreateFileWithFolders(folder.Join("new\\deeper\\out.txt\\x").c_str()));
}

// Names in any script reach the file system as the characters they are,
// and a path past the platform's classic 260-character limit still works.
TEST(CreateFileWithFolders, NamesInAnyScriptAndLongPaths) {
    TempFolder folder;
    const std::string segment(60, 's');
    std::string longName;
    for (int i = 0; i < 5; ++i) longName += segment + "\\";  // five levels of 61 characters
    const struct {
        std::string relative, fileName;
    } cases[] = {
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt",
         "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt"},                             // Privet\fajl.txt
        {"\xCE\xB1\xCE\xB2\xCE\xB3.txt", "\xCE\xB1\xCE\xB2\xCE\xB3.txt"},                        // Greek
        {"\xE4\xB8\x96\xE7\x95\x8C\\\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},  // CJK
        {"\xF0\x9F\x98\x80.txt", "\xF0\x9F\x98\x80.txt"},                                     // emoji
        {longName + "end.txt", "end.txt"},
    };
    for (const auto& c : cases) {
        std::string name = folder.Join(c.relative.c_str());
        FileHandle file = CreateFileWithFolders(name.c_str());
        ASSERT_NE(INVALID_FILE_HANDLE, file) << c.relative;
        EXPECT_EQ(2, FileWrite(file, "ok", 2));
        EXPECT_EQ(1, FileClose(file));
        EXPECT_TRUE(FileExists(name.c_str())) << c.relative;
        EXPECT_EQ(0u, SetFileAttributesTo(name.c_str(), FILE_ATTRIBUTE_BIT_READONLY));
        FileInfo info;
        ASSERT_EQ(1, FindFileInfo(name.c_str(), &info)) << c.relative;
        EXPECT_EQ(c.fileName, info.name);
        EXPECT_NE(0u, info.attributes & FILE_ATTRIBUTE_BIT_READONLY);
        EXPECT_EQ(2u, fs::file_size(fs::u8path(HostOf(name)))) << c.relative;
        EXPECT_EQ(0u, ClearFileAttributes(name.c_str()));
        EXPECT_EQ(1, FileDelete(name.c_str()));
        EXPECT_FALSE(fs::exists(fs::u8path(HostOf(name))));
    }
    EXPECT_TRUE(DirectoryExists(folder.Join(longName.c_str()).c_str()));
}

TEST(CreateFileWithFolders, RefusesABareFileName) {
    EXPECT_EQ(INVALID_FILE_HANDLE, CreateFileWithFolders("zelto-bare-name.txt"));
    EXPECT_FALSE(fs::exists("zelto-bare-name.txt"));
    EXPECT_EQ(INVALID_FILE_HANDLE, CreateFileWithFolders(nullptr));
}

// Create-new first: the platform's answer says whether the name was taken or
// a folder is missing, and an existing file is never opened.
TEST(CreateNewFileWithFolders, TellsNewTakenAndMissingApart) {
    TempFolder folder;
    KnownFolder known = {};
    NewFileOutcome outcome;
    std::string name = folder.Join("a\\b\\new.txt");
    FileHandle file = CreateNewFileWithFolders(name.c_str(), &known, &outcome);
    ASSERT_EQ(NewFileOutcome::CREATED, outcome);
    EXPECT_EQ(3, FileWrite(file, "old", 3));
    EXPECT_EQ(1, FileClose(file));
    EXPECT_EQ(folder.Join("a\\b"), known.path);

    EXPECT_EQ(INVALID_FILE_HANDLE, CreateNewFileWithFolders(name.c_str(), &known, &outcome));
    EXPECT_EQ(NewFileOutcome::EXISTS, outcome);
    EXPECT_EQ(3u, fs::file_size(HostOf(name)));  // untouched

    // A file where a folder must be: no folder can be made, nothing is created.
    EXPECT_EQ(INVALID_FILE_HANDLE,
              CreateNewFileWithFolders(folder.Join("a\\b\\new.txt\\x").c_str(), &known, &outcome));
    EXPECT_EQ(NewFileOutcome::FAILED, outcome);
    EXPECT_EQ(INVALID_FILE_HANDLE, CreateNewFileWithFolders("bare-name.txt", &known, &outcome));
    EXPECT_EQ(NewFileOutcome::FAILED, outcome);
    EXPECT_FALSE(fs::exists("bare-name.txt"));
}

// Levels below the part shared with the remembered folder are made without
// probing the ones above; a remembered folder removed meanwhile costs only
// the walk from the top.
TEST(CreateFolderPathFrom, StartsBelowTheKnownFolder) {
    TempFolder folder;
    KnownFolder known = {};
    ASSERT_TRUE(CreateFolderPathFrom(folder.Join("x\\one").c_str(), &known));
    EXPECT_EQ(folder.Join("x\\one"), known.path);
    ASSERT_TRUE(CreateFolderPathFrom(folder.Join("x\\two\\deep").c_str(), &known));
    EXPECT_TRUE(fs::is_directory(HostOf(folder.Join("x\\two\\deep"))));
    EXPECT_EQ(folder.Join("x\\two\\deep"), known.path);
    // "tw" is no parent of "two": folders share whole components only.
    ASSERT_TRUE(CreateFolderPathFrom(folder.Join("x\\tw").c_str(), &known));
    EXPECT_TRUE(fs::is_directory(HostOf(folder.Join("x\\tw"))));

    fs::remove_all(HostOf(folder.Join("x")));
    ASSERT_TRUE(CreateFolderPathFrom(folder.Join("x\\tw\\again").c_str(), &known));
    EXPECT_TRUE(fs::is_directory(HostOf(folder.Join("x\\tw\\again"))));
    // A file in the way fails, as it does without a memory.
    std::ofstream(HostOf(folder.Join("blocker"))) << "file";
    EXPECT_FALSE(CreateFolderPathFrom(folder.Join("blocker\\sub").c_str(), &known));
}

TEST(IsRemovableDrive, IsFalseForFixedDisksSharesAndRelativePaths) {
    TempFolder folder;
    EXPECT_FALSE(IsRemovableDrive(folder.Join("archive.zip").c_str()));
    EXPECT_FALSE(IsRemovableDrive("\\\\server\\share\\archive.zip"));
    EXPECT_FALSE(IsRemovableDrive("relative\\archive.zip"));
    EXPECT_FALSE(IsRemovableDrive(nullptr));
}

}  // namespace
