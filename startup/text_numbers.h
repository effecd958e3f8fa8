// Numbers of the language texts, each named once. The texts themselves come
// from the archive's language file. A text the stub fills in as a printf-style
// format is a FormattedText: its number with the conversions the stub passes,
// so the caller and the builder's check of a language file read them from the
// same place; FORMATTED_TEXTS lists every one of them.
#pragma once
#include <cstddef>

#include "startup/language_texts.h"
#include "startup/text_format.h"

struct FormattedText {
    int number;
    const char* conversions;  // as FormatConversionsMatch takes them
};

constexpr int TEXT_OK = 0;
constexpr int TEXT_NO = 2;
constexpr int TEXT_CANCEL = 3;
constexpr int TEXT_START_EXTRACTION = 6;
constexpr int TEXT_INFO_BUTTON = 7;
constexpr int TEXT_HELP_BUTTON = 8;
constexpr int TEXT_BROWSE_BUTTON = 9;
constexpr int TEXT_REPLACE_WITHOUT_ASKING = 11;
constexpr FormattedText TEXT_START_PROGRAM = {12, "s"};    // file name of the program
constexpr FormattedText TEXT_EXTRACTED = {13, "s|lu"};     // file name of the executable, count
constexpr int TEXT_INSTRUCTION = 14;
constexpr int TEXT_HELP = 15;
constexpr int TEXT_REPLACE_CAPTION = 16;
constexpr int TEXT_REPLACE_QUESTION = 17;      // %1 = name of the existing file
constexpr int TEXT_REPLACE_EXISTING = 18;
constexpr int TEXT_REPLACE_NEW = 19;
constexpr int TEXT_SIZE_BYTES = 20;            // %1 date, %2 time, %3!d! bytes
constexpr int TEXT_SIZE_KILOBYTES = 21;        // %1 date, %2 time, %3!d! kilobytes
constexpr int TEXT_YES_TO_ALL = 22;
constexpr int TEXT_PASSWORD_CAPTION = 23;
constexpr FormattedText TEXT_PASSWORD_PROMPT = {24, "s"};  // file name of the entry
constexpr int TEXT_PASSWORD_LABEL = 26;
constexpr int TEXT_MEDIUM_CAPTION = 27;
constexpr FormattedText TEXT_MEDIUM_PROMPT = {28, "u|s"};  // volume number, drive or folder
constexpr FormattedText TEXT_LAST_MEDIUM_PROMPT = {29, "s"};  // drive or folder
constexpr int TEXT_BROWSE_TITLE = 30;
// The messages of result codes that have a text of their own.
constexpr int TEXT_CRC_ERROR = 35;
constexpr int TEXT_ACCESS_DENIED = 36;
constexpr int TEXT_NOT_AN_ARCHIVE = 37;
constexpr int TEXT_NO_MEMORY = 38;
constexpr int TEXT_BAD_DATA = 39;
constexpr int TEXT_BAD_PASSWORD = 40;
constexpr int TEXT_DISK_FULL = 41;
constexpr int TEXT_ABORTED = 42;
constexpr FormattedText TEXT_RUN_FAILED = {43, "s"};       // file name of the program
constexpr FormattedText TEXT_OTHER_ERROR = {44, "u|s"};    // code, file name of the executable
constexpr int TEXT_NOTICE_CAPTION = 45;
constexpr int TEXT_ABOUT = 47;
constexpr int TEXT_DESTINATION_LABEL = 49;
constexpr int TEXT_INFORMATION_CAPTION = 50;   // also the final message's caption
constexpr int TEXT_HELP_CAPTION = 51;
constexpr FormattedText TEXT_MAIN_CAPTION = {52, "s"};     // file name of the executable
// Optional (language_texts.h): never-ask met a file the entry would replace.
constexpr FormattedText TEXT_REPLACE_REFUSED = {74, "s"};  // name of the entry

constexpr FormattedText FORMATTED_TEXTS[] = {
    TEXT_START_PROGRAM, TEXT_EXTRACTED, TEXT_PASSWORD_PROMPT, TEXT_MEDIUM_PROMPT,
    TEXT_LAST_MEDIUM_PROMPT, TEXT_RUN_FAILED, TEXT_OTHER_ERROR, TEXT_MAIN_CAPTION,
    TEXT_REPLACE_REFUSED,
};

// FormatLanguageText with the loaded text of formatted and its conversions:
// the inserts must be passed in that order.
template <typename... Inserts>
char* FormatNumberedText(char* out, std::size_t capacity, const FormattedText& formatted,
                         Inserts... inserts) {
    return FormatLanguageText(out, capacity, Text(formatted.number), formatted.conversions, inserts...);
}
