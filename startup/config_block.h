// The configuration block appended behind the stub, its settings record and
// the process-wide state of the run derived from it.
//
// Layout of a distributed executable: stub image, block header (18 bytes) at
// a file offset of at least SCAN_START, language text, settings record, ZIP
// archive. The block is found by a plain byte scan; the archive is found from
// the end of the file by the archive reader, not through the block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "paths/bounded_text.h"
#include "startup/language_texts.h"
#include "startup/result_codes.h"
#include "startup/run_state.h"

// The scan for the block header starts at this file offset and covers at most
// SCAN_WINDOW bytes, which is also the size of each copy chunk.
constexpr std::int64_t SCAN_START = 50000;
constexpr std::uint32_t SCAN_WINDOW = 1048576;

constexpr char BLOCK_MAGIC[] = "KZ5SFX";  // six characters, no terminator in the file
constexpr std::size_t BLOCK_MAGIC_LENGTH = 6;
constexpr std::uint32_t BLOCK_ID = 110798;  // 0x0001B0CE
constexpr std::uint32_t BLOCK_MIN_VERSION = 5;
constexpr std::uint32_t BLOCK_VERSION = 6;  // what the builder writes
// From this version on the block's texts (the language text and the settings'
// text fields) are UTF-8; before it they are in the ANSI code page.
constexpr std::uint32_t BLOCK_VERSION_WITH_UTF8_TEXTS = 6;
constexpr std::uint32_t BLOCK_MAX_TEXT_LENGTH = 65535;
constexpr std::size_t BLOCK_HEADER_SIZE = 18;

// Offsets inside the header; integers are little-endian.
constexpr std::size_t BLOCK_ID_OFFSET = 6;
constexpr std::size_t BLOCK_VERSION_OFFSET = 10;
constexpr std::size_t BLOCK_TEXT_LENGTH_OFFSET = 14;
static_assert(BLOCK_TEXT_LENGTH_OFFSET + 4 == BLOCK_HEADER_SIZE, "header ends with the text length");

constexpr char TEMP_TEXT_SUFFIX[] = ".~cx";

// Caps on the settings' text fields, in characters: the byte count read of
// an ANSI field (one byte a character), and the characters kept of a UTF-8
// field, of which at most four bytes each are read. The buffers hold the
// capped text in UTF-8 with its end.
constexpr std::uint32_t SETTINGS_TEXT_CAP = 255;
constexpr std::uint32_t SETTINGS_MESSAGE_CAP = 4095;
constexpr std::size_t SETTINGS_SHORT_TEXT_SIZE = (SETTINGS_TEXT_CAP + 1) * 4;
constexpr std::size_t SETTINGS_MESSAGE_SIZE = (SETTINGS_MESSAGE_CAP + 1) * 4;
static_assert(SETTINGS_TEXT_CAP * 4 < SETTINGS_SHORT_TEXT_SIZE, "a capped text leaves room for its end");
static_assert(SETTINGS_TEXT_CAP * 4 < PATH_CAPACITY, "a capped path leaves room for its end");
static_assert(SETTINGS_MESSAGE_CAP * 4 < SETTINGS_MESSAGE_SIZE, "a capped message leaves room for its end");

// Values of messageStyle.
constexpr std::uint32_t MESSAGE_STYLE_OK = 0;
constexpr std::uint32_t MESSAGE_STYLE_YES_NO = 1;
constexpr std::uint32_t MESSAGE_STYLE_OK_CANCEL = 2;
constexpr std::uint32_t MESSAGE_STYLE_PLAIN = 3;  // any other value serves as well

// The option bits of a version-6 record, what an installer asks of the run.
constexpr std::uint32_t OPTION_WAIT_FOR_PROGRAM = 0x01;   // wait until the started program has ended
constexpr std::uint32_t OPTION_HAND_ON_EXIT_CODE = 0x02;  // its exit code becomes the stub's
constexpr std::uint32_t OPTION_CLEAN_UP = 0x04;           // delete what the run created when all is done
constexpr std::uint32_t OPTION_CANCEL_EXIT_CODE = 0x08;   // a cancel before extraction ends with 9, not 0
constexpr std::uint32_t OPTION_NEVER_ASK = 0x10;          // every question answered as a cancel, no window
// Handing on an exit code and cleaning up both need the program's end.
constexpr std::uint32_t OPTIONS_THAT_WAIT = OPTION_WAIT_FOR_PROGRAM | OPTION_HAND_ON_EXIT_CODE | OPTION_CLEAN_UP;

// Values of mode that derive run settings; any other value derives nothing.
constexpr std::uint32_t MODE_PROGRAM_PARAMETERS = 0;
constexpr std::uint32_t MODE_COMMAND_PARAMETERS = 2;

// The settings record, fields in file order (startup/settings_fields.inc). A
// text field is a u32 count and that many bytes; each buffer is cleared
// before reading, so every text ends at its first zero byte or after the
// bytes read. A field the block's version does not have stays 0.
struct SfxSettings {
#define SETTINGS_VALUE(name, since, written) std::uint32_t name;
#define SETTINGS_TEXT(name, since, cap, size) char name[size];
#include "startup/settings_fields.inc"
};

// How the texts of a block of this version are meant.
TextEncoding BlockTextEncoding(std::uint32_t version);

// The process-wide settings record; it lives until the process ends.
SfxSettings& TheSettings();

// Start-up failures: not ResultCodes, they end the process before any run.
constexpr int STARTUP_NO_BLOCK = -1;
constexpr int STARTUP_BAD_TEXTS = -2;
constexpr int STARTUP_NO_TEMP_FILE = 5;
constexpr int STARTUP_NO_MEMORY = 7;

// Whether a valid block header starts at p (18 bytes readable): the magic in
// this letter case, the block id, a version of 5 or more, a text length of 1
// to 65535.
bool IsBlockHeader(const unsigned char* p);
// The first header position in buffer[0, count), or -1. The last candidate is
// count - 19: a header must leave at least one byte of text behind it.
std::int64_t FindBlockHeader(const unsigned char* buffer, std::int64_t count);

// Finds the block in the file named by TheRunState().ownPath, loads the
// language texts through a temporary file, reads the settings and derives
// the run settings. Gives 0, or a start-up failure code after its message
// has been shown by ReportStartupFailure.
int LoadConfiguration();

// Shows the built-in bilingual message of a start-up failure (caption
// "Error", warning icon, OK). Gives the code back unchanged.
int ReportStartupFailure(int code);

// Splits 'program|parameters' at the first bar: the text behind it goes to
// out (bounded, terminated) and the text is cut at the bar, unless the bar is
// its first character. Without a bar neither text nor out changes.
void SplitParameters(char* text, char* out, std::size_t capacity);

// Whether the settings carry an option bit (any of bits).
bool HasOption(std::uint32_t bits);

// The last steps of LoadConfiguration: derives launch parameters, destination
// and the overwrite flag from the settings' mode, then the pending message.
// A destination placeholder that cannot be resolved leaves the destination
// as stored and skips the rest, message included.
void DeriveRunSettings();

