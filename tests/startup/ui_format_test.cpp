// The computed parts of the dialogs, without a window.
#include "startup/ui_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "startup/message_box.h"

TEST(ProgressText, NameAndPercent) {
    char out[PATH_CAPACITY];
    FormatProgressText(out, sizeof out, "readme.txt", 37);
    EXPECT_STREQ(out, "readme.txt (37 %)");
    FormatProgressText(out, sizeof out, nullptr, 37);
    EXPECT_STREQ(out, "37 %");
    FormatProgressText(out, sizeof out, "", 100);
    EXPECT_STREQ(out, " (100 %)");
}

TEST(ProgressText, LongNameIsCutToTheBuffer) {
    std::string name(PATH_CAPACITY + 100, 'n');
    char out[PATH_CAPACITY];
    FormatProgressText(out, sizeof out, name.c_str(), 5);
    EXPECT_EQ(std::strlen(out), PATH_CAPACITY - 1);
}

TEST(ProgressThrottle, RepaintsOnChangeOrAfterTheInterval) {
    // One report after another on the same throttle: {new file first?,
    // percent, millisecond tick, repainted?}.
    struct Report {
        bool newFile;
        std::uint32_t percent;
        std::uint32_t now;
        bool due;
    };
    const Report reports[] = {
        {true, 0, 1000, true},     // a new file is shown at once
        {false, 0, 1001, false},   // nothing changed, too soon
        {false, 0, 1029, false},
        {false, 0, 1030, true},    // the interval has passed
        {false, 1, 1031, true},    // another percentage, however soon
        {false, 1, 1040, false},
        {true, 1, 1041, true},     // another file at the same percentage
        {false, 1, 1042, false},
        {true, 100, 0xFFFFFFF0u, true},
        {false, 100, 0xFFFFFFFFu, false},
        {false, 100, 14, true},    // the tick has wrapped: 30 ms later
    };
    ProgressThrottle throttle;
    for (const Report& r : reports) {
        if (r.newFile) ThrottleNewFile(&throttle);
        EXPECT_EQ(ProgressUpdateDue(&throttle, r.percent, r.now), r.due)
            << r.percent << " % at " << r.now;
    }
}

TEST(ProgressSplit, TruncatesAndStaysInsideTheInnerArea) {
    struct Case {
        long percent;
        int left, right, expected;
    } cases[] = {
        {0, 2, 98, 2},      // empty bar: nothing left of the inner area
        {50, 2, 98, 49},    // 50 x 98 / 100
        {100, 2, 98, 98},   // full bar
        {33, 2, 200, 66},   // 66.0
        {1, 2, 150, 2},     // 1.5 truncated to 1, kept at the inner edge
        {150, 2, 98, 98},   // above 100 never runs past the edge
        {-5, 2, 98, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressSplitX(c.percent, c.left, c.right), c.expected) << c.percent;
    }
}

TEST(CenterPosition, CentresAndKeepsOnScreen) {
    struct Case {
        WindowBox window, reference;
        int x, y;
    } cases[] = {
        {{0, 0, 200, 100}, {0, 0, 1024, 768}, 412, 334},      // over the desktop
        {{0, 0, 201, 101}, {100, 100, 400, 300}, 199, 199},   // odd halves truncate
        {{0, 0, 300, 200}, {-200, -100, 100, 100}, 0, 0},     // reference off the left top
        {{0, 0, 300, 200}, {900, 700, 200, 100}, 724, 568},   // pushed back from the right bottom
        {{0, 0, 1500, 900}, {0, 0, 1024, 768}, 0, 0},         // larger than the screen
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        CenterPosition(c.window, c.reference, 1024, 768, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(FileLine, BytesBelowOneKilobyteThenWholeKilobytes) {
    struct Case {
        std::uint32_t high, low;
        std::int32_t value;
        bool kilobytes;
    } cases[] = {
        {0, 0, 0, false},
        {0, 1023, 1023, false},
        {0, 1024, 1, true},
        {0, 1535, 1, true},
        {0, 2048, 2, true},
        {1, 0, 4194304, true},  // 4 GiB: the high half counts
    };
    for (const Case& c : cases) {
        FileLineSize size = SizeForFileLine(c.high, c.low);
        EXPECT_EQ(size.value, c.value) << c.low;
        EXPECT_EQ(size.kilobytes, c.kilobytes) << c.low;
    }
}

TEST(MediumFolder, CompletesDriveLettersAndEmptyText) {
    struct Case {
        const char* typed;
        const char* first;
        const char* expected;
    } cases[] = {
        {"E", "A:\\", "E:\\"},
        {"E:", "A:\\", "E:\\"},
        {"", "Z:\\media\\", "Z:\\media\\"},
        {"", "A:", "A:\\"},  // the first folder is completed like a typed one
        {"D:\\set", "A:\\", "D:\\set"},
        {"ab", "A:\\", "ab\\"},
    };
    for (const Case& c : cases) {
        char folder[PATH_CAPACITY];
        CopyText(folder, sizeof folder, c.typed);
        CompleteMediumFolder(folder, sizeof folder, c.first);
        EXPECT_STREQ(folder, c.expected) << c.typed;
    }
}

TEST(MediumFolder, LastVolumeOnlyWhenBothNumbersAreMinusOne) {
    EXPECT_TRUE(AsksForLastVolume(-1, -1));
    EXPECT_FALSE(AsksForLastVolume(2, 2));
    EXPECT_FALSE(AsksForLastVolume(-1, 2));
}

TEST(PasswordAnswer, LongPasswordIsCutTo249Characters) {
    std::string typed(300, 'p');
    typed[248] = 'L';  // the last character that is kept
    char answer[PATH_CAPACITY];
    std::memset(answer, 'x', sizeof answer);
    CopyPasswordAnswer(answer, typed.c_str());
    EXPECT_EQ(std::string(answer), typed.substr(0, 249));
    CopyPasswordAnswer(answer, "");
    EXPECT_STREQ(answer, "");
}

TEST(OverwriteAnswer, ButtonsMapToEngineAnswers) {
    struct Case {
        int result;
        ReplaceAnswer answer;
        bool replaceAll;
    } cases[] = {
        {REPLACE_BUTTON_YES, ReplaceAnswer::REPLACE, false},
        {REPLACE_BUTTON_NO, ReplaceAnswer::SKIP, false},
        {REPLACE_BUTTON_CANCEL, ReplaceAnswer::CANCEL, false},
        {REPLACE_BUTTON_YES_TO_ALL, ReplaceAnswer::REPLACE, true},
        {-1, static_cast<ReplaceAnswer>(-1), false},  // the dialog did not appear: passed on
        {0, ReplaceAnswer::REPLACE, false},
    };
    for (const Case& c : cases) {
        bool replaceAll = false;
        EXPECT_EQ(OverwriteAnswerFor(c.result, &replaceAll), c.answer) << c.result;
        EXPECT_EQ(replaceAll, c.replaceAll) << c.result;
    }
}

TEST(InfoText, InfoTextThenAboutText) {
    char out[INFO_TEXT_CAPACITY];
    BuildInfoText(out, sizeof out, "Made for you.", "About");
    EXPECT_STREQ(out, "Made for you.\n\nAbout");
    BuildInfoText(out, sizeof out, "", "About");
    EXPECT_STREQ(out, "About");
}

TEST(PreExtractionMessage, StylesAndAnswers) {
    EXPECT_EQ(PreExtractionMessageStyle(0), MESSAGE_BUTTONS_OK | MESSAGE_ICON_INFORMATION);
    EXPECT_EQ(PreExtractionMessageStyle(1), MESSAGE_BUTTONS_YES_NO | MESSAGE_ICON_QUESTION);
    EXPECT_EQ(PreExtractionMessageStyle(2), MESSAGE_BUTTONS_OK_CANCEL | MESSAGE_ICON_INFORMATION);
    EXPECT_EQ(PreExtractionMessageStyle(3), MESSAGE_BUTTONS_OK);
    EXPECT_EQ(PreExtractionMessageStyle(0xFFFFFFFFu), MESSAGE_BUTTONS_OK);
    EXPECT_TRUE(PreExtractionAnswerGoesOn(MESSAGE_ANSWER_OK));
    EXPECT_TRUE(PreExtractionAnswerGoesOn(MESSAGE_ANSWER_YES));
    EXPECT_FALSE(PreExtractionAnswerGoesOn(MESSAGE_ANSWER_NO));
    EXPECT_FALSE(PreExtractionAnswerGoesOn(MESSAGE_ANSWER_CANCEL));
    EXPECT_FALSE(PreExtractionAnswerGoesOn(0));  // the box could not be shown
}

TEST(MessageInserts, OnlyInsertsTheCallerPasses) {
    struct Case {
        const char* text;
        const char* kinds;
        bool ok;
    } cases[] = {
        {"%3!d! Bytes\ngeändert am %1, %2", "ssd", true},
        {"%3!d! KB\nmodified %1, %2", "ssd", true},
        {"A file named '%1' exists.", "s", true},
        {"no inserts, 100%% sure%n", "s", true},
        {"%4 is past the end", "ssd", false},
        {"%3!s! reads a number as text", "ssd", false},
        {"%1!d! reads text as a number", "ssd", false},
        {"%3!*d! takes a further insert", "ssd", false},
        {"%3!d unterminated", "ssd", false},
        {"%12", "ssd", false},
        {"trailing %", "s", true},
        {"%3!lu! KB", "ssd", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageInsertsMatch(c.text, c.kinds), c.ok) << c.text;
    }
}
