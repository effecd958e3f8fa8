// Numbers of the language texts the dialogs show. The texts themselves come
// from the archive's language file; a format's placeholders are noted.
#pragma once

constexpr int TEXT_OK = 0;
constexpr int TEXT_NO = 2;
constexpr int TEXT_CANCEL = 3;
constexpr int TEXT_START_EXTRACTION = 6;
constexpr int TEXT_INFO_BUTTON = 7;
constexpr int TEXT_HELP_BUTTON = 8;
constexpr int TEXT_BROWSE_BUTTON = 9;
constexpr int TEXT_REPLACE_WITHOUT_ASKING = 11;
constexpr int TEXT_START_PROGRAM = 12;         // %s = file name of the program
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
constexpr int TEXT_PASSWORD_PROMPT = 24;       // %s = file name of the entry
constexpr int TEXT_PASSWORD_LABEL = 26;
constexpr int TEXT_MEDIUM_CAPTION = 27;
constexpr int TEXT_MEDIUM_PROMPT = 28;         // %u = volume number, %s = drive or folder
constexpr int TEXT_LAST_MEDIUM_PROMPT = 29;    // %s = drive or folder
constexpr int TEXT_BROWSE_TITLE = 30;
constexpr int TEXT_NOTICE_CAPTION = 45;
constexpr int TEXT_ABOUT = 47;
constexpr int TEXT_DESTINATION_LABEL = 49;
constexpr int TEXT_INFORMATION_CAPTION = 50;
constexpr int TEXT_HELP_CAPTION = 51;
constexpr int TEXT_MAIN_CAPTION = 52;          // %s = file name of the executable
