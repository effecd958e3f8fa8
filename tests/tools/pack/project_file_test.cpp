// Project files: what zelto-unpack settings writes, zelto-pack reads back the
// same, for texts that need quoting and for every setting an option gives.
#include "tools/pack/project_file.h"

#include <gtest/gtest.h>

#include "tools/pack/pack_options.h"

namespace {

std::string ReadBack(const std::string& value) {
    std::vector<ProjectEntry> entries;
    int line = 0;
    std::string problem = ParseProjectText("[zelto-pack]\r\nk = " + ProjectValue(value) + "\r\n", &entries, &line);
    EXPECT_EQ(problem, "") << "line " << line;
    return entries.size() == 1 ? entries[0].value : "<no entry>";
}

TEST(ProjectValue, EveryTextReadsBackAsWritten) {
    const std::string texts[] = {
        "", "plain", "C:\\Program Files\\Tool", " leading", "trailing\t", "   ", "\"quoted\"", "a \"b\" c",
        "line\nbreak", "cr\rlf\r\n", "tab\tinside", "\\n stays a backslash and an n", "\\", "ends with \\",
        "; not a comment", "# nor this", "[not a section]", "key = value", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC",
    };
    for (const std::string& text : texts) EXPECT_EQ(ReadBack(text), text) << text;
}

TEST(ProjectValue, NeedsQuotesOnlyForBlanksAtTheEndsAndLineBreaks) {
    EXPECT_EQ(ProjectValue("C:\\dist\\tool.exe|/S"), "C:\\dist\\tool.exe|/S");
    EXPECT_EQ(ProjectValue(" a\n"), "\" a\\n\"");
}

// Settings that options can give: every flag combination, each style, modes.
TEST(ProjectText, PacksIntoTheSameRecord) {
    const std::uint32_t styles[] = {MESSAGE_STYLE_OK, MESSAGE_STYLE_YES_NO, MESSAGE_STYLE_OK_CANCEL,
                                    MESSAGE_STYLE_PLAIN};
    for (std::uint32_t options = 0; options < 0x20; ++options) {
        // Handing on the exit code and cleaning up cannot come without waiting.
        if ((options & (OPTION_HAND_ON_EXIT_CODE | OPTION_CLEAN_UP)) && !(options & OPTION_WAIT_FOR_PROGRAM))
            continue;
        pack::PackSettings s;
        s.options = options;
        s.messageStyle = styles[options % 4];
        s.mode = options % 3 == 0 ? 0 : options;
        s.unattended = options & 1;
        s.offerOverwrite = (options >> 1) & 1;
        s.destinationFolder = "%Programs%\\Tool";
        s.runProgram = options & 2 ? "tool.exe|/S" : "";
        s.command = "cmd|/q";
        s.messageText = " two\nlines ";
        s.messageCaption = "Caption";
        s.infoText = "Info";
        PackRequest again;
        std::string text = ProjectText(s, "x.lang.ini", "x.exe", "x.ini");
        ASSERT_EQ(ApplyProjectText(text, "x.ini", "", &again), "") << text;
        EXPECT_EQ(pack::SettingsRecord(again.settings), pack::SettingsRecord(s)) << text;
        EXPECT_EQ(again.language, "x.lang.ini");
    }
}

TEST(ProjectText, RelativePathsCountFromTheProjectsFolder) {
    PackRequest r;
    ASSERT_EQ(ApplyProjectText("[zelto-pack]\ninput = dist\nlang = de\nicon = art/tool.ico\nstub = /opt/stub.exe\n",
                               "p/x.ini", "p", &r),
              "");
    EXPECT_EQ(r.input, "p/dist");
    EXPECT_EQ(r.language, "de");  // installed texts, no file
    EXPECT_EQ(r.branding.icon, "p/art/tool.ico");
    EXPECT_EQ(r.stub, "/opt/stub.exe");
}

// --help answers whatever the project holds, but a --help that is another
// option's value does not skip reading it.
TEST(ProjectOption, HelpAnswersWithoutReadingTheProject) {
    PackRequest help;
    EXPECT_EQ(ParsePackArguments({"--project", "/no/such/project.ini", "--help"}, &help), "");
    EXPECT_TRUE(help.help);
    PackRequest value;
    std::string problem = ParsePackArguments({"--dest", "--help", "--project", "/no/such/project.ini", "in", "-o", "out"},
                                             &value);
    EXPECT_NE(problem.find("cannot read the project file /no/such/project.ini"), std::string::npos) << problem;
    EXPECT_TRUE(value.projectProblem);
    PackRequest twice;
    EXPECT_EQ(ParsePackArguments({"--project=a.ini", "--project", "b.ini"}, &twice), "--project given twice");
}

}  // namespace
