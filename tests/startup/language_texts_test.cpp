// The language text loader: the whole load fails on any missing text, text
// 34 must hold four "%s", escapes are rewritten, and the INI reader gives the
// platform reader's values (the same table runs through our reader in memory
// and through the platform's reader on a file).
#include <gtest/gtest.h>

#include <string>

#include "startup/language_texts.h"
#include "startup/profile_reader.h"
#include "startup_fixture.h"

using startup_test::LanguageFile;
using startup_test::TestFolder;
using startup_test::WriteFileText;

namespace {

bool LoadFrom(const std::string& text, TextEncoding encoding = TextEncoding::ANSI_PAGE) {
    std::string path = TestFolder() + "texts.ini";
    EXPECT_TRUE(WriteFileText(path, text));
    ReleaseTexts();
    return LoadTexts(path.c_str(), encoding);
}

TEST(LoadTexts, CompleteTextLoadsEveryNumber) {
    LanguageFile file;
    ASSERT_TRUE(LoadFrom(file.Render()));
    EXPECT_STREQ(Text(0), "Text 0");
    EXPECT_STREQ(Text(73), "Text 73");
    EXPECT_STREQ(Text(44), "Fehler (%u) in %s.");
    EXPECT_STREQ(Text(74), "");  // optional, and not in this file
    EXPECT_STREQ(TextOr(74, "built in"), "built in");
    EXPECT_STREQ(TextOr(44, "built in"), "Fehler (%u) in %s.");
    EXPECT_STREQ(Text(-1), "");
}

TEST(LoadTexts, AnyMissingPieceFailsTheWholeLoad) {
    struct Case {
        const char* what;
        int number;            // text to change, -1 for the description
        const char* value;     // "" leaves it out
    } cases[] = {
        {"key 73 missing", 73, ""},
        {"key 0 missing", 0, ""},
        {"key 40 missing", 40, ""},
        {"empty description", -1, ""},
        {"value of blanks only", 12, "   "},
        {"text 34 with three %s", 34, "%s %s %s"},
        {"text 34 with five %s", 34, "%s %s %s %s %s"},
    };
    for (const Case& c : cases) {
        LanguageFile file;
        if (c.number < 0)
            file.description = c.value;
        else
            file.texts[c.number] = c.value;
        EXPECT_FALSE(LoadFrom(file.Render())) << c.what;
    }
}

TEST(LoadTexts, EmptyValueWrittenWithItsKeyFails) {
    std::string text = LanguageFile().Render();
    std::string::size_type at = text.find("\r\n5=Text 5\r\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, "\r\n5=\r\n");
    EXPECT_FALSE(LoadFrom(text));
}

TEST(LoadTexts, Text34CountsOnlyPercentS) {
    LanguageFile file;
    file.texts[34] = "%s %d %s %u %s %lu %s %d";
    EXPECT_TRUE(LoadFrom(file.Render()));
}

// Text 74 is optional: loaded when there, and a later file without it takes
// it away again. Keys past the optional ones and other sections are ignored.
TEST(LoadTexts, OptionalTextLoadsWhenThereAndLaterKeysAreIgnored) {
    std::string text = "[other]\r\n1=x\r\n" + LanguageFile().Render() + "74=refused %s\\tnow\r\n75=extra\r\n200=more\r\n";
    for (TextEncoding encoding : {TextEncoding::ANSI_PAGE, TextEncoding::UTF8}) {
        EXPECT_TRUE(LoadFrom(text, encoding));
        EXPECT_STREQ(Text(73), "Text 73");
        EXPECT_STREQ(TextOr(74, "built in"), "refused %s\tnow");  // escapes rewritten too
        EXPECT_STREQ(Text(75), "");
        EXPECT_TRUE(LoadFrom(LanguageFile().Render(), encoding));
        EXPECT_STREQ(TextOr(74, "built in"), "built in");
    }
}

// Both encodings keep at most 2047 characters, however many bytes they take.
TEST(LoadTexts, LongTextIsCutTo2047Characters) {
    const std::string cyrillic = "\xD0\x96";  // Zhe, two bytes in UTF-8
    const std::string emoji = "\xF0\x9F\x98\x80";
    const struct {
        TextEncoding encoding;
        std::string unit, expectedUnit;
    } cases[] = {
        {TextEncoding::ANSI_PAGE, "x", "x"},
        {TextEncoding::ANSI_PAGE, "\xE9", "\xC3\xA9"},  // e acute in Windows-1252
        {TextEncoding::UTF8, cyrillic, cyrillic},
        {TextEncoding::UTF8, emoji, emoji},
    };
    for (const auto& c : cases) {
        LanguageFile file;
        file.texts[15].clear();
        for (int i = 0; i < 3000; ++i) file.texts[15] += c.unit;
        ASSERT_TRUE(LoadFrom(file.Render(), c.encoding)) << c.unit;
        std::string expected;
        for (std::uint32_t i = 0; i < TEXT_CHARACTERS; ++i) expected += c.expectedUnit;
        EXPECT_EQ(std::string(Text(15)), expected) << c.unit;
    }
}

// A version-6 text is UTF-8 in any script; a version-5 text is the ANSI
// page, Windows-1252 here. Both are kept in UTF-8.
TEST(LoadTexts, EncodingsGiveUtf8) {
    LanguageFile file;
    file.texts[1] = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";   // Russian
    file.texts[2] = "\xE8\xA7\xA3\xE5\x87\x8D\xE3\x81\x99\xE3\x82\x8B";   // Japanese
    file.texts[3] = "bad \xFF byte";
    ASSERT_TRUE(LoadFrom(file.Render(), TextEncoding::UTF8));
    EXPECT_EQ(std::string(Text(1)), file.texts[1]);
    EXPECT_EQ(std::string(Text(2)), file.texts[2]);
    EXPECT_STREQ(Text(3), "bad _ byte");
    EXPECT_STREQ(Text(35), "Pr_fsummenfehler.");  // a Windows-1252 byte is no UTF-8

    ASSERT_TRUE(LoadFrom(file.Render(), TextEncoding::ANSI_PAGE));
    EXPECT_STREQ(Text(35), "Pr\xC3\xBC" "fsummenfehler.");
    file.texts[4] = "\x80 \x9F";  // the euro sign and Y diaeresis of the 0x80 block
    ASSERT_TRUE(LoadFrom(file.Render(), TextEncoding::ANSI_PAGE));
    EXPECT_STREQ(Text(4), "\xE2\x82\xAC \xC5\xB8");
}

TEST(LoadTexts, EscapesAreRewrittenOnLoad) {
    LanguageFile file;
    file.texts[14] = "line\\nnext\\tcell";
    ASSERT_TRUE(LoadFrom(file.Render()));
    EXPECT_STREQ(Text(14), "line\r\nnext\tcell");
}

TEST(LoadTexts, MissingFileFails) {
    ReleaseTexts();
    EXPECT_FALSE(LoadTexts((TestFolder() + "no-such-file.ini").c_str(), TextEncoding::ANSI_PAGE));
}

TEST(RewriteEscapes, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb", "a\r\nb"},
        {"a\\tb", "a\tb"},
        {"a\\xb", "a\\xb"},
        {"C:\\DOS", "C:\\DOS"},
        {"a\\\\nb", "a\\\r\nb"},  // a doubled backslash before n: one stays, then the break
        {"end\\", "end\\"},
        {"\\n\\n", "\r\n\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char text[64];
        CopyText(text, sizeof text, c.in);
        RewriteEscapes(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

// Reader cases: INI text, section, key, expected value.
struct IniCase {
    const char* text;
    const char* section;
    const char* key;
    const char* value;
};
const IniCase INI_CASES[] = {
    {"[data]\r\n1=one\r\n", "data", "1", "one"},
    {"[DATA]\r\n1=one\r\n", "data", "1", "one"},
    {"[data]\r\nKey=v\r\n", "data", "KEY", "v"},
    {"[data]\r\n  1  =   spaced out  \r\n", "data", "1", "spaced out"},
    {"[data]\r\n1=\"quoted \"\r\n", "data", "1", "quoted "},
    {"[data]\r\n1='single'\r\n", "data", "1", "single"},
    {"[data]\r\n1=\"open\r\n", "data", "1", "\"open"},
    {"[data]\r\n1=\"mixed'\r\n", "data", "1", "\"mixed'"},
    {"[data]\r\n1=a=b\r\n", "data", "1", "a=b"},
    {"[data]\r\n1=first\r\n1=second\r\n", "data", "1", "first"},
    {"[data]\r\n1=x\r\n", "data", "2", ""},
    {"[data]\r\n1=x\r\n", "description", "1", ""},
    {"[description]\r\n1=x\r\n[data]\r\n2=y\r\n", "data", "1", ""},
    {"[data]\n1=unix lines\n", "data", "1", "unix lines"},
    {"[data]\r\n1\r\n", "data", "1", ""},
    {"[data]\r\n1=\r\n", "data", "1", ""},
};

TEST(IniReader, OurReaderInMemory) {
    for (const IniCase& c : INI_CASES) {
        char value[64];
        std::string text = c.text;
        FindIniValue(text.data(), text.size(), c.section, c.key, value, sizeof value);
        EXPECT_STREQ(value, c.value) << c.text;
    }
}

TEST(IniReader, PlatformReaderOnAFileGivesTheSameValues) {
    std::string path = TestFolder() + "reader.ini";
    for (const IniCase& c : INI_CASES) {
        ASSERT_TRUE(WriteFileText(path, c.text));
        char value[64] = "unchanged";
        ReadProfileString(c.section, c.key, value, sizeof value, path.c_str());
        EXPECT_STREQ(value, c.value) << c.text;
    }
}

TEST(IniReader, ValueIsCutToTheBuffer) {
    std::string text = "[data]\r\n1=" + std::string(100, 'v') + "\r\n";
    char value[16];
    EXPECT_EQ(FindIniValue(text.data(), text.size(), "data", "1", value, sizeof value), 15u);
    EXPECT_EQ(std::string(value), std::string(15, 'v'));
}

}  // namespace
