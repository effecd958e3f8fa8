#include "paths/bounded_text.h"

#include <gtest/gtest.h>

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
