// Start-up on executables built in code with the builder's own block writer:
// the scan's window edges, candidates passed over, the settings record read
// field by field (caps, cut-short records) and the run settings derived per
// mode. Each case writes its executable and points the run state at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "paths/system_folders.h"
#include "startup/config_block.h"
#include "startup_fixture.h"
#include "tools/pack/config_block_writer.h"

using pack::Bytes;
using pack::PackSettings;
using startup_test::LanguageFile;
using startup_test::LastMessage;
using startup_test::MessageCapture;
using startup_test::TestFolder;

namespace {

// Compared byte for byte with the message shown: German first, then a blank line, then English.
constexpr char NO_BLOCK_MESSAGE[] = "Kann Metadaten nicht finden.\n\nCould not locate meta data.";
constexpr char BAD_TEXTS_MESSAGE[] =
    "Kann Metadaten f\xC3\xBCr Spracheinstellungen nicht finden.\n\nCould not locate meta data for language settings.";

std::string ExePath() { return TestFolder() + "setup.exe"; }

// The folder of the executable, as start-up derives it for an empty destination.
std::string ExeFolder() {
    std::string folder = TestFolder();
    return folder.substr(0, folder.size() - 1);
}

// Engine paths use backslashes here, whereas a folder handed to a non-Windows system through the
// environment needs slashes.
std::string HostForm(const std::string& enginePath) {
#ifdef _WIN32
    return enginePath;
#else
    std::string host = enginePath;
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
#endif
}

// Start-up's temporary file goes into the test's own folder while an
// instance lives, so a test can see that it is gone again and parallel runs
// do not meet. The earlier setting comes back afterwards.
class TestTempFolder {
public:
    explicit TestTempFolder(const std::string& folder = TestFolder()) {
        // The text is copied into old_ before Set runs, because changing the environment can
        // invalidate the pointer getenv returned. hadOld_ keeps a variable that was not set apart
        // from one that was set to nothing.
        const char* old = std::getenv(VARIABLE);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        Set(HostForm(folder).c_str());
    }
    // Runs also when an ASSERT leaves the test early. Instances may nest: the inner one, as in
    // Load, puts back the folder the outer one had set.
    ~TestTempFolder() {
        if (hadOld_) {
            Set(old_.c_str());
        } else {
#ifdef _WIN32
            Set("");  // "TMP=" removes the variable
#else
            unsetenv(VARIABLE);
#endif
        }
    }

private:
#ifdef _WIN32
    static constexpr const char* VARIABLE = "TMP";
    void Set(const char* value) {
        setting_ = std::string(VARIABLE) + "=" + value;
        _putenv(setting_.c_str());
    }
    std::string setting_;
#else
    static constexpr const char* VARIABLE = "TMPDIR";
    void Set(const char* value) { setenv(VARIABLE, value, 1); }
#endif
    bool hadOld_ = false;
    std::string old_;
};

// Writes the image and makes the run state look like a fresh start on it. The memset has to come
// before ownPath is filled, or it would wipe the path; ReleaseTexts keeps a case from passing on
// texts an earlier one loaded.
void WriteExecutable(const Bytes& image) {
    EXPECT_TRUE(startup_test::WriteFileBytes(ExePath(), image.data(), image.size()));
    RunState& run = TheRunState();
    std::memset(&run, 0, sizeof run);
    CopyText(run.ownPath, sizeof run.ownPath, ExePath().c_str());
    ReleaseTexts();
}

int Load(const Bytes& image) {
    // Lives until LoadConfiguration has returned, so the temporary file falls into the test
    // folder, where the *.~cx searches look for leftovers.
    TestTempFolder temp;
    WriteExecutable(image);
    return LoadConfiguration();
}

std::string Language() { return LanguageFile().Render(); }

const Bytes STUB(1000, 0x90);
const Bytes ARCHIVE = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Goes through the builder's whole path, stub padding included, unlike ImageWith, which places
// given bytes at a chosen offset.
Bytes Executable(const PackSettings& settings, const std::string& text = Language()) {
    return pack::DistributedExecutable(STUB, text, settings, ARCHIVE);
}

// An image with block bytes placed at a file offset, then the archive.
Bytes ImageWith(std::size_t offset, const Bytes& block) {
    // Zero bytes hold no magic text, so nothing ahead of the offset can be taken for a candidate.
    Bytes image(offset, 0);
    image.insert(image.end(), block.begin(), block.end());
    image.insert(image.end(), ARCHIVE.begin(), ARCHIVE.end());
    return image;
}

Bytes GoodBlock(const PackSettings& settings = PackSettings()) { return pack::ConfigBlock(Language(), settings); }

// The first part is taken by value and returned extended, so calls can be nested without changing
// the shared parts.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LoadConfiguration, BlockAtTheScanStartIsFound) {
    MessageCapture capture;
    EXPECT_EQ(Load(ImageWith(static_cast<std::size_t>(SCAN_START), GoodBlock())), 0);
    EXPECT_EQ(LastMessage().count, 0);
    // A text read back by its number shows that the language text was parsed, beyond the block
    // merely being found.
    EXPECT_STREQ(Text(44), "Fehler (%u) in %s.");
}

TEST(LoadConfiguration, BuilderOutputWithShortStubIsFound) {
    MessageCapture capture;
    Bytes image = Executable(PackSettings());
    // The 1000-byte stub is shorter than SCAN_START, so the builder has to pad it up to that
    // offset for the block to lie where the scan begins.
    EXPECT_EQ(image.size(), static_cast<std::size_t>(SCAN_START) + GoodBlock().size() + ARCHIVE.size());
    EXPECT_EQ(Load(image), 0);
}

TEST(LoadConfiguration, WithoutBlockReportsMinusOne) {
    // In the last case 18 bytes are read from SCAN_START, and the last candidate, n - 19, comes to
    // -1: a valid header is there, but no position is tried.
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"short file", Bytes(100, 0)},
        {"stub only", Bytes(60000, 0x90)},
        {"file of exactly SCAN_START + 18 bytes", Concat(Bytes(static_cast<std::size_t>(SCAN_START), 0), pack::BlockHeader(1))},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        EXPECT_EQ(Load(c.image), STARTUP_NO_BLOCK) << c.what;
        EXPECT_EQ(LastMessage().text, NO_BLOCK_MESSAGE) << c.what;
        EXPECT_EQ(LastMessage().caption, "Error");
        EXPECT_EQ(LastMessage().style, MESSAGE_BUTTONS_OK | MESSAGE_ICON_WARNING);
    }
}

TEST(LoadConfiguration, OwnFileThatCannotBeOpenedIsAMissingBlock) {
    MessageCapture capture;
    // The run state is set by hand because WriteExecutable would create the very file whose
    // absence is tested.
    RunState& run = TheRunState();
    std::memset(&run, 0, sizeof run);
    CopyText(run.ownPath, sizeof run.ownPath, (TestFolder() + "missing.exe").c_str());
    EXPECT_EQ(LoadConfiguration(), STARTUP_NO_BLOCK);
    EXPECT_EQ(LastMessage().text, NO_BLOCK_MESSAGE);
}

// The last candidate is n - 19: a header ending exactly at the end of what
// was read is not taken; one byte earlier it is (and then fails on its
// one-byte text, which proves it was found).
TEST(LoadConfiguration, HeaderEndingAtTheEndOfTheReadIsNotTaken) {
    MessageCapture capture;
    const std::size_t k = 100;  // bytes read from SCAN_START
    // With k = 100 and an 18-byte header, the header starts at byte 82 of what is read, one past
    // the last candidate, 81.
    Bytes atEnd(static_cast<std::size_t>(SCAN_START) + k - BLOCK_HEADER_SIZE, 0);
    atEnd = Concat(atEnd, pack::BlockHeader(1));
    ASSERT_EQ(atEnd.size(), static_cast<std::size_t>(SCAN_START) + k);
    EXPECT_EQ(Load(atEnd), STARTUP_NO_BLOCK);

    // Now the header starts at byte 81, and the 'x' serves as its text of length 1. The different
    // return code tells a found block from a missed one.
    Bytes oneEarlier(static_cast<std::size_t>(SCAN_START) + k - BLOCK_HEADER_SIZE - 1, 0);
    oneEarlier = Concat(Concat(oneEarlier, pack::BlockHeader(1)), Bytes(1, 'x'));
    ASSERT_EQ(oneEarlier.size(), static_cast<std::size_t>(SCAN_START) + k);
    EXPECT_EQ(Load(oneEarlier), STARTUP_BAD_TEXTS);
}

TEST(LoadConfiguration, WindowEndsAtOneMebibyteWhateverTheFileSize) {
    MessageCapture capture;
    // At this offset the header fits the window with one byte to spare. Nearly all of the text and
    // the record lie beyond it, so they have to come from the file rather than from the scanned
    // bytes.
    const std::size_t lastCandidate = static_cast<std::size_t>(SCAN_START) + SCAN_WINDOW - BLOCK_HEADER_SIZE - 1;
    EXPECT_EQ(Load(ImageWith(lastCandidate, GoodBlock())), 0);
    EXPECT_EQ(Load(ImageWith(lastCandidate + 1, GoodBlock())), STARTUP_NO_BLOCK);
}

TEST(LoadConfiguration, InvalidCandidatesArePassedOver) {
    Bytes lowerMagic = pack::BlockHeader(10);
    // Replaces the magic text alone; the rest of the header stays valid, so the letter case is the
    // sole reason for the refusal.
    std::memcpy(lowerMagic.data(), "kz5sfx", BLOCK_MAGIC_LENGTH);
    // As the magic text appears inside the stub's code: other bytes behind it.
    const Bytes stubsOwnMagic = {'K', 'Z', '5', 'S', 'F', 'X', '%', 's', 0, 0, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        Bytes candidate;
    } cases[] = {
        {"version 4", pack::BlockHeader(10, BLOCK_ID, 4)},
        {"text length 0", pack::BlockHeader(0)},
        {"text length 65536", pack::BlockHeader(65536)},
        {"other block id", pack::BlockHeader(10, BLOCK_ID + 1)},
        {"magic in lower case", lowerMagic},
        {"the stub's own magic text", stubsOwnMagic},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        // The 64 filler bytes keep the candidate clear of the limit at the end of the read, so it
        // is refused for its own content.
        Bytes alone = ImageWith(static_cast<std::size_t>(SCAN_START), Concat(c.candidate, Bytes(64, 'z')));
        EXPECT_EQ(Load(alone), STARTUP_NO_BLOCK) << c.what;
        PackSettings settings;
        settings.mode = 1;
        settings.destinationFolder = "C:\\Found";
        // The candidate now comes first, with a good block 40 bytes behind it: the scan has to go
        // on after a refusal. Mode 1 keeps the destination as stored, and that text identifies the
        // block that was loaded.
        Bytes followed = ImageWith(static_cast<std::size_t>(SCAN_START) + 10,
                                   Concat(Concat(c.candidate, Bytes(40, 'z')), GoodBlock(settings)));
        EXPECT_EQ(Load(followed), 0) << c.what;
        EXPECT_STREQ(TheSettings().destinationFolder, "C:\\Found") << c.what;
    }
}

TEST(LoadConfiguration, IncompleteLanguageTextReportsMinusTwoAndRemovesTheTempFile) {
    std::string text = Language();
    text.resize(text.find("73=") + 3);  // key 73 left without its value
    PackSettings unattended;
    unattended.unattended = 1;  // read only after the texts: the message is shown anyway
    for (const Bytes& image : {Executable(PackSettings(), text), Executable(unattended, text)}) {
        MessageCapture capture;
        EXPECT_EQ(Load(image), STARTUP_BAD_TEXTS);
        EXPECT_EQ(LastMessage().count, 1);
        EXPECT_EQ(LastMessage().text, BAD_TEXTS_MESSAGE);
        FileInfo info;
        // FindFileInfo gives 0 when nothing matches; the suffix is that of start-up's temporary
        // file.
        EXPECT_EQ(FindFileInfo((TestFolder() + "*.~cx").c_str(), &info), 0) << info.name;
    }
}

TEST(LoadConfiguration, TemporaryFolderThatCannotBeMadeReportsFive) {
    MessageCapture capture;
    // A folder below a plain file can never be made.
    std::string file = TestFolder() + "plain-file";
    ASSERT_TRUE(startup_test::WriteFileText(file, "x"));
    // Load is not used here because its own TestTempFolder would replace this unusable one.
    TestTempFolder unusable(file + "\\sub\\");
    WriteExecutable(Executable(PackSettings()));
    EXPECT_EQ(LoadConfiguration(), STARTUP_NO_TEMP_FILE);
    EXPECT_EQ(LastMessage().text, "Der Zugriff auf den Temp-Ordner wurde verweigert.\n\nCould not access temp directory.");
}

TEST(LoadConfiguration, TempFileIsRemovedAfterASuccessfulLoad) {
    MessageCapture capture;
    ASSERT_EQ(Load(Executable(PackSettings())), 0);
    FileInfo info;
    EXPECT_EQ(FindFileInfo((TestFolder() + "*.~cx").c_str(), &info), 0);
}

TEST(LoadConfiguration, EveryBuilderOptionIsReadBack) {
    MessageCapture capture;
    PackSettings s;
    s.mode = 7;  // derives nothing: every text stays as stored
    s.messageCaption = "Caption";
    // Exactly as long as the cap, so a character lost to the terminator would show.
    s.messageText = std::string(SETTINGS_MESSAGE_CAP, 'm');
    s.messageStyle = MESSAGE_STYLE_OK_CANCEL;
    s.infoText = "Info \xC3\xA4";
    // The cap counts characters: 255 Cyrillic letters take 510 bytes.
    for (std::uint32_t i = 0; i < SETTINGS_TEXT_CAP; ++i) s.destinationFolder += "\xD0\x94";
    s.runProgram = "bin\\tool.exe|-q";
    s.offerOverwrite = 1;
    s.unattended = 1;
    s.command = "cmd|/x";
    // Fields no option sets: distinct values, so that a field read in the
    // wrong place shows.
    s.unusedValue1 = 11;
    s.unusedValue2 = 12;
    s.unusedText1 = "u1";
    s.command2 = "c2";
    s.unusedText2 = "u2";
    s.unusedValue3 = 13;
    s.unusedValue4 = 14;
    s.options = OPTION_NEVER_ASK;
    ASSERT_EQ(Load(Executable(s)), 0);
    const SfxSettings& r = TheSettings();
    EXPECT_EQ(r.mode, 7u);
    EXPECT_EQ(r.unusedValue1, 11u);
    EXPECT_EQ(r.unusedValue2, 12u);
    EXPECT_EQ(r.messageCaption, s.messageCaption);
    EXPECT_EQ(r.messageText, s.messageText);
    EXPECT_EQ(r.messageStyle, s.messageStyle);
    EXPECT_EQ(r.infoText, s.infoText);
    EXPECT_EQ(r.destinationFolder, s.destinationFolder);
    EXPECT_EQ(r.runProgram, s.runProgram);
    EXPECT_EQ(r.offerOverwrite, 1u);
    EXPECT_EQ(r.unattended, 1u);
    EXPECT_STREQ(r.unusedText1, "u1");
    EXPECT_EQ(r.command, s.command);
    EXPECT_STREQ(r.command2, "c2");
    EXPECT_STREQ(r.unusedText2, "u2");
    EXPECT_EQ(r.unusedValue3, 13u);
    EXPECT_EQ(r.unusedValue4, 14u);
    EXPECT_EQ(r.options, OPTION_NEVER_ASK);
    EXPECT_STREQ(TheRunState().launchParameters, "");
    // offerOverwrite and unattended are both 1, and either would set this in mode 0; mode 7 leaves
    // it at 0.
    EXPECT_EQ(TheRunState().replaceWithoutAsking, 0u);
    EXPECT_EQ(TheRunState().messagePending, 1u);
}

TEST(LoadConfiguration, SampleRecordGivesTheExecutablesFolder) {
    MessageCapture capture;
    PackSettings version5;
    version5.blockVersion = 5;
    // Seventeen fields of four bytes each, since an empty text is just its count of 0: 17 * 4 =
    // 68. The option bits add four more.
    ASSERT_EQ(pack::SettingsRecord(version5).size(), 68u);
    ASSERT_EQ(pack::SettingsRecord(PackSettings()).size(), 72u);  // the option bits behind
    ASSERT_EQ(Load(Executable(PackSettings())), 0);
    EXPECT_EQ(TheSettings().destinationFolder, ExeFolder());
    EXPECT_STREQ(TheSettings().runProgram, "");
    EXPECT_STREQ(TheRunState().launchParameters, "");
    EXPECT_EQ(TheRunState().messagePending, 0u);
    EXPECT_EQ(TheRunState().replaceWithoutAsking, 0u);
}

// A version-5 block holds its texts in the ANSI page (Windows-1252 here);
// they are kept in UTF-8. The same bytes in a version-6 block are no UTF-8.
TEST(LoadConfiguration, Version5TextsAreTheAnsiPage) {
    MessageCapture capture;
    PackSettings s;
    s.mode = 7;
    // The literal is split before the e because e is a hex digit and would be read as part of the
    // escape \xDF. In the ANSI page \x80 is the euro sign, which takes three bytes in UTF-8.
    s.messageCaption = "Gr\xFC\xDF" "e \x80";
    s.infoText = std::string(SETTINGS_TEXT_CAP, '\xE9');  // 255 bytes, 510 in UTF-8
    std::string text = Language();
    text.replace(text.find("0=Text 0"), 8, "0=Datei \xE4");
    s.blockVersion = 5;
    ASSERT_EQ(Load(Executable(s, text)), 0);
    EXPECT_STREQ(TheSettings().messageCaption, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    std::string expected;
    for (std::uint32_t i = 0; i < SETTINGS_TEXT_CAP; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(std::string(TheSettings().infoText), expected);
    EXPECT_STREQ(Text(0), "Datei \xC3\xA4");

    // The bytes FC, DF and 80 each become one underscore, as none of them forms a valid UTF-8
    // character here; the letters and the space around them stay.
    s.blockVersion = BLOCK_VERSION;
    ASSERT_EQ(Load(Executable(s, text)), 0);
    EXPECT_STREQ(TheSettings().messageCaption, "Gr__e _");
    EXPECT_STREQ(Text(0), "Datei _");
}

// A count of 300 reads 255 characters; the next 45 bytes are taken as the
// start of the following fields.
TEST(LoadConfiguration, TextCountAboveItsCapReadsOnlyTheCap) {
    MessageCapture capture;
    // Built by hand because the count must differ from the text behind it. The 255 letters are
    // followed by 9 + 4 + 32 = 45 bytes, which makes up the 300: a reader that skipped the excess
    // would go on at destinationFolder and lose the three fields before it.
    Bytes record;
    pack::AppendValue(record, 1);  // mode: derives nothing
    pack::AppendValue(record, 2);      // unusedValue1
    pack::AppendValue(record, 14656);  // unusedValue2
    pack::AppendValue(record, 300);
    record.insert(record.end(), SETTINGS_TEXT_CAP, 'c');
    pack::AppendTextField(record, "hello");      // 9 bytes: messageText
    pack::AppendValue(record, 1);                // 4 bytes: messageStyle
    pack::AppendTextField(record, std::string(28, 'i'));  // 32 bytes: infoText
    pack::AppendTextField(record, "D:\\dest");
    std::string text = Language();
    Bytes block = Concat(pack::BlockHeader(static_cast<std::uint32_t>(text.size())), Bytes(text.begin(), text.end()));
    // ImageWith puts the archive right behind D:\dest, so the later fields are read from archive
    // bytes and are not checked.
    ASSERT_EQ(Load(ImageWith(static_cast<std::size_t>(SCAN_START), Concat(block, record))), 0);
    EXPECT_EQ(std::string(TheSettings().messageCaption), std::string(SETTINGS_TEXT_CAP, 'c'));
    EXPECT_STREQ(TheSettings().messageText, "hello");
    EXPECT_EQ(TheSettings().messageStyle, 1u);
    EXPECT_EQ(std::string(TheSettings().infoText), std::string(28, 'i'));
    EXPECT_STREQ(TheSettings().destinationFolder, "D:\\dest");
}

TEST(LoadConfiguration, RecordCutShortLeavesTheRestEmpty) {
    MessageCapture capture;
    PackSettings s;
    s.messageCaption = "Cap";
    s.runProgram = "run.exe";
    s.unattended = 1;
    std::string text = Language();
    Bytes record = pack::SettingsRecord(s);
    // Twelve bytes hold the first three values, 7 the caption with its count, 4 messageText's
    // count of 0, and the last 2 are half of messageStyle: 25 in all.
    record.resize(3 * 4 + 4 + 3 + 4 + 2);  // through the caption, into messageText's count
    Bytes block = Concat(pack::BlockHeader(static_cast<std::uint32_t>(text.size())), Bytes(text.begin(), text.end()));
    // No archive is appended, because its bytes would be read as the missing fields.
    Bytes image = Concat(Bytes(static_cast<std::size_t>(SCAN_START), 0), Concat(block, record));
    ASSERT_EQ(Load(image), 0);
    EXPECT_STREQ(TheSettings().messageCaption, "Cap");
    EXPECT_STREQ(TheSettings().messageText, "");
    EXPECT_STREQ(TheSettings().runProgram, "");
    EXPECT_EQ(TheSettings().unattended, 0u);
    // The mode was read before the cut, so mode 0 still derives the folder from the empty
    // destination.
    EXPECT_EQ(TheSettings().destinationFolder, ExeFolder());
}

// Mode 0 expands the destination, or takes the executable's folder if it is empty, splits
// runProgram, and replaces without asking if either flag is set. Mode 2 splits command, leaves the
// destination as stored and replaces even with both flags 0. Mode 1 derives nothing, even with
// both flags 1.
TEST(LoadConfiguration, RunSettingsPerMode) {
    char temp[PATH_CAPACITY];
    struct Case {
        const char* what;
        std::uint32_t mode;
        const char* destination;
        const char* runProgram;
        const char* command;
        std::uint32_t offerOverwrite;
        std::uint32_t unattended;
        std::string expectDestination;
        const char* expectProgram;
        const char* expectCommand;
        const char* expectParameters;
        std::uint32_t expectReplace;
    };
    // Has to be in place before GetTempFolder, so that the expected folder is the one %Temp% meets
    // inside Load, which sets the same folder again.
    TestTempFolder testTemp;
    GetTempFolder(temp, sizeof temp);
    // Ends in a backslash, which is why the placeholder case can append "sub" directly.
    const std::string tempFolder = temp;
    // With a leading bar, |/S stays whole as the program while /S still becomes the parameters, as
    // in the SplitParameters table.
    const Case cases[] = {
        {"mode 0 splits the program", 0, "C:\\Dest", "tool\\run.exe|-x -y", "c|d", 0, 0,
         "C:\\Dest", "tool\\run.exe", "c|d", "-x -y", 0},
        {"mode 0 keeps a leading bar", 0, "C:\\Dest", "|/S", "", 0, 0, "C:\\Dest", "|/S", "", "/S", 0},
        {"mode 0 empty destination", 0, "", "", "", 0, 0, ExeFolder(), "", "", "", 0},
        {"mode 0 placeholder", 0, "%Temp%\\sub", "", "", 0, 0, tempFolder + "sub", "", "", "", 0},
        {"mode 0 placeholder alone", 0, "%TEMP%", "", "", 0, 0, tempFolder, "", "", "", 0},
        {"mode 0 unattended replaces", 0, "C:\\D", "", "", 0, 1, "C:\\D", "", "", "", 1},
        {"mode 0 offered overwrite", 0, "C:\\D", "", "", 1, 0, "C:\\D", "", "", "", 1},
        {"mode 2 takes the command's parameters", 2, "%Temp%\\x", "a|b", "setup.exe|/quiet", 0, 0,
         "%Temp%\\x", "a|b", "setup.exe", "/quiet", 1},
        {"mode 2 without a bar", 2, "", "", "plain", 0, 0, "", "", "plain", "", 1},
        {"mode 1 uses the destination as stored", 1, "%Temp%\\x", "a|b", "c|d", 1, 1,
         "%Temp%\\x", "a|b", "c|d", "", 0},
        {"mode 1 empty destination stays empty", 1, "", "", "", 0, 0, "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        PackSettings s;
        s.mode = c.mode;
        s.destinationFolder = c.destination;
        s.runProgram = c.runProgram;
        s.command = c.command;
        s.offerOverwrite = c.offerOverwrite;
        s.unattended = c.unattended;
        ASSERT_EQ(Load(Executable(s)), 0) << c.what;
        EXPECT_EQ(TheSettings().destinationFolder, c.expectDestination) << c.what;
        EXPECT_STREQ(TheSettings().runProgram, c.expectProgram) << c.what;
        EXPECT_STREQ(TheSettings().command, c.expectCommand) << c.what;
        EXPECT_STREQ(TheRunState().launchParameters, c.expectParameters) << c.what;
        EXPECT_EQ(TheRunState().replaceWithoutAsking, c.expectReplace) << c.what;
        EXPECT_EQ(TheRunState().messagePending, 0u) << c.what;
    }
}

// The option bits follow the seventeenth field from version 6 on. A
// version-5 record is read as it always was: whatever follows it (here
// bytes that would read as every option) is not taken for options.
TEST(LoadConfiguration, OptionBitsAreReadFromVersion6On) {
    const std::uint32_t all = OPTION_WAIT_FOR_PROGRAM | OPTION_HAND_ON_EXIT_CODE | OPTION_CLEAN_UP |
                              OPTION_CANCEL_EXIT_CODE | OPTION_NEVER_ASK;
    struct Case {
        const char* what;
        std::uint32_t version;
        std::uint32_t written;
        std::size_t cut;  // bytes dropped from the record's end
        std::uint32_t expected;
    } cases[] = {
        {"version 6", 6, all, 0, all},
        {"version 6 with one bit", 6, OPTION_NEVER_ASK, 0, OPTION_NEVER_ASK},
        {"version 7 keeps them", 7, OPTION_CLEAN_UP, 0, OPTION_CLEAN_UP},
        {"version 5 followed by bytes", 5, 0, 0, 0},
        {"version 6 cut before the bits", 6, all, 4, 0},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        PackSettings s;
        s.blockVersion = c.version;
        s.options = c.written;
        s.runProgram = "setup.exe|/S";
        std::string text = Language();
        Bytes record = pack::SettingsRecord(s);
        // A cut of 4 removes exactly the option bits, so the seventeen fields before them stay
        // complete.
        record.resize(record.size() - c.cut);
        // The version is given twice: SettingsRecord takes it from s.blockVersion, the header from
        // this argument. The two must agree, or the reader would expect a record of another length
        // than the one written.
        Bytes block = Concat(pack::BlockHeader(static_cast<std::uint32_t>(text.size()), BLOCK_ID, c.version),
                             Bytes(text.begin(), text.end()));
        // The four 0xFF bytes would read as every option if version 5 took them. The cut case gets
        // nothing behind it, so its read of the bits meets the end of the file and gives 0.
        Bytes image = Concat(Concat(Bytes(static_cast<std::size_t>(SCAN_START), 0), Concat(block, record)),
                             c.cut ? Bytes() : Bytes(4, 0xFF));
        ASSERT_EQ(Load(image), 0) << c.what;
        EXPECT_EQ(TheSettings().options, c.expected) << c.what;
        EXPECT_EQ(TheRunState().blockVersion, c.version) << c.what;
        // The fields before the bits are the same in every version.
        EXPECT_STREQ(TheSettings().runProgram, "setup.exe") << c.what;
        EXPECT_STREQ(TheRunState().launchParameters, "/S") << c.what;
    }
}

// The text is cut at the first bar and what follows goes to out, so a|b|c gives a and b|c. A bar
// at the very start leaves the text whole. Without a bar out is not written, whereas "trailing|"
// writes an empty string.
TEST(SplitParameters, Table) {
    struct Case {
        const char* text;
        const char* expectText;
        const char* expectOut;
    } cases[] = {
        {"setup.exe|/S", "setup.exe", "/S"},
        {"a|b|c", "a", "b|c"},
        {"|/S", "|/S", "/S"},
        {"run.exe |x", "run.exe ", "x"},
        {"trailing|", "trailing", ""},
        {"nobar", "nobar", "untouched"},
        {"", "", "untouched"},
    };
    for (const Case& c : cases) {
        char text[PATH_CAPACITY];
        char out[PATH_CAPACITY] = "untouched";
        // SplitParameters shortens its text in place, so it gets a writable copy.
        CopyText(text, sizeof text, c.text);
        SplitParameters(text, out, sizeof out);
        EXPECT_STREQ(text, c.expectText) << c.text;
        EXPECT_STREQ(out, c.expectOut) << c.text;
    }
    char text[] = "p|0123456789";
    // Five bytes hold four characters and the terminator, so the parameters are cut to 0123.
    char small[5];
    SplitParameters(text, small, sizeof small);
    EXPECT_STREQ(small, "0123");
}

TEST(ReportStartupFailure, BuiltInMessagesAndCodes) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {STARTUP_NO_BLOCK, NO_BLOCK_MESSAGE},
        {STARTUP_BAD_TEXTS, BAD_TEXTS_MESSAGE},
        {STARTUP_NO_TEMP_FILE, "Der Zugriff auf den Temp-Ordner wurde verweigert.\n\nCould not access temp directory."},
        {STARTUP_NO_MEMORY, "Zuwenig Speicher.\n\nInsufficient memory."},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        // The code comes back unchanged, so a caller can report a failure and return it in one
        // statement.
        EXPECT_EQ(ReportStartupFailure(c.code), c.code);
        EXPECT_EQ(LastMessage().text, c.text);
        EXPECT_EQ(LastMessage().caption, "Error");
        EXPECT_EQ(LastMessage().style, MESSAGE_BUTTONS_OK | MESSAGE_ICON_WARNING);
    }
}

}  // namespace
