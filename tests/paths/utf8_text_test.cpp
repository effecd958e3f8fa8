// UTF-8 stepping, cutting, upper-casing and the UTF-16 conversions.
#include "paths/utf8_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct WideCase {
    const char* utf8;
    std::u16string utf16;
    const char* back;  // what the UTF-16 gives again (malformed input does not return)
};

TEST(Utf8Text, ConvertsToUtf16AndBack) {
    const WideCase cases[] = {
        {"", u"", ""},
        {"plain.txt", u"plain.txt", "plain.txt"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"\u041F\u0440\u0438\u0432\u0435\u0442",
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},                               // Privet
        {"\xCE\xB1\xCE\xB2", u"\u03B1\u03B2", "\xCE\xB1\xCE\xB2"},                           // alpha beta
        {"\xE4\xB8\x96\xE7\x95\x8C", u"\u4E16\u754C", "\xE4\xB8\x96\xE7\x95\x8C"},           // sekai
        {"\xF0\x9F\x98\x80!", u"\U0001F600!", "\xF0\x9F\x98\x80!"},                          // surrogate pair
        {"a\xFF" "b", u"a_b", "a_b"},                                                        // bad lead byte
        {"a\xE4\xB8" "b", u"a_b", "a_b"},                                                    // sequence cut short
        {"\xC0\xAF", u"_", "_"},                                                             // overlong '/'
        {"\xED\xA0\x80", u"_", "_"},                                                         // encoded surrogate
    };
    for (const WideCase& c : cases) {
        char16_t wide[32];
        EXPECT_TRUE(Utf8ToUtf16(c.utf8, wide, 32)) << c.utf8;
        EXPECT_EQ(std::u16string(wide), c.utf16) << c.utf8;
        char narrow[32];
        EXPECT_TRUE(Utf16ToUtf8(wide, UTF16_TERMINATED, narrow, sizeof narrow));
        EXPECT_STREQ(narrow, c.back);
    }
}

TEST(Utf8Text, ConversionsCutWholeCharactersAndSayWhenCut) {
    char16_t wide[3];
    EXPECT_FALSE(Utf8ToUtf16("a\xF0\x9F\x98\x80", wide, 3));  // the pair needs units 2 and 3
    EXPECT_EQ(std::u16string(wide), u"a");
    char narrow[4];
    EXPECT_FALSE(Utf16ToUtf8(u"ab\u4E16", UTF16_TERMINATED, narrow, sizeof narrow));
    EXPECT_STREQ(narrow, "ab");
    const char16_t lone[] = {u'x', 0xD83D, u'y', 0};  // a high surrogate without its partner
    char out[8];
    EXPECT_TRUE(Utf16ToUtf8(lone, UTF16_TERMINATED, out, sizeof out));
    EXPECT_STREQ(out, "x_y");
    EXPECT_TRUE(Utf16ToUtf8(u"abc", 2, out, sizeof out));
    EXPECT_STREQ(out, "ab");
}

TEST(Utf8Text, StepsByWholeCharacters) {
    const char text[] = "a\xD0\x96\xE4\xB8\x96\xF0\x9F\x98\x80\xFF" "b";
    const std::size_t starts[] = {0, 1, 3, 6, 10, 11, 12};
    const char* p = text;
    for (std::size_t i = 1; i < sizeof starts / sizeof starts[0]; ++i) {
        p = NextCharacter(p);
        EXPECT_EQ(static_cast<std::size_t>(p - text), starts[i]);
    }
    EXPECT_EQ(NextCharacter(p), p);  // stays on the terminator
    for (std::size_t i = sizeof starts / sizeof starts[0] - 1; i > 0; --i) {
        EXPECT_EQ(static_cast<std::size_t>(PreviousCharacter(text, text + starts[i]) - text), starts[i - 1]);
    }
    EXPECT_EQ(PreviousCharacter(text, text), text);
}

TEST(Utf8Text, BoundaryNeverSplitsACharacter) {
    struct Case {
        const char* text;
        std::size_t length, boundary;
    } cases[] = {
        {"abc", 2, 2},
        {"a\xD0\x96", 2, 1},          // inside a two-byte character
        {"a\xD0\x96", 3, 3},          // right behind it
        {"\xE4\xB8\x96", 2, 0},       // inside a three-byte character
        {"\xF0\x9F\x98\x80", 3, 0},   // inside a four-byte character
        {"\xF0\x9F\x98\x80", 4, 4},
        {"x\x80\x80", 3, 3},          // stray continuation bytes count one each
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterBoundary(c.text, c.length), c.boundary) << c.text << " " << c.length;
}

}  // namespace
