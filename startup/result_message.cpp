// Messages at the end of a dialog run. The unattended run never gets here:
// its exit code alone reports the outcome.
#include "startup/result_message.h"

#include "paths/path_utils.h"
#include "startup/config_block.h"
#include "startup/language_texts.h"
#include "startup/message_box.h"
#include "startup/result_codes.h"
#include "startup/text_numbers.h"

namespace {

// Codes whose message is a text of their own, copied unchanged.
struct MessageRow {
    ResultCode code;
    int text;
};
constexpr MessageRow RESULT_MESSAGES[] = {
    {RC_ABORTED, TEXT_ABORTED},           {RC_ACCESS_DENIED, TEXT_ACCESS_DENIED},
    {RC_NO_MEMORY, TEXT_NO_MEMORY},       {RC_DISK_FULL, TEXT_DISK_FULL},
    {RC_BAD_PASSWORD, TEXT_BAD_PASSWORD}, {RC_CRC_ERROR, TEXT_CRC_ERROR},
    {RC_BAD_DATA, TEXT_BAD_DATA},         {RC_NOT_AN_ARCHIVE, TEXT_NOT_AN_ARCHIVE},
    {RC_RESERVED_ARCHIVE, TEXT_NOT_AN_ARCHIVE},
};

}  // namespace

void BuildResultMessage(ResultCode code, char* out, std::size_t capacity) {
    char name[PATH_CAPACITY];
    if (code == RC_REPLACE_REFUSED) {
        // Blocks packed before this text existed lack it.
        FormatLanguageText(out, capacity,
                           TextOr(TEXT_REPLACE_REFUSED.number,
                                  "Extraction stopped at '%s': it would replace an existing file, and this "
                                  "archive may not ask whether to replace it."),
                           TEXT_REPLACE_REFUSED.conversions, TheRunState().refusedEntry);
        return;
    }
    if (code == RC_RUN_FAILED) {
        GetFileName(TheSettings().runProgram, name, sizeof name);
        FormatNumberedText(out, capacity, TEXT_RUN_FAILED, name);
        return;
    }
    for (const MessageRow& row : RESULT_MESSAGES) {
        if (row.code == code) {
            CopyText(out, capacity, Text(row.text));
            return;
        }
    }
    GetFileName(TheRunState().ownPath, name, sizeof name);
    FormatNumberedText(out, capacity, TEXT_OTHER_ERROR, static_cast<unsigned>(code), name);
}

std::uint32_t ShowResultMessage() {
    char text[MESSAGE_BUFFER_SIZE];
    ResultCode code = TheRunState().resultCode;
    BuildResultMessage(code, text, sizeof text);
    ShowMessageBox(text, nullptr, MESSAGE_BUTTONS_OK);
    return ExitCodeFor(code);
}

std::uint32_t SuccessExitCode() {
    const RunState& run = TheRunState();
    return run.programEnded && HasOption(OPTION_HAND_ON_EXIT_CODE) ? run.programExitCode : 0;
}

std::uint32_t UnattendedExitCode() {
    ResultCode code = TheRunState().resultCode;
    return code != RC_OK ? ExitCodeFor(code) : SuccessExitCode();
}

std::uint32_t FinishDialogRun() {
    const RunState& run = TheRunState();
    if (run.resultCode != RC_OK) return ShowResultMessage();
    // Cancel before the start or a declined pre-extraction message: a caller
    // that asked for it learns of the cancel; the user needs no message.
    if (run.cancelRequested && run.startedCount <= 0 && HasOption(OPTION_CANCEL_EXIT_CODE)) {
        return ExitCodeFor(RC_ABORTED);
    }
    // A configured program: the dialog has started it or the user declined.
    if (TheSettings().runProgram[0]) return SuccessExitCode();
    // Nothing extracted, for instance a Cancel before the start.
    if (run.startedCount <= 0) return 0;
    char name[PATH_CAPACITY];
    GetFileName(run.ownPath, name, sizeof name);
    char text[MESSAGE_BUFFER_SIZE];
    FormatNumberedText(text, sizeof text, TEXT_EXTRACTED, name, static_cast<unsigned long>(run.startedCount));
    ShowMessageBox(text, Text(TEXT_INFORMATION_CAPTION), MESSAGE_BUTTONS_OK | MESSAGE_ICON_INFORMATION);
    return 0;
}
