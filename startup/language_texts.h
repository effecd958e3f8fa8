// The numbered user-interface texts (74, and the optional ones added since) of the archive's language, loaded once
// at start-up from the INI-style language text of the configuration block.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int LANGUAGE_TEXT_COUNT = 74;
// Texts from number LANGUAGE_TEXT_COUNT on were added later: a block packed
// before lacks them, and the stub shows a built-in English text instead.
constexpr int OPTIONAL_TEXT_COUNT = 1;
constexpr int TEXT_SLOT_COUNT = LANGUAGE_TEXT_COUNT + OPTIONAL_TEXT_COUNT;
// A text holds at most TEXT_CHARACTERS characters; values are read with a
// buffer of TEXT_VALUE_CAPACITY bytes, room for as many four-byte characters.
constexpr std::uint32_t TEXT_CHARACTERS = 2047;
constexpr std::uint32_t TEXT_VALUE_CAPACITY = (TEXT_CHARACTERS + 1) * 4;
// Text 34 must hold exactly this many "%s".
constexpr int TEXT_34_FORMAT_COUNT = 4;
constexpr int TEXT_WITH_FORMAT_CHECK = 34;

constexpr char TEXT_SECTION_DESCRIPTION[] = "description";
constexpr char TEXT_SECTION_DATA[] = "data";

// How the language text's bytes are meant: the ANSI code page (blocks before
// version 6) or UTF-8.
enum class TextEncoding { ANSI_PAGE, UTF8 };

// Reads key "0" of "description" and keys "0" to "73" of "data" from the INI
// file, and the optional ones after them, rewrites the escapes \n (CR LF) and
// \t (tab) in place and checks text 34. Every text is kept in UTF-8, at most
// TEXT_CHARACTERS characters; a malformed sequence in a UTF-8 file becomes
// '_'. Gives true when all 74 required texts are non-empty and text 34
// passed; an optional text may be missing. Texts loaded before a failure
// stay allocated.
bool LoadTexts(const char* fileName, TextEncoding encoding);

// Text number n as loaded; the empty text for a number out of range or not
// loaded (never nullptr).
const char* Text(int number);
// Text number n, or builtIn when it was not loaded (an optional text).
const char* TextOr(int number, const char* builtIn);

// Rewrites the escapes of one text in place: backslash-n becomes CR LF,
// backslash-t a tab, every other character stays.
void RewriteEscapes(char* text);

// The places in text where '%' is directly followed by 's'.
int CountStringFormats(const char* text);

// Releases every loaded text (for tests that load more than once).
void ReleaseTexts();
