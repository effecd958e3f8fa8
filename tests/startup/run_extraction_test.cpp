// The run function and the program launch, through the real engine and the
// real file layer. The user interface's callbacks are the test's own: the
// dialogs are not linked into the test binary, so BuildUiCallbacks is
// defined here and hands out whatever table the test set up.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_context.h"
#include "archive/file_access.h"
#include "paths/host_path.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"
#include "startup/config_block.h"
#include "startup/launch_program.h"
#include "startup/result_message.h"
#include "startup/run_extraction.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"
#include "tools/pack/config_block_writer.h"
#include "ui/ui_callbacks.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Through the engine's file layer, which takes engine paths on both targets.
bool WriteEngineFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FileHandle file = FileOpen(path.c_str(), "wb");
    if (file == INVALID_FILE_HANDLE) return false;
    bool ok = bytes.empty() ||
              FileWrite(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
                  static_cast<std::int32_t>(bytes.size());
    FileClose(file);
    return ok;
}

UiCallbacks testTable;
int fileStartingCalls = 0;
int overwriteQuestions = 0;
ReplaceAnswer overwriteAnswer = ReplaceAnswer::SKIP;

int CountFileStarting(std::uint32_t, const char*, const char*) {
    ++fileStartingCalls;
    return 1;
}

ReplaceAnswer AnswerOverwrite(std::uint32_t, const FileInfo*, const FileInfo*) {
    ++overwriteQuestions;
    return overwriteAnswer;
}

class RunExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&testTable, 0, sizeof testTable);
        testTable.fileStarting.function = CountFileStarting;
        testTable.confirmOverwrite.function = AnswerOverwrite;
        fileStartingCalls = 0;
        overwriteQuestions = 0;
        overwriteAnswer = ReplaceAnswer::SKIP;
        std::memset(&TheRunState(), 0, sizeof(RunState));
        std::memset(&TheSettings(), 0, sizeof(SfxSettings));
    }

    // A distributed executable: filler standing in for the stub, the block,
    // then a stored archive of the given entries.
    void WriteExecutable(const std::vector<SimpleEntry>& entries) {
        pack::Bytes stub(60000, 0xCC);
        pack::Bytes archive = BuildStoredZip(entries);
        pack::Bytes exe = pack::DistributedExecutable(stub, "[description]\r\n0=x\r\n", pack::PackSettings(), archive);
        std::string path = folder.Join("setup.exe");
        ASSERT_TRUE(WriteEngineFile(path, exe));
        CopyText(TheRunState().ownPath, PATH_CAPACITY, path.c_str());
    }

    std::string ReadText(const std::string& path) { return ReadEngineText(path); }

    TempFolder folder;
};

}  // namespace

void BuildUiCallbacks(UiCallbacks* table) { *table = testTable; }

TEST_F(RunExtractionTest, ExtractsEveryEntryWithFoldersAndClosesTheArchive) {
    WriteExecutable({{"readme.txt", "hello"}, {"bin/tool.cfg", "x=1"}});
    std::string out = folder.Join("out");
    EXPECT_EQ(RunExtraction(out.c_str()), RC_OK);
    EXPECT_EQ(ReadText(out + "\\readme.txt"), "hello");
    EXPECT_EQ(ReadText(out + "\\bin\\tool.cfg"), "x=1");
    EXPECT_EQ(fileStartingCalls, 2);
    EXPECT_EQ(TheArchive().archiveFile, INVALID_FILE_HANDLE);
}

TEST_F(RunExtractionTest, TrailingSeparatorGivesTheSameTargets) {
    WriteExecutable({{"a\\b.txt", "b"}});
    std::string out = folder.Join("out");
    EXPECT_EQ(RunExtraction((out + "\\").c_str()), RC_OK);
    EXPECT_EQ(ReadText(out + "\\a\\b.txt"), "b");
}

TEST_F(RunExtractionTest, ExistingFilesArePutToTheQuestionAndSkippingAllSucceeds) {
    WriteExecutable({{"one.txt", "new one"}, {"two.txt", "new two"}});
    std::string out = folder.Join("out");
    ASSERT_TRUE(CreatePath(out.c_str()));
    ASSERT_TRUE(WriteEngineFile(out + "\\one.txt", ByteVector{'o', 'l', 'd'}));
    ASSERT_TRUE(WriteEngineFile(out + "\\two.txt", ByteVector{'o', 'l', 'd'}));
    EXPECT_EQ(RunExtraction(out.c_str()), RC_OK);
    EXPECT_EQ(overwriteQuestions, 2);
    EXPECT_EQ(ReadText(out + "\\one.txt"), "old");
    EXPECT_EQ(ReadText(out + "\\two.txt"), "old");
}

TEST_F(RunExtractionTest, CancelAtTheQuestionStopsTheRun) {
    WriteExecutable({{"one.txt", "new"}, {"two.txt", "new"}});
    std::string out = folder.Join("out");
    ASSERT_TRUE(CreatePath(out.c_str()));
    ASSERT_TRUE(WriteEngineFile(out + "\\one.txt", ByteVector{'o'}));
    overwriteAnswer = ReplaceAnswer::CANCEL;
    EXPECT_EQ(RunExtraction(out.c_str()), RC_ABORTED);
    EXPECT_EQ(ReadText(out + "\\two.txt"), "<missing>");
}

TEST_F(RunExtractionTest, AFileWithoutArchiveIsNoArchive) {
    std::string path = folder.Join("plain.exe");
    ASSERT_TRUE(WriteEngineFile(path, ByteVector(70000, 0x11)));
    CopyText(TheRunState().ownPath, PATH_CAPACITY, path.c_str());
    EXPECT_EQ(RunExtraction(folder.Join("out").c_str()), RC_NOT_AN_ARCHIVE);
    EXPECT_EQ(TheArchive().archiveFile, INVALID_FILE_HANDLE);
}

// Both forms open the program's full path; they differ in the folder that
// is current. A program that resolves outside the destination has no plan.
// With the clean-up option the run deletes what it created, deepest first,
// and nothing that was there before: an existing folder and file (replaced
// or not), and a folder the run made that now holds another file stay.
TEST_F(RunExtractionTest, CleanUpDeletesOnlyWhatTheRunCreated) {
    WriteExecutable({{"new.txt", "n"}, {"keep.txt", "k"}, {"old/inner.txt", "i"},
                     {"fresh/deep/x.txt", "x"}, {"fresh/other/y.txt", "y"}, {"empty/", ""}});
    std::string out = folder.Join("out");
    ASSERT_TRUE(CreatePath((out + "\\old").c_str()));
    ASSERT_TRUE(WriteEngineFile(out + "\\keep.txt", ByteVector{'o'}));
    overwriteAnswer = ReplaceAnswer::REPLACE;  // replace: the file was there before all the same
    TheSettings().options = OPTION_CLEAN_UP;
    ASSERT_EQ(RunExtraction(out.c_str()), RC_OK);
    ASSERT_EQ(ReadText(out + "\\fresh\\deep\\x.txt"), "x");
    ASSERT_TRUE(WriteEngineFile(out + "\\fresh\\added.txt", ByteVector{'a'}));  // by the started program
    CleanUpAfterRun();
    for (const char* gone : {"new.txt", "old\\inner.txt", "fresh\\deep", "fresh\\other", "empty"})
        EXPECT_FALSE(FileExists((out + "\\" + gone).c_str()) || DirectoryExists((out + "\\" + gone).c_str())) << gone;
    EXPECT_EQ(ReadText(out + "\\keep.txt"), "k");
    EXPECT_TRUE(DirectoryExists((out + "\\old").c_str()));
    EXPECT_EQ(ReadText(out + "\\fresh\\added.txt"), "a");

    // A destination that did not exist goes whole, the folders above it too.
    std::string made = folder.Join("made\\below");
    ASSERT_EQ(RunExtraction(made.c_str()), RC_OK);
    CleanUpAfterRun();
    EXPECT_FALSE(DirectoryExists(folder.Join("made").c_str()));
    EXPECT_TRUE(DirectoryExists(folder.Path()));
}

TEST_F(RunExtractionTest, WithoutTheCleanUpOptionEverythingStays) {
    WriteExecutable({{"a/b.txt", "b"}});
    std::string out = folder.Join("out");
    ASSERT_EQ(RunExtraction(out.c_str()), RC_OK);
    CleanUpAfterRun();
    EXPECT_EQ(ReadText(out + "\\a\\b.txt"), "b");
}

int askedForVolume = 0;
int AnswerVolume(std::uint32_t, char*, std::uint32_t, std::int32_t, std::int32_t) {
    ++askedForVolume;
    return 0;
}

// Never asking: the replace question and the medium question are answered
// as a cancel would be, and the user interface's own are never called.
// Never asking: a file to replace is refused with the entry named (nobody
// cancelled), the medium question is cancelled, and no question is shown.
TEST_F(RunExtractionTest, NeverAskRefusesReplacingAndCancelsTheMediumQuestion) {
    testTable.askForVolume.function = AnswerVolume;
    askedForVolume = 0;
    TheSettings().options = OPTION_NEVER_ASK;
    WriteExecutable({{"one.txt", "new"}, {"sub/two.txt", "new"}, {"three.txt", "new"}});
    std::string out = folder.Join("out");
    ASSERT_TRUE(CreatePath((out + "\\sub").c_str()));
    ASSERT_TRUE(WriteEngineFile(out + "\\sub\\two.txt", ByteVector{'o'}));
    EXPECT_EQ(RunExtraction(out.c_str()), RC_REPLACE_REFUSED);
    EXPECT_EQ(ExitCodeFor(RC_REPLACE_REFUSED), 8u);
    EXPECT_STREQ(TheRunState().refusedEntry, "sub\\two.txt");
    EXPECT_EQ(overwriteQuestions, 0);
    EXPECT_EQ(ReadText(out + "\\one.txt"), "new");  // earlier entries stay
    EXPECT_EQ(ReadText(out + "\\sub\\two.txt"), "o");
    EXPECT_EQ(ReadText(out + "\\three.txt"), "<missing>");  // the run ends at the refusal
    // Replacing without asking is no question: it goes on.
    TheRunState().replaceWithoutAsking = 1;
    EXPECT_EQ(RunExtraction(out.c_str()), RC_OK);
    EXPECT_EQ(ReadText(out + "\\sub\\two.txt"), "new");

    // No end record: the question for the last medium is cancelled.
    std::string path = folder.Join("plain.exe");
    ASSERT_TRUE(WriteEngineFile(path, ByteVector(70000, 0x11)));
    CopyText(TheRunState().ownPath, PATH_CAPACITY, path.c_str());
    EXPECT_EQ(RunExtraction(out.c_str()), RC_ABORTED);
    EXPECT_EQ(askedForVolume, 0);
    TheSettings().options = 0;
    EXPECT_EQ(RunExtraction(out.c_str()), RC_ABORTED);
    EXPECT_GT(askedForVolume, 0);
}

TEST(LaunchPlan, EachFormPicksItsFileAndFolder) {
#ifdef _WIN32
    const std::string root = "C:\\";
#else
    const std::string root = "\\";
#endif
    struct Case {
        LaunchForm form;
        const char* destination;
        const char* program;
        const char* file;    // below the root; null: not started
        const char* folder;
    } cases[] = {
        {LaunchForm::dialog, "Out", "bin\\setup.exe", "Out\\bin\\setup.exe", "Out\\bin"},
        {LaunchForm::dialog, "Out\\", "bin\\setup.exe", "Out\\bin\\setup.exe", "Out\\bin"},
        {LaunchForm::dialog, "", "setup.exe", "setup.exe", ""},
        {LaunchForm::unattended, "Out", "bin\\setup.exe", "Out\\bin\\setup.exe", "Out"},
        {LaunchForm::unattended, "Out\\", "bin\\setup.exe", "Out\\bin\\setup.exe", "Out"},
        {LaunchForm::unattended, "", "setup.exe", "setup.exe", ""},
        {LaunchForm::dialog, "Out", "bin\\..\\setup.exe", "Out\\setup.exe", "Out"},
        {LaunchForm::unattended, "Out", "bin\\..\\setup.exe", "Out\\setup.exe", "Out"},
        {LaunchForm::dialog, "Out", "..\\..\\x.exe", nullptr, nullptr},
        {LaunchForm::unattended, "Out", "..\\..\\x.exe", nullptr, nullptr},
        {LaunchForm::unattended, "Out\\sub", "..\\x.exe", nullptr, nullptr},
        {LaunchForm::unattended, "Out", "..\\Outside\\x.exe", nullptr, nullptr},
        {LaunchForm::dialog, "Out", "bin\\", nullptr, nullptr},  // a folder is no program
        {LaunchForm::unattended, "Out", "\\", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        LaunchPlan plan;
        std::string destination = root + c.destination;
        bool planned = PlanLaunch(c.form, destination.c_str(), c.program, &plan);
        ASSERT_EQ(planned, c.file != nullptr) << c.destination << " " << c.program;
        if (!planned) continue;
        EXPECT_EQ(plan.file, root + c.file) << c.destination << " " << c.program;
        EXPECT_EQ(plan.folder, root + c.folder) << c.destination << " " << c.program;
    }
}

TEST(LaunchParameters, WordsSplitAtBlanksAndQuotesGroup) {
    char storage[PATH_CAPACITY];
    char* words[8];
    int n = SplitParameterWords("  -x \"two words\" /S  ", storage, sizeof storage, words, 8);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(words[0], "-x");
    EXPECT_STREQ(words[1], "two words");
    EXPECT_STREQ(words[2], "/S");
    EXPECT_EQ(SplitParameterWords("", storage, sizeof storage, words, 8), 0);
}

namespace {

// The started program writes its current folder and its parameters into
// "where.txt" beside itself, in one write, so that a complete file is seen.
#ifdef _WIN32
constexpr char PROGRAM_NAME[] = "where.bat";
constexpr char PROGRAM_TEXT[] = "@echo off\r\ncd > \"%~dp0where.tmp\"\r\necho %*>> \"%~dp0where.tmp\"\r\n"
                                "move /y \"%~dp0where.tmp\" \"%~dp0where.txt\" > nul\r\nexit /b 42\r\n";
#else
constexpr char PROGRAM_NAME[] = "where.sh";
constexpr char PROGRAM_TEXT[] = "#!/bin/sh\n{ pwd; echo \"$@\"; } > \"$(dirname \"$0\")/where.tmp\"\n"
                                "mv \"$(dirname \"$0\")/where.tmp\" \"$(dirname \"$0\")/where.txt\"\nexit 42\n";
#endif
constexpr std::uint32_t PROGRAM_EXIT_CODE = 42;

constexpr auto PROGRAM_WAIT = std::chrono::seconds(30);

class LaunchProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&TheRunState(), 0, sizeof(RunState));
        std::memset(&TheSettings(), 0, sizeof(SfxSettings));
        destination = folder.Join("out");
        ASSERT_TRUE(CreatePath((destination + "\\bin").c_str()));
        std::string program = destination + "\\bin\\" + PROGRAM_NAME;
        ASSERT_TRUE(WriteEngineFile(program, ByteVector(PROGRAM_TEXT, PROGRAM_TEXT + sizeof PROGRAM_TEXT - 1)));
#ifndef _WIN32
        char host[PATH_CAPACITY];
        ToHostPath(program.c_str(), host, sizeof host);
        chmod(host, 0755);
#endif
        std::string run = std::string("bin\\") + PROGRAM_NAME;
        CopyText(TheSettings().runProgram, PATH_CAPACITY, run.c_str());
        CopyText(TheSettings().destinationFolder, PATH_CAPACITY, destination.c_str());
        CopyText(TheRunState().launchParameters, PATH_CAPACITY, "alpha beta");
        GetCurrentFolder(before, sizeof before);
    }

    // The two lines the program wrote, waited for with a bound.
    std::vector<std::string> WaitForReport() {
        std::string path = destination + "\\bin\\where.txt";
        auto deadline = std::chrono::steady_clock::now() + PROGRAM_WAIT;
        while (!FileExists(path.c_str()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        FileHandle file = FileOpen(path.c_str(), "rb");
        if (file == INVALID_FILE_HANDLE) return lines;
        char buffer[2048];
        std::int32_t n = FileRead(file, buffer, sizeof buffer);
        FileClose(file);
        std::string line;
        for (std::int32_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                lines.push_back(line);
                line.clear();
            } else {
                line += buffer[i];
            }
        }
        return lines;
    }

    // Current folders as the platform writes them, compared in engine form.
    static std::string Normal(std::string path) {
        char engine[PATH_CAPACITY];
        ToEnginePath(path.c_str(), engine, sizeof engine);
        std::string out = engine;
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }

    TempFolder folder;
    std::string destination;
    char before[PATH_CAPACITY];
};

}  // namespace

TEST_F(LaunchProgramTest, DialogFormStartsFromTheProgramsFolder) {
    LaunchProgram(LaunchForm::dialog, destination.c_str());
    EXPECT_EQ(TheRunState().resultCode, RC_OK);
    char after[PATH_CAPACITY];
    GetCurrentFolder(after, sizeof after);
    EXPECT_STREQ(after, before);
    std::vector<std::string> report = WaitForReport();
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(Normal(report[0]), Normal(destination + "\\bin"));
    EXPECT_EQ(report[1], "alpha beta");
}

TEST_F(LaunchProgramTest, UnattendedFormStartsFromTheDestination) {
    LaunchProgram(LaunchForm::unattended, nullptr);
    EXPECT_EQ(TheRunState().resultCode, RC_OK);
    char after[PATH_CAPACITY];
    GetCurrentFolder(after, sizeof after);
    EXPECT_STREQ(after, before);
    std::vector<std::string> report = WaitForReport();
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(Normal(report[0]), Normal(destination));
    EXPECT_EQ(report[1], "alpha beta");
}

// Waiting: the program has written its report and ended when the launch
// returns, and its exit code is handed on only when the archive asks so.
TEST_F(LaunchProgramTest, WaitsForTheProgramAndHandsOnItsExitCode) {
    struct Case {
        std::uint32_t options;
        bool ended;
        std::uint32_t exitCode;
    } cases[] = {
        {OPTION_WAIT_FOR_PROGRAM | OPTION_HAND_ON_EXIT_CODE, true, PROGRAM_EXIT_CODE},
        {OPTION_WAIT_FOR_PROGRAM, true, 0},
        {OPTION_CLEAN_UP, true, 0},  // cleaning up needs the program's end
        {0, false, 0},
    };
    for (const Case& c : cases) {
        for (LaunchForm form : {LaunchForm::dialog, LaunchForm::unattended}) {
            FileDelete((destination + "\\bin\\where.txt").c_str());
            RunState& state = TheRunState();
            state.resultCode = RC_OK;
            state.programEnded = 0;
            TheSettings().options = c.options;
            LaunchProgram(form, destination.c_str());
            EXPECT_EQ(state.resultCode, RC_OK);
            EXPECT_EQ(state.programEnded != 0, c.ended) << c.options;
            if (c.ended) EXPECT_TRUE(FileExists((destination + "\\bin\\where.txt").c_str())) << c.options;
            EXPECT_EQ(UnattendedExitCode(), c.exitCode) << c.options;
            WaitForReport();  // the program of a run without waiting ends too
        }
    }
}

TEST_F(LaunchProgramTest, AProgramOutsideTheDestinationIsNotStarted) {
    std::string outside = folder.Join(PROGRAM_NAME);
    ASSERT_TRUE(WriteEngineFile(outside, ByteVector(PROGRAM_TEXT, PROGRAM_TEXT + sizeof PROGRAM_TEXT - 1)));
    CopyText(TheSettings().runProgram, PATH_CAPACITY, (std::string("bin\\..\\..\\") + PROGRAM_NAME).c_str());
    TheSettings().options = OPTION_WAIT_FOR_PROGRAM;
    for (LaunchForm form : {LaunchForm::dialog, LaunchForm::unattended}) {
        TheRunState().resultCode = RC_OK;
        LaunchProgram(form, destination.c_str());
        EXPECT_EQ(TheRunState().resultCode, RC_RUN_FAILED);
        EXPECT_FALSE(FileExists(folder.Join("where.txt").c_str()));
    }
}

TEST_F(LaunchProgramTest, AMissingProgramFailsAndRestoresTheFolder) {
    CopyText(TheSettings().runProgram, PATH_CAPACITY, "bin\\missing.exe");
    for (LaunchForm form : {LaunchForm::dialog, LaunchForm::unattended}) {
        TheRunState().resultCode = RC_OK;
        LaunchProgram(form, destination.c_str());
        EXPECT_EQ(TheRunState().resultCode, RC_RUN_FAILED);
        char after[PATH_CAPACITY];
        GetCurrentFolder(after, sizeof after);
        EXPECT_STREQ(after, before);
    }
}

TEST_F(LaunchProgramTest, AMissingFolderFailsWithoutStartingAnything) {
    CopyText(TheSettings().runProgram, PATH_CAPACITY, "nowhere\\where.sh");
    LaunchProgram(LaunchForm::dialog, destination.c_str());
    EXPECT_EQ(TheRunState().resultCode, RC_RUN_FAILED);
}
