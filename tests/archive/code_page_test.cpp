// Code-page conversion of names and comments.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "archive/code_page.h"
#include "paths/bounded_text.h"
#include "paths/utf8_text.h"

namespace {

TEST(CodePage, Cp437ToUtf8) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"\x82", "\xC3\xA9"},              // e acute
        {"\xE1", "\xC3\x9F"},              // sharp s
        {"\xEA", "\xCE\xA9"},              // omega
        {"\xB3\xC4", "\xE2\x94\x82\xE2\x94\x80"},  // box drawing
        {"\xFF", "\xC2\xA0"},              // no-break space
    };
    for (const Case& c : cases) {
        char out[PATH_CAPACITY];
        Cp437ToUtf8(c.in.data(), c.in.size(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }
    // A character that does not fit whole is left out.
    char small[3];
    Cp437ToUtf8("a\x82", 2, small, sizeof small);
    EXPECT_STREQ(small, "a");
}

// The decoder (texts of old blocks) and the encoder (the builder) share one
// table: every byte, the five the page leaves undefined too, decodes to one
// character that encodes back to the same byte.
TEST(CodePage, Windows1252BothWays) {
    struct Case {
        unsigned char byte;
        std::uint32_t codePoint;
    } known[] = {
        {0x41, 0x41}, {0x80, 0x20AC}, {0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F},
        {0x90, 0x90}, {0x9D, 0x9D}, {0x9F, 0x0178}, {0xA0, 0xA0}, {0xFC, 0xFC},
    };
    for (const Case& c : known) EXPECT_EQ(Windows1252ByteFor(c.codePoint), c.byte) << c.codePoint;
    for (unsigned value = 1; value < 0x100; ++value) {
        char in[1] = {static_cast<char>(value)};
        char out[8];
        Windows1252ToUtf8(in, 1, out, sizeof out);
        std::uint32_t codePoint = 0;
        std::size_t length = DecodeUtf8(reinterpret_cast<const unsigned char*>(out), std::strlen(out), &codePoint);
        ASSERT_EQ(length, std::strlen(out)) << value;
        EXPECT_EQ(Windows1252ByteFor(codePoint), static_cast<int>(value)) << value;
    }
    // Characters outside the page have no byte.
    for (std::uint32_t missing : {0x100u, 0x0410u, 0x5BC6u, 0x1F600u}) EXPECT_EQ(Windows1252ByteFor(missing), -1);
}

// A password's Windows-1252 form: only where it differs from the UTF-8 text
// and the page holds every character whole.
TEST(CodePage, Utf8ToWindows1252) {
    struct Case {
        std::string in;
        bool converts;
        std::string out;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", true, "Gr\xFC\xDF" "e"},
        {"\xE2\x82\xAC" "5", true, "\x80" "5"},  // the euro sign sits in the C1 block
        {"plain", false, ""},                    // ASCII: the same bytes already
        {"\xD0\x9F\xD0\xB0", false, ""},       // Cyrillic: not in the page
        {"a\xFC", false, ""},                   // not UTF-8
        {"", false, ""},
    };
    for (const Case& c : cases) {
        char out[PATH_CAPACITY] = "stale";
        EXPECT_EQ(Utf8ToWindows1252(c.in.c_str(), out, sizeof out), c.converts) << c.in;
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }
    char small[3];
    EXPECT_FALSE(Utf8ToWindows1252("\xC3\xBC\xC3\xBC\xC3\xBC", small, sizeof small));  // does not fit
    EXPECT_STREQ(small, "");
}

TEST(CodePage, CopyValidUtf8ReplacesMalformedSequences) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
        {"a\xFF" "b", "a_b"},
        {"a\xC3", "a_"},                   // cut sequence
        {"\xC0\xAF", "_"},                 // overlong '/'
        {"\xED\xA0\x80x", "_x"},           // surrogate
        {"\xF4\x90\x80\x80", "_"},         // above U+10FFFF
        {"\x80\x80z", "_z"},               // stray continuation bytes
    };
    for (const Case& c : cases) {
        char out[PATH_CAPACITY];
        CopyValidUtf8(c.in.data(), c.in.size(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.out);
    }
    char small[4];
    CopyValidUtf8("ab\xC3\xA9", 4, small, sizeof small);
    EXPECT_STREQ(small, "ab");  // never half a character
}

// The OEM page of the test machine is 437 (wine's default), so both
// platforms give the same UTF-8; UTF-8 names are kept whole, look-alikes too.
TEST(CodePage, OemNamesBecomeUtf8) {
    char out[PATH_CAPACITY];
    ConvertOemToUtf8("\x82t\x81", 3, out, sizeof out);
    EXPECT_STREQ(out, "\xC3\xA9t\xC3\xBC");
    char small[4];
    ConvertOemToUtf8("a\x82\x81", 3, small, sizeof small);
    EXPECT_STREQ(small, "a\xC3\xA9");  // the last character does not fit whole
    char text[16] = "x\x82y";
    EXPECT_TRUE(ConvertOemToUtf8InPlace(text, sizeof text));
    EXPECT_STREQ(text, "x\xC3\xA9y");
}

}  // namespace
