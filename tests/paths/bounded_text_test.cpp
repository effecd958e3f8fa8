#include "paths/bounded_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

TEST(BoundedText, CopyCutsAtCapacityAndTerminates) {
    char out[5];
    CopyText(out, sizeof out, "abcdefgh");
    EXPECT_STREQ(out, "abcd");
    CopyTextN(out, sizeof out, "abcdefgh", 2);
    EXPECT_STREQ(out, "ab");
    AppendText(out, sizeof out, "xyz");
    EXPECT_STREQ(out, "abxy");
    EXPECT_EQ(FormatText(out, sizeof out, "%d-%s", 12, "zz"), 4);
    EXPECT_STREQ(out, "12-z");
}

namespace {

// FormatText and the C library's snprintf on the same format and arguments,
// in a buffer that holds the text and in buffers that cut it.
template <typename... Arguments>
void ExpectLikeSnprintf(const char* format, Arguments... arguments) {
    for (std::size_t capacity : {std::size_t{64}, std::size_t{5}, std::size_t{1}}) {
        char ours[64];
        char theirs[64];
        std::memset(ours, 'x', sizeof ours);
        std::memset(theirs, 'x', sizeof theirs);
        int written = FormatText(ours, capacity, format, arguments...);
        int wanted = std::snprintf(theirs, capacity, format, arguments...);
        EXPECT_STREQ(ours, theirs) << format << ", capacity " << capacity;
        int shown = wanted < static_cast<int>(capacity) ? wanted : static_cast<int>(capacity) - 1;
        EXPECT_EQ(written, shown) << format << ", capacity " << capacity;
    }
}

}  // namespace

TEST(BoundedText, FormatsTheSystemsFormsLikeSnprintf) {
    // The forms the system's own formats use.
    ExpectLikeSnprintf("%s (%ld %%)", "setup.txt", 42L);
    ExpectLikeSnprintf("%ld %%", -7L);
    ExpectLikeSnprintf(".z0%u|.z%u|.%u", 9u, 99u, 100u);
    ExpectLikeSnprintf("%s\n\n%s", "Fehler", "Error");
    // The language texts' forms, with what a text may add: flags, width, precision.
    ExpectLikeSnprintf("%s: %lu file(s)", "", 0UL);
    ExpectLikeSnprintf("Error (%u) in %s.", 28149u, "a.exe");
    ExpectLikeSnprintf("%10s|%-10s|%.2s|%6.2s|%-6.0s|", "abc", "abc", "abc", "abc", "abc");
    ExpectLikeSnprintf("%5u|%-5u|%05u|%.3u|%8.3u|%08.3u|%.0u|", 42u, 42u, 42u, 7u, 7u, 7u, 0u);
    ExpectLikeSnprintf("%+d|% d|%+d|% d|%+05d|%-+5d|%.0d|", 3, 3, -3, -3, 3, 3, 0);
    ExpectLikeSnprintf("%#u|%#s|%-05d|%0-5d|", 5u, "s", 4, 4);
    // The ends of each type.
    ExpectLikeSnprintf("%d|%d|%u", INT_MIN, INT_MAX, UINT_MAX);
    ExpectLikeSnprintf("%ld|%ld|%lu", LONG_MIN, LONG_MAX, ULONG_MAX);
}

TEST(BoundedText, FormatCopiesOtherFormsAndBoundsWideFields) {
    char out[32];
    // A form outside the formatter's set takes no argument, so the next one
    // still gets its own; a '%' at the end stays as it is.
    EXPECT_EQ(FormatText(out, sizeof out, "%x %1 %3!d! %s %", "a"), 15);
    EXPECT_STREQ(out, "%x %1 %3!d! a %");
    // A width beyond any buffer ends with the buffer, not after a billion pads.
    EXPECT_EQ(FormatText(out, 8, "%999999999999d", 1), 7);
    EXPECT_STREQ(out, "       ");
    EXPECT_EQ(FormatText(out, 0, "%s", "abc"), 0);
    EXPECT_EQ(FormatText(out, sizeof out, "%s", static_cast<const char*>(nullptr)), 6);
    EXPECT_STREQ(out, "(null)");
}

// A cut never leaves half a UTF-8 character behind.
TEST(BoundedText, CutsOnlyBetweenCharacters) {
    char out[5];
    CopyText(out, sizeof out, "ab\xD0\x96\xD0\x96");  // ab Zhe Zhe: the second Zhe would need byte 5
    EXPECT_STREQ(out, "ab\xD0\x96");
    CopyText(out, sizeof out, "a\xE4\xB8\x96x");  // a, a three-byte CJK character, x
    EXPECT_STREQ(out, "a\xE4\xB8\x96");
    CopyText(out, sizeof out, "ab\xE4\xB8\x96");  // the CJK character would end at byte 5
    EXPECT_STREQ(out, "ab");
    CopyText(out, sizeof out, "\xF0\x9F\x98\x80z");  // an emoji fills the buffer exactly
    EXPECT_STREQ(out, "\xF0\x9F\x98\x80");
    strcpy(out, "a");
    AppendText(out, sizeof out, "b\xF0\x9F\x98\x80");
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(FormatText(out, sizeof out, "%s", "xy\xE4\xB8\x96"), 2);
    EXPECT_STREQ(out, "xy");
}
