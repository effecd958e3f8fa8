// The five callbacks the user interface gives the engine. Every one first
// looks at the main dialog's Cancel: once it is pressed each answers its
// value for stopping without showing anything, and the engine records
// RC_ABORTED. Prompts are owned by the main dialog, or by no window in the
// unattended run, where progress reports go nowhere.
#include "ui/ui_callbacks.h"

#include <cstring>

#include "paths/path_utils.h"
#include "startup/config_block.h"
#include "startup/language_texts.h"
#include "startup/ui_format.h"
#include "ui/prompt_dialogs.h"
#include "ui/resource.h"
#include "startup/text_numbers.h"
#include "ui/window_helpers.h"

namespace {

PromptState prompts;
ProgressThrottle progressThrottle;

constexpr int ANSWER_STOP = 0;
constexpr int ANSWER_GO_ON = 1;

bool CancelRequested() { return TheRunState().cancelRequested != 0; }

int FileStarting(std::uint32_t, const char* name, const char*) {
    if (CancelRequested()) return ANSWER_STOP;
    ++TheRunState().startedCount;
    GetFileName(name, prompts.currentFileName, sizeof prompts.currentFileName);
    ThrottleNewFile(&progressThrottle);
    return ANSWER_GO_ON;
}

// Called for every window of output: without a main dialog there is nothing
// to show or pump, and with one the queue is pumped once (so Cancel and
// repaints are seen) while the bar is repainted only when ProgressThrottle
// says what it shows has changed.
int FileProgress(std::uint32_t, std::uint32_t percent, std::uint32_t) {
    if (CancelRequested()) return ANSWER_STOP;
    HWND window = MainWindow();
    if (window == nullptr) return ANSWER_GO_ON;
    PumpMessages();
    if (ProgressUpdateDue(&progressThrottle, percent, GetTickCount())) {
        SendDlgItemMessageA(window, IDC_PROGRESS, WM_SETTEXT, percent,
                            reinterpret_cast<LPARAM>(prompts.currentFileName));
    }
    return ANSWER_GO_ON;
}

// A password typed once serves the following entries until it is the one
// that has just failed; then the user is asked again.
int AskForPassword(std::uint32_t, const char* previousAnswer, char* answer, const char* name) {
    if (CancelRequested()) return ANSWER_STOP;
    if (prompts.storedPassword[0] != '\0' && lstrcmpA(prompts.storedPassword, previousAnswer) != 0) {
        CopyPasswordAnswer(answer, prompts.storedPassword);
        return ANSWER_GO_ON;
    }
    prompts.storedPassword[0] = '\0';
    GetFileName(name, prompts.passwordFileName, sizeof prompts.passwordFileName);
    if (PasswordDialog(MainWindow()) != IDOK) {
        prompts.storedPassword[0] = '\0';
        return ANSWER_STOP;
    }
    CopyPasswordAnswer(answer, prompts.storedPassword);
    return ANSWER_GO_ON;
}

ReplaceAnswer ConfirmOverwrite(std::uint32_t, const FileInfo* existing, const FileInfo* entry) {
    if (CancelRequested()) return ReplaceAnswer::CANCEL;
    RunState& state = TheRunState();
    if (state.replaceWithoutAsking) return ReplaceAnswer::REPLACE;
    prompts.existingFileInfo = *existing;
    prompts.newFileInfo = *entry;
    bool replaceAll = false;
    ReplaceAnswer answer = OverwriteAnswerFor(static_cast<int>(ReplaceDialog(MainWindow())), &replaceAll);
    if (replaceAll) state.replaceWithoutAsking = 1;
    return answer;
}

int AskForVolume(std::uint32_t, char* buffer, std::uint32_t, std::int32_t volumeA,
                 std::int32_t volumeB) {
    if (CancelRequested()) return ANSWER_STOP;
    PumpMessages();
    GetDirectoryPart(buffer, prompts.mediumFolder, sizeof prompts.mediumFolder);
    char firstFolder[PATH_CAPACITY];
    CopyText(firstFolder, sizeof firstFolder, prompts.mediumFolder);
    if (AsksForLastVolume(volumeA, volumeB)) {
        FormatNumberedText(prompts.mediumPrompt, sizeof prompts.mediumPrompt, TEXT_LAST_MEDIUM_PROMPT,
                           firstFolder);
    } else {
        FormatNumberedText(prompts.mediumPrompt, sizeof prompts.mediumPrompt, TEXT_MEDIUM_PROMPT,
                           static_cast<unsigned>(volumeA), firstFolder);
    }
    if (MediumDialog(MainWindow()) != IDOK) return ANSWER_STOP;
    if (!SamePathIgnoringCase(prompts.mediumFolder, firstFolder)) {
        CompleteMediumFolder(prompts.mediumFolder, sizeof prompts.mediumFolder, firstFolder);
    }
    CopyText(buffer, PATH_CAPACITY, prompts.mediumFolder);
    return ANSWER_GO_ON;
}

}  // namespace

PromptState& ThePromptState() { return prompts; }

void BuildUiCallbacks(UiCallbacks* table) {
    std::memset(table, 0, sizeof *table);
    table->fileStarting.function = FileStarting;
    table->askForPassword.function = AskForPassword;
    table->fileProgress.function = FileProgress;
    table->confirmOverwrite.function = ConfirmOverwrite;
    table->askForVolume.function = AskForVolume;
}
