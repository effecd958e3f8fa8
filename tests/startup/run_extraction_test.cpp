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
#include "paths/path_utils.h"
#include "startup/config_block.h"
#include "startup/launch_program.h"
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
int overwriteAnswer = 1;

int CountFileStarting(std::uint32_t, const char*, const char*) {
    ++fileStartingCalls;
    return 1;
}

int AnswerOverwrite(std::uint32_t, const FileInfo*, const FileInfo*) {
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
        overwriteAnswer = 1;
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

    std::string ReadText(const std::string& path) {
        FileHandle file = FileOpen(path.c_str(), "rb");
        if (file == INVALID_FILE_HANDLE) return "<missing>";
        char buffer[4096];
        std::int32_t n = FileRead(file, buffer, sizeof buffer);
        FileClose(file);
        return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }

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
    overwriteAnswer = 2;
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

TEST(LaunchPlan, EachFormPicksItsFileAndFolder) {
    struct Case {
        LaunchForm form;
        const char* destination;
        const char* program;
        const char* file;
        const char* folder;
    } cases[] = {
        {LaunchForm::dialog, "C:\\Out", "bin\\setup.exe", "setup.exe", "C:\\Out\\bin"},
        {LaunchForm::dialog, "C:\\Out\\", "bin\\setup.exe", "setup.exe", "C:\\Out\\bin"},
        {LaunchForm::dialog, "C:\\", "setup.exe", "setup.exe", "C:\\"},
        {LaunchForm::unattended, "C:\\Out", "bin\\setup.exe", "C:\\Out\\bin\\setup.exe", "C:\\Out"},
        {LaunchForm::unattended, "C:\\Out\\", "bin\\setup.exe", "C:\\Out\\bin\\setup.exe", "C:\\Out"},
        {LaunchForm::unattended, "C:\\", "setup.exe", "C:\\setup.exe", "C:\\"},
    };
    for (const Case& c : cases) {
        LaunchPlan plan;
        PlanLaunch(c.form, c.destination, c.program, &plan);
        EXPECT_STREQ(plan.file, c.file) << c.destination << " " << c.program;
        EXPECT_STREQ(plan.folder, c.folder) << c.destination << " " << c.program;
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
                                "move /y \"%~dp0where.tmp\" \"%~dp0where.txt\" > nul\r\n";
#else
constexpr char PROGRAM_NAME[] = "where.sh";
constexpr char PROGRAM_TEXT[] = "#!/bin/sh\n{ pwd; echo \"$@\"; } > \"$(dirname \"$0\")/where.tmp\"\n"
                                "mv \"$(dirname \"$0\")/where.tmp\" \"$(dirname \"$0\")/where.txt\"\n";
#endif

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
