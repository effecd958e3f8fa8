// What the dialogs compute, kept apart from the windows so that it can be
// tested without a display: progress texts, the bar's split, window
// placement, size lines of the replace question, the answers of the prompts.
// The dialogs themselves (ui/) only move these results into their items.
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypto/password_limits.h"
#include "extract/callbacks.h"
#include "paths/bounded_text.h"

// The progress bar's text: "name (37 %)", or "37 %" without a name.
void FormatProgressText(char* out, std::size_t capacity, const char* name, long percent);

// Where the bar ends inside the inner area [innerLeft, innerRight) of a
// control: percent x innerRight / 100, truncated, kept inside the area so
// that 0 % gives an empty bar and a percent above 100 a full one.
int ProgressSplitX(long percent, int innerLeft, int innerRight);

// Which progress reports repaint the bar. A repaint costs far more than the
// 64 KiB window it reports (a synchronous paint through the window system),
// so the bar is updated when what it shows changes (a new file, another
// percentage) and otherwise at most every PROGRESS_REPAINT_INTERVAL_MS.
constexpr std::uint32_t PROGRESS_REPAINT_INTERVAL_MS = 30;
struct ProgressThrottle {
    bool nameShown = false;       // the current file's name is on screen
    std::uint32_t shownPercent = 0;
    std::uint32_t shownAt = 0;    // millisecond tick of the last update
};
// A new file starts: its first report is always shown.
void ThrottleNewFile(ProgressThrottle* throttle);
// True when the report of percent at the tick now updates the bar; records
// it as shown. Ticks are compared by their difference, so they may wrap.
bool ProgressUpdateDue(ProgressThrottle* throttle, std::uint32_t percent, std::uint32_t now);

// A window's place and size in screen pixels.
struct WindowBox {
    int left;
    int top;
    int width;
    int height;
};

// The top-left corner that centres window over reference, moved back onto
// a screen of the given size; a window larger than the screen goes to 0.
void CenterPosition(const WindowBox& window, const WindowBox& reference, int screenWidth,
                    int screenHeight, int* x, int* y);

// The value and unit of a size line in the replace question: under 1024
// bytes the size in bytes, from 1024 on the size in whole kilobytes.
constexpr std::uint64_t BYTES_PER_KILOBYTE = 1024;
struct FileLineSize {
    std::int32_t value;
    bool kilobytes;
};
FileLineSize SizeForFileLine(std::uint32_t sizeHigh, std::uint32_t sizeLow);

// The medium prompt's completion of a folder the user changed: an empty
// text becomes firstFolder; then 'E' becomes 'E:\' and 'E:' becomes 'E:\'.
// The caller applies it only when the text differs from firstFolder.
void CompleteMediumFolder(char* folder, std::size_t capacity, const char* firstFolder);

// Both volume numbers -1: the last volume is wanted (the other prompt text).
bool AsksForLastVolume(std::int32_t volumeA, std::int32_t volumeB);

// The dialog's answer for a password: the first PASSWORD_MAX_BYTES bytes of
// the typed text in UTF-8, whole characters (crypto/password_limits.h).
constexpr std::size_t PASSWORD_ANSWER_CAPACITY = PASSWORD_MAX_BYTES + 1;
static_assert(PASSWORD_ANSWER_CAPACITY <= PATH_CAPACITY, "the engine's buffer holds the answer");
void CopyPasswordAnswer(char* answer, const char* password);

// The replace question's buttons and what the engine is answered for each.
constexpr int REPLACE_BUTTON_YES = 1;
constexpr int REPLACE_BUTTON_CANCEL = 2;
constexpr int REPLACE_BUTTON_NO = 7;
constexpr int REPLACE_BUTTON_YES_TO_ALL = 1108;
// Gives the answer for a dialog result and sets *replaceAll for yes-to-all;
// a result that is no button (the dialog did not appear) is passed on.
ReplaceAnswer OverwriteAnswerFor(int dialogResult, bool* replaceAll);

// The Info box: infoText, two line feeds and the about text, or the about
// text alone when there is no infoText.
constexpr std::size_t INFO_TEXT_CAPACITY = 4096;
void BuildInfoText(char* out, std::size_t capacity, const char* infoText, const char* aboutText);

// The pre-extraction message: the platform's message-box style bits (buttons
// and icon) that messageStyle selects, and whether an answer means go on.
std::uint32_t PreExtractionMessageStyle(std::uint32_t messageStyle);
bool PreExtractionAnswerGoesOn(int answer);

// True when text may be handed to the platform's message formatter with the
// inserts described by kinds, one letter an insert in order ('s' a text, 'd'
// a signed integer): every "%n" names an insert from 1 to strlen(kinds), its
// "!conversion!" (default "s") fits the insert's kind, and no '*' asks for
// further inserts. A text that fails is shown as it stands, so a language
// text never makes the formatter read past the caller's inserts.
bool MessageInsertsMatch(const char* text, const char* kinds);
