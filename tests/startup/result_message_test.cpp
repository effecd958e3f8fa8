// Exit codes and the messages at the end of a dialog run, with the sample
// texts loaded as start-up would load them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "startup/config_block.h"
#include "startup/result_codes.h"
#include "startup/result_message.h"
#include "startup/text_format.h"
#include "startup_fixture.h"

using startup_test::LanguageFile;
using startup_test::LastMessage;
using startup_test::MessageCapture;
using startup_test::TestFolder;

namespace {

// The numbers without a name pin the borders of the groups. 28005 and 28009 give 5 like
// RC_ACCESS_DENIED, but 28006 between them gives 8, so a code can't be judged by range. 1 and -1
// stand for codes of no known group: they must still end as a failure with 8, not as 0.
TEST(ExitCodeFor, Table) {
    struct Case {
        ResultCode code;
        std::uint32_t exitCode;
    } cases[] = {
        {0, 0},
        {RC_NOT_AN_ARCHIVE, 3}, {28089, 3},
        {RC_UNSUPPORTED_METHOD, 4}, {RC_CRC_ERROR, 4}, {RC_BAD_DATA, 4},
        {RC_ACCESS_DENIED, 5}, {28005, 5}, {28009, 5},
        {RC_DISK_FULL, 6},
        {RC_NO_MEMORY, 7},
        {RC_ABORTED, 9},
        {RC_RUN_FAILED, 8}, {RC_BAD_PASSWORD, 8}, {RC_TARGET_IS_ARCHIVE, 8}, {RC_REPLACE_REFUSED, 8}, {RC_INVALID_REQUEST, 8},
        {RC_NOT_IMPLEMENTED, 8}, {RC_VOLUME_MISSING, 8}, {28000, 8}, {28006, 8}, {1, 8}, {-1, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(ExitCodeFor(c.code), c.exitCode) << c.code;
}

// The language file here is in Windows-1252, the ANSI page; the reader
// gives its texts in UTF-8, the engine's text.
std::string AsLoaded(const char* ansi) {
    // Worked through for 0xFC: 0xC0 | 3 gives 0xC3 and 0x80 | 0x3C gives 0xBC, the two UTF-8 bytes
    // of u umlaut. This holds from 0xA0 up, where Windows-1252 and Latin-1 agree. A text with a
    // byte from 0x80 to 0x9F, such as the euro sign, would need a table here.
    std::string out;
    for (const char* p = ansi; *p != '\0'; ++p) {
        // Where char is signed, 0xFC would be negative, pass the test below 0x80 and be copied as
        // a single byte, so the comparison must be made unsigned.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {  // the Latin-1 letters these texts use
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The texts, the run state and the settings outlive a single test, so they are set afresh before
// each one. After this the result code and the started count are 0 and the program to run is
// empty; a test fills in just what it needs.
class ResultMessages : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = TestFolder() + "result.ini";
        ASSERT_TRUE(startup_test::WriteFileText(path, LanguageFile().Render()));
        ReleaseTexts();
        ASSERT_TRUE(LoadTexts(path.c_str(), TextEncoding::ANSI_PAGE));
        std::memset(&TheRunState(), 0, sizeof(RunState));
        std::memset(&TheSettings(), 0, sizeof(SfxSettings));
        // Must follow the clearing above, which would wipe it. The folder is there on purpose: the
        // messages are expected to show "setup.exe" alone.
        CopyText(TheRunState().ownPath, PATH_CAPACITY, "C:\\Downloads\\setup.exe");
    }
};

// Codes without a text of their own fall back to "Fehler (%u) in %s." with the code and the file
// name. 28005 shows that text and exit code are chosen separately: it exits with 5 like
// RC_ACCESS_DENIED but gets the general text. The configured program also appears without its
// folder.
TEST_F(ResultMessages, TextPerCode) {
    CopyText(TheSettings().runProgram, PATH_CAPACITY, "bin\\tool.exe");
    // The first text is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the "f" of the next syllable is one.
    struct Case {
        ResultCode code;
        const char* text;
        std::uint32_t exitCode;
    } cases[] = {
        {RC_CRC_ERROR, "Pr\xFC" "fsummenfehler.", 4},
        {RC_UNSUPPORTED_METHOD, "Fehler (28048) in setup.exe.", 4},
        {RC_RUN_FAILED, "Die Datei 'tool.exe' konnte nicht ausgef\xFChrt werden.", 8},
        {RC_ABORTED, "Abbruch durch Anwender.", 9},
        {RC_ACCESS_DENIED, "Der Zugriff auf eine Datei wurde vom System verweigert.", 5},
        {RC_NO_MEMORY, "Zu wenig Speicher.", 7},
        {RC_DISK_FULL, "Diskette oder Festplatte ist voll.", 6},
        {RC_BAD_PASSWORD, "Das Archiv ist mit einem Kennwort gesch\xFCtzt.", 8},
        {RC_BAD_DATA, "Das Archiv enth\xE4lt ung\xFCltige Daten.", 4},
        {RC_NOT_AN_ARCHIVE, "Das Archiv ist anscheinend kein g\xFCltiges Archiv.", 3},
        {28089, "Das Archiv ist anscheinend kein g\xFCltiges Archiv.", 3},
        {28005, "Fehler (28005) in setup.exe.", 5},
        {RC_VOLUME_MISSING, "Fehler (28149) in setup.exe.", 8},
    };
    for (const Case& c : cases) {
        // A new capture for each row, as the count is expected to be 1 every time and not to add
        // up.
        MessageCapture capture;
        TheRunState().resultCode = c.code;
        EXPECT_EQ(ShowResultMessage(), c.exitCode) << c.code;
        EXPECT_EQ(LastMessage().count, 1);
        EXPECT_EQ(LastMessage().text, AsLoaded(c.text)) << c.code;
        EXPECT_FALSE(LastMessage().hasCaption);  // the platform's default caption
        EXPECT_EQ(LastMessage().style, MESSAGE_BUTTONS_OK);
    }
}

// The refusal names the entry, in the archive's text 74 or, for a block
// packed before that text existed, in the built-in English one.
TEST_F(ResultMessages, RefusedReplaceNamesTheEntry) {
    TheRunState().resultCode = RC_REPLACE_REFUSED;
    // Unlike the program in the table above, the entry is expected with its folder.
    CopyText(TheRunState().refusedEntry, PATH_CAPACITY, "bin\\tool.cfg");
    {
        MessageCapture capture;
        EXPECT_EQ(ShowResultMessage(), 8u);
        EXPECT_EQ(LastMessage().text,
                  "Extraction stopped at 'bin\\tool.cfg': it would replace an existing file, and this archive may "
                  "not ask whether to replace it.");
    }
    std::string path = TestFolder() + "result74.ini";
    ASSERT_TRUE(startup_test::WriteFileText(path, LanguageFile().Render() + "74=Abbruch bei '%s'.\r\n"));
    // Replaces the texts from SetUp, while the result code and the refused entry stay as set
    // above, so the second message differs by its text alone.
    ASSERT_TRUE(LoadTexts(path.c_str(), TextEncoding::ANSI_PAGE));
    MessageCapture capture;
    EXPECT_EQ(ShowResultMessage(), 8u);
    EXPECT_EQ(LastMessage().text, "Abbruch bei 'bin\\tool.cfg'.");
}

// The first row sets a failure, a program and a count together, and the failure decides. Without a
// failure a configured program keeps the end silent, even with 3 entries started. The count is
// reported last, and just when it is above 0.
TEST_F(ResultMessages, DialogRunEndsInOrder) {
    struct Case {
        const char* what;
        ResultCode code;
        const char* runProgram;
        std::int32_t started;
        std::uint32_t exitCode;
        const char* message;  // nullptr: none shown
        const char* caption;
    } cases[] = {
        {"failure wins over everything", RC_ABORTED, "run.exe", 3, 9, "Abbruch durch Anwender.", nullptr},
        {"configured program: no message", 0, "run.exe", 3, 0, nullptr, nullptr},
        {"cancelled before extraction", 0, "", 0, 0, nullptr, nullptr},
        {"negative count", 0, "", -1, 0, nullptr, nullptr},
        {"extracted entries counted", 0, "", 12, 0, "setup.exe: 12 Datei(en)/Ordner entpackt/getestet.", "Information"},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        // All three inputs are written for each row, since SetUp runs once for the whole table;
        // otherwise "run.exe" would linger into the rows that expect no program.
        TheRunState().resultCode = c.code;
        TheRunState().startedCount = c.started;
        CopyText(TheSettings().runProgram, PATH_CAPACITY, c.runProgram);
        EXPECT_EQ(FinishDialogRun(), c.exitCode) << c.what;
        if (!c.message) {
            EXPECT_EQ(LastMessage().count, 0) << c.what;
            continue;
        }
        EXPECT_EQ(LastMessage().count, 1) << c.what;
        EXPECT_EQ(LastMessage().text, c.message) << c.what;
        // A null caption beside a message means it isn't checked here.
        if (c.caption) {
            EXPECT_EQ(LastMessage().caption, c.caption) << c.what;
            EXPECT_EQ(LastMessage().style, MESSAGE_BUTTONS_OK | MESSAGE_ICON_INFORMATION) << c.what;
        }
    }
}

// The second string lists the argument types in order, parted by "|". Flags and width don't count,
// so "%-10s|%5lu" matches "s|lu", and "%%" takes no argument. Order, number and length must agree,
// because printf-style formatting reads its arguments as the format says: "%*s" would take an
// extra int, and "%ls" a wide string.
TEST(FormatConversionsMatch, Table) {
    struct Case {
        const char* format;
        const char* conversions;
        bool match;
    } cases[] = {
        {"%s: %lu Datei(en)", "s|lu", true},
        {"Fehler (%u) in %s.", "u|s", true},
        {"100%% of %s", "s", true},
        {"no conversions", "", true},
        {"%-10s|%5lu", "s|lu", true},
        {"%s in %u", "u|s", false},
        {"%s %s", "s", false},
        {"%s", "s|lu", false},
        {"%n", "s", false},
        {"%*s", "s", false},
        {"%.*s", "s", false},
        {"trailing %", "", false},
        {"%1 and %2", "", false},
        {"%ls", "s", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatConversionsMatch(c.format, c.conversions), c.match) << c.format;
}

// A text that doesn't fit its arguments comes back with its conversions unfilled, so a bad
// translation still shows something.
TEST(FormatLanguageText, MismatchedTextIsShownAsItStands) {
    char out[64];
    EXPECT_STREQ(FormatLanguageText(out, sizeof out, "Fehler (%u) in %s.", "u|s", 7u, "a.exe"), "Fehler (7) in a.exe.");
    EXPECT_STREQ(FormatLanguageText(out, sizeof out, "Fehler %s %s %s", "u|s", 7u, "a.exe"), "Fehler %s %s %s");
    // Eight bytes hold seven characters and the terminator, so the end of the argument and the "!"
    // are cut off.
    char small[8];
    EXPECT_STREQ(FormatLanguageText(small, sizeof small, "%s!", "s", "abcdefghij"), "abcdefg");
}

}  // namespace
