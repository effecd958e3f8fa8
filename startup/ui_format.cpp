// The computed parts of the dialogs; see ui_format.h.
#include "startup/ui_format.h"

#include <cstring>

#include "startup/message_box.h"

// The percent is printed as given; unlike ProgressSplitX, nothing here limits it to 0 to 100.
void FormatProgressText(char* out, std::size_t capacity, const char* name, long percent) {
    if (name != nullptr) {
        FormatText(out, capacity, "%s (%ld %%)", name, percent);
    } else {
        FormatText(out, capacity, "%ld %%", percent);
    }
}

// Clearing the flag is enough: ProgressUpdateDue tests it first, so the old percent and tick left
// in the record cannot hold back the next report.
void ThrottleNewFile(ProgressThrottle* throttle) { throttle->nameShown = false; }

bool ProgressUpdateDue(ProgressThrottle* throttle, std::uint32_t percent, std::uint32_t now) {
    // The unsigned difference survives a tick wrap: shown at 0xFFFFFFF0 and now 0x10 gives 32 ms,
    // which is due.
    bool due = !throttle->nameShown || percent != throttle->shownPercent ||
               now - throttle->shownAt >= PROGRESS_REPAINT_INTERVAL_MS;
    // Only a shown report is recorded. Recording skipped ones too would keep moving shownAt, and a
    // steady stream of reports could put off the timed repaint indefinitely.
    if (due) {
        throttle->nameShown = true;
        throttle->shownPercent = percent;
        throttle->shownAt = now;
    }
    return due;
}

int ProgressSplitX(long percent, int innerLeft, int innerRight) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // The scale runs from 0, not from innerLeft: with an area of 2 to 202, 50 % gives 101, and 1 %
    // gives 2.
    long x = percent * innerRight / 100;
    if (x < innerLeft) x = innerLeft;
    if (x > innerRight) x = innerRight;
    return static_cast<int>(x);
}

namespace {

// One axis of CenterPosition: centred over the reference (integer division
// truncates towards zero), then kept on the screen.
int CenterOnAxis(int referenceStart, int referenceSize, int windowSize, int screenSize) {
    // A reference at 100 of width 400 and a window of width 300 give 100 + 50 = 150.
    int position = referenceStart + (referenceSize - windowSize) / 2;
    int maximum = screenSize - windowSize;
    int smaller = position < maximum ? position : maximum;
    // Must come before the maximum test: a window of 1000 on a screen of 800 has maximum -200,
    // which would otherwise be returned.
    if (smaller < 0) return 0;
    if (position > maximum) return maximum;
    return position;
}

}  // namespace

void CenterPosition(const WindowBox& window, const WindowBox& reference, int screenWidth,
                    int screenHeight, int* x, int* y) {
    *x = CenterOnAxis(reference.left, reference.width, window.width, screenWidth);
    *y = CenterOnAxis(reference.top, reference.height, window.height, screenHeight);
}

FileLineSize SizeForFileLine(std::uint32_t sizeHigh, std::uint32_t sizeLow) {
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    if (size < BYTES_PER_KILOBYTE) return {static_cast<std::int32_t>(size), false};
    // Rounds down: 1535 bytes become 1 kilobyte.
    return {static_cast<std::int32_t>(size / BYTES_PER_KILOBYTE), true};
}

void CompleteMediumFolder(char* folder, std::size_t capacity, const char* firstFolder) {
    if (folder[0] == '\0') CopyText(folder, capacity, firstFolder);
    // Measured after the fallback copy, so a firstFolder of "E:" is completed as well. Only the
    // length decides; texts of three or more characters stay as they are.
    std::size_t length = std::strlen(folder);
    if (length == 1) {
        AppendText(folder, capacity, ":\\");
    } else if (length == 2) {
        AppendText(folder, capacity, "\\");
    }
}

bool AsksForLastVolume(std::int32_t volumeA, std::int32_t volumeB) {
    return volumeA == -1 && volumeB == -1;
}

void CopyPasswordAnswer(char* answer, const char* password) {
    // answer must have room for PASSWORD_ANSWER_CAPACITY bytes, as no size is passed in.
    CopyText(answer, PASSWORD_ANSWER_CAPACITY, password);
}

// *replaceAll is never cleared here, so the caller must initialise it and can keep it across
// questions.
ReplaceAnswer OverwriteAnswerFor(int dialogResult, bool* replaceAll) {
    switch (dialogResult) {
        case REPLACE_BUTTON_YES:
            return ReplaceAnswer::REPLACE;
        case REPLACE_BUTTON_NO:
            return ReplaceAnswer::SKIP;
        case REPLACE_BUTTON_CANCEL:
            return ReplaceAnswer::CANCEL;
        case REPLACE_BUTTON_YES_TO_ALL:
            *replaceAll = true;
            return ReplaceAnswer::REPLACE;
        default:
            return static_cast<ReplaceAnswer>(dialogResult);
    }
}

void BuildInfoText(char* out, std::size_t capacity, const char* infoText, const char* aboutText) {
    CopyText(out, capacity, "");
    if (infoText[0] != '\0') {
        AppendText(out, capacity, infoText);
        AppendText(out, capacity, "\n\n");
    }
    AppendText(out, capacity, aboutText);
}

namespace {

// The buttons and icon of each messageStyle value; other values: OK alone.
constexpr std::uint32_t PRE_EXTRACTION_STYLES[] = {
    MESSAGE_BUTTONS_OK | MESSAGE_ICON_INFORMATION,        // 0
    MESSAGE_BUTTONS_YES_NO | MESSAGE_ICON_QUESTION,       // 1
    MESSAGE_BUTTONS_OK_CANCEL | MESSAGE_ICON_INFORMATION,  // 2
};
constexpr std::uint32_t PRE_EXTRACTION_STYLE_COUNT =
    sizeof PRE_EXTRACTION_STYLES / sizeof PRE_EXTRACTION_STYLES[0];

}  // namespace

std::uint32_t PreExtractionMessageStyle(std::uint32_t messageStyle) {
    // The bound follows the table, so a row added there is accepted without a change here.
    if (messageStyle < PRE_EXTRACTION_STYLE_COUNT) return PRE_EXTRACTION_STYLES[messageStyle];
    return MESSAGE_BUTTONS_OK;
}

bool PreExtractionAnswerGoesOn(int answer) {
    // Both answers count because the style decides whether the box offers OK or Yes; any other
    // value stops the run.
    return answer == MESSAGE_ANSWER_OK || answer == MESSAGE_ANSWER_YES;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The kind ('s' or 'd') a message-format conversion letter needs, or 0 for
// a letter this check does not accept.
char KindOfConversion(char letter) {
    switch (letter) {
        case 's':
            return 's';
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return 'd';
        default:
            return 0;
    }
}

}  // namespace

bool MessageInsertsMatch(const char* text, const char* kinds) {
    // Message format: "%n" with n from 1 to 99, optionally followed by a
    // printf conversion between '!' marks; every other '%' escape ("%%",
    // "%n", "%0", "%.") takes no insert.
    int insertCount = static_cast<int>(std::strlen(kinds));
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // p now stands on the character behind '%', and the loop steps over it, so "%%1" is not
        // taken for insert 1. At the terminator the loop must end, or its ++p would run past the
        // text.
        if (!IsDigit(*p) || *p == '0') {
            if (*p == '\0') break;
            continue;  // an escape; a lone '%' at the end is just text
        }
        int number = *p - '0';
        // At most two digits belong to the number: "%123" is insert 12 followed by the text "3".
        if (IsDigit(p[1])) number = number * 10 + (*++p - '0');
        if (number < 1 || number > insertCount) return false;
        char kind = 's';
        if (p[1] == '!') {
            const char* close = std::strchr(p + 2, '!');
            if (close == nullptr) return false;
            for (const char* q = p + 2; q < close; ++q) {
                if (*q == '*') return false;
            }
            // The last character before the closing mark is the conversion letter: "%3!d!" gives
            // 'd'. An empty "!!" gives 0, which matches neither kind.
            kind = close > p + 2 ? KindOfConversion(close[-1]) : 0;
            // Continues behind the closing mark, so the conversion is not scanned as text.
            p = close;
        }
        // Each use is checked by its own number, so a text may reorder, repeat or leave out
        // inserts.
        if (kind != kinds[number - 1]) return false;
    }
    return true;
}
