// Start-up: the scan for the configuration block, the language text handed
// to the text loader through a temporary file, the settings record and the
// run settings derived from it. The scan buffer of at most SCAN_WINDOW bytes
// is read once and then serves as the copy buffer for the language text.
#include "startup/config_block.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "archive/code_page.h"
#include "archive/file_access.h"
#include "archive/little_endian.h"
#include "paths/folder_creation.h"
#include "paths/path_utils.h"
#include "paths/placeholders.h"
#include "paths/system_folders.h"
#include "paths/temp_name.h"
#include "paths/utf8_text.h"
#include "startup/language_texts.h"
#include "startup/message_box.h"

namespace {

SfxSettings g_settings;

constexpr std::size_t STARTUP_MESSAGE_SIZE = 256;
constexpr char STARTUP_CAPTION[] = "Error";

// Built-in messages: they cannot come from the language texts, which may be
// the very thing that is missing. German line, two line feeds, English line.
struct StartupMessage {
    int code;
    const char* german;
    const char* english;
};
// German texts in UTF-8, the engine's text: \xC3\xBC is u-umlaut.
constexpr StartupMessage STARTUP_MESSAGES[] = {
    {STARTUP_NO_BLOCK, "Kann Metadaten nicht finden.", "Could not locate meta data."},
    {STARTUP_BAD_TEXTS, "Kann Metadaten f\xC3\xBCr Spracheinstellungen nicht finden.",
     "Could not locate meta data for language settings."},
    {STARTUP_NO_TEMP_FILE, "Der Zugriff auf den Temp-Ordner wurde verweigert.",
     "Could not access temp directory."},
    {STARTUP_NO_MEMORY, "Zuwenig Speicher.", "Insufficient memory."},
};

std::uint32_t ReadValue(FileHandle file) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    FileRead(file, bytes, sizeof bytes);
    return ReadLE32(bytes);
}

// A text field: its count, capped, then that many bytes, kept in UTF-8.
// Bytes beyond the cap are not skipped; the next field starts behind the
// last byte read. An ANSI field reads at most cap bytes; a UTF-8 field up to
// four bytes a character, keeps at most cap characters, and a malformed
// sequence in it becomes '_'.
void ReadTextField(FileHandle file, char* buffer, std::size_t size, std::uint32_t cap, TextEncoding encoding) {
    // Read whole before the conversion; the largest field is the message.
    static char raw[SETTINGS_MESSAGE_SIZE + 1];
    std::memset(buffer, 0, size);
    std::uint32_t count = ReadValue(file);
    std::uint32_t byteCap = encoding == TextEncoding::UTF8 ? cap * UTF8_MAX_CHARACTER_BYTES : cap;
    bool capped = count > byteCap;
    if (capped) count = byteCap;
    std::int32_t got = count > 0 ? FileRead(file, raw, count) : 0;
    std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (encoding == TextEncoding::ANSI_PAGE) {
        ConvertAnsiToUtf8(raw, length, buffer, size);
        return;
    }
    // The field ends after its cap of characters: what was read beyond them
    // is the next field's, as with an ANSI field's cap of bytes.
    raw[length] = '\0';
    std::size_t kept = CharactersLength(raw, cap);
    if (capped) kept = CharacterBoundary(raw, kept);  // never half a character
    if (kept < length) FileSeek(file, -static_cast<std::int64_t>(length - kept), SEEK_FROM_CURRENT);
    CopyValidUtf8(raw, kept, buffer, size);
}

// Where each field of the record goes in SfxSettings, in file order; cap 0
// marks a u32. A table rather than a call per field keeps the stub small.
struct SettingsField {
    std::uint16_t offset;
    std::uint16_t size;
    std::uint16_t cap;
    std::uint16_t since;
};
constexpr SettingsField SETTINGS_FIELDS[] = {
#define SETTINGS_VALUE(name, since, written) {offsetof(SfxSettings, name), 4, 0, since},
#define SETTINGS_TEXT(name, since, cap, size) {offsetof(SfxSettings, name), size, cap, since},
#include "startup/settings_fields.inc"
};
static_assert(sizeof(SfxSettings) <= 0xFFFF, "offsets fit the table");

// The record of a block of the given version, fields in file order.
void ReadSettings(FileHandle file, std::uint32_t version, SfxSettings* s) {
    const TextEncoding encoding = BlockTextEncoding(version);
    for (const SettingsField& field : SETTINGS_FIELDS) {
        if (version < field.since) continue;
        char* at = reinterpret_cast<char*>(s) + field.offset;
        if (field.cap == 0) {
            std::uint32_t value = ReadValue(file);
            std::memcpy(at, &value, sizeof value);
        } else {
            ReadTextField(file, at, field.size, field.cap, encoding);
        }
    }
}

// Copies textLength bytes from the executable's current position into the
// temporary file. A read that yields nothing ends the copy (the loader then
// finds the text incomplete); a failed write gives false.
bool CopyLanguageText(FileHandle from, FileHandle to, unsigned char* buffer, std::uint32_t bufferSize,
                      std::uint32_t textLength) {
    std::uint32_t remaining = textLength;
    while (remaining > 0) {
        std::uint32_t chunk = remaining < bufferSize ? remaining : bufferSize;
        std::int32_t got = FileRead(from, buffer, chunk);
        if (got <= 0) break;
        if (FileWrite(to, buffer, static_cast<std::uint32_t>(got)) != got) return false;
        remaining -= static_cast<std::uint32_t>(got);
    }
    return true;
}

}  // namespace

TextEncoding BlockTextEncoding(std::uint32_t version) {
    return version >= BLOCK_VERSION_WITH_UTF8_TEXTS ? TextEncoding::UTF8 : TextEncoding::ANSI_PAGE;
}

// Whether a valid block header starts at p (18 bytes readable).
bool IsBlockHeader(const unsigned char* p) {
    if (std::memcmp(p, BLOCK_MAGIC, BLOCK_MAGIC_LENGTH) != 0) return false;
    if (ReadLE32(p + BLOCK_ID_OFFSET) != BLOCK_ID) return false;  // also rejects the stub's own magic text
    if (ReadLE32(p + BLOCK_VERSION_OFFSET) < BLOCK_MIN_VERSION) return false;
    std::uint32_t textLength = ReadLE32(p + BLOCK_TEXT_LENGTH_OFFSET);
    return textLength != 0 && textLength <= BLOCK_MAX_TEXT_LENGTH;
}

std::int64_t FindBlockHeader(const unsigned char* buffer, std::int64_t count) {
    for (std::int64_t i = 0; i < count - static_cast<std::int64_t>(BLOCK_HEADER_SIZE); ++i)
        if (IsBlockHeader(buffer + i)) return i;
    return -1;
}

SfxSettings& TheSettings() { return g_settings; }
bool HasOption(std::uint32_t bits) { return (g_settings.options & bits) != 0; }

int ReportStartupFailure(int code) {
    char text[STARTUP_MESSAGE_SIZE] = "";
    for (const StartupMessage& message : STARTUP_MESSAGES)
        if (message.code == code) FormatText(text, sizeof text, "%s\n\n%s", message.german, message.english);
    ShowMessageBox(text, STARTUP_CAPTION, MESSAGE_BUTTONS_OK | MESSAGE_ICON_WARNING);
    return code;
}

void SplitParameters(char* text, char* out, std::size_t capacity) {
    char* bar = std::strchr(text, '|');
    if (!bar) return;
    CopyText(out, capacity, bar + 1);
    if (bar != text) *bar = '\0';
}

void DeriveRunSettings() {
    SfxSettings& settings = g_settings;
    RunState& run = TheRunState();
    if (settings.mode == MODE_COMMAND_PARAMETERS) {
        SplitParameters(settings.command, run.launchParameters, sizeof run.launchParameters);
        run.replaceWithoutAsking = 1;
    } else if (settings.mode == MODE_PROGRAM_PARAMETERS) {
        SplitParameters(settings.runProgram, run.launchParameters, sizeof run.launchParameters);
        char expanded[PATH_CAPACITY] = "";
        // An unresolvable placeholder counts as success, with the destination
        // left as stored and nothing further derived.
        if (!ExpandPlaceholder(settings.destinationFolder, expanded, sizeof expanded)) return;
        if (expanded[0]) CopyText(settings.destinationFolder, sizeof settings.destinationFolder, expanded);
        if (!settings.destinationFolder[0]) {
            GetDirectoryPart(run.ownPath, settings.destinationFolder, sizeof settings.destinationFolder);
            StripSeparator(settings.destinationFolder);
        }
        if (settings.offerOverwrite || settings.unattended) run.replaceWithoutAsking = 1;
    }
    if (settings.messageText[0]) run.messagePending = 1;
}

int LoadConfiguration() {
    std::memset(&g_settings, 0, sizeof g_settings);
    RunState& run = TheRunState();
    // Without its own file the program cannot work at all; that is the same
    // situation for the user as a missing block.
    FileHandle exe = FileOpen(run.ownPath, "rb");
    if (exe == INVALID_FILE_HANDLE) return ReportStartupFailure(STARTUP_NO_BLOCK);

    std::int64_t size = FileSize(exe);
    std::uint32_t window = size > 0 && size < SCAN_WINDOW ? static_cast<std::uint32_t>(size) : SCAN_WINDOW;
    if (size <= 0) window = 1;  // nothing to scan; a one-byte buffer keeps the steps uniform
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(window));
    if (!buffer) {
        FileClose(exe);
        return ReportStartupFailure(STARTUP_NO_MEMORY);
    }

    std::int64_t count = -1;
    if (FileSeek(exe, SCAN_START, SEEK_FROM_START) == SCAN_START) count = FileRead(exe, buffer, window);
    std::int64_t at = FindBlockHeader(buffer, count);
    if (at < 0) {
        FileClose(exe);
        std::free(buffer);
        return ReportStartupFailure(STARTUP_NO_BLOCK);
    }
    std::uint32_t textLength = ReadLE32(buffer + at + BLOCK_TEXT_LENGTH_OFFSET);
    run.blockVersion = ReadLE32(buffer + at + BLOCK_VERSION_OFFSET);

    char tempName[PATH_CAPACITY] = "";
    FileHandle temp = INVALID_FILE_HANDLE;
    std::uint32_t folderLength = GetTempFolder(tempName, sizeof tempName);
    // An answer as long as the buffer was cut and names no folder. The file
    // is made new, never opened over another run's: runs started together
    // each get their own.
    if (folderLength != 0 && folderLength < sizeof tempName)
        temp = CreateTempFile(tempName, TEMP_TEXT_SUFFIX, tempName, sizeof tempName);
    if (temp == INVALID_FILE_HANDLE) {
        FileClose(exe);
        std::free(buffer);
        return ReportStartupFailure(STARTUP_NO_TEMP_FILE);
    }

    std::int64_t textStart = SCAN_START + at + static_cast<std::int64_t>(BLOCK_HEADER_SIZE);
    // A failed seek copies nothing, and the loader finds the text incomplete.
    bool copied = FileSeek(exe, textStart, SEEK_FROM_START) != textStart ||
                  CopyLanguageText(exe, temp, buffer, window, textLength);
    FileClose(temp);
    std::free(buffer);
    if (!copied) {
        // The text could not be written out whole: the temporary folder is
        // the problem, not the archive's language text.
        FileDelete(tempName);
        FileClose(exe);
        return ReportStartupFailure(STARTUP_NO_TEMP_FILE);
    }

    bool loaded = LoadTexts(tempName, BlockTextEncoding(run.blockVersion));
    FileDelete(tempName);
    if (!loaded) {
        FileClose(exe);
        return ReportStartupFailure(STARTUP_BAD_TEXTS);
    }

    ReadSettings(exe, run.blockVersion, &g_settings);
    FileClose(exe);
    DeriveRunSettings();
    return 0;
}
