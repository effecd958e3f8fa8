// The prompt for a new medium or another folder (dialog 5013).
#include "startup/language_texts.h"
#include "ui/window_helpers.h"
#include "ui/field_prompt.h"
#include "ui/prompt_dialogs.h"
#include "ui/resource.h"
#include "startup/text_numbers.h"
#include "ui/ui_callbacks.h"

namespace {

// Runs the folder prompt through RunFieldPrompt, which gets the template, the field's id, the
// mediumFolder buffer and FillTexts as the routine that sets the dialog's texts.
void FillTexts(HWND dialog) {
    PromptState& prompts = ThePromptState();
    SetWindowTextUtf8(dialog, Text(TEXT_MEDIUM_CAPTION));
    SetItemText(dialog, IDC_MEDIUM_PROMPT, prompts.mediumPrompt);
    // The field starts with the folder in mediumFolder, the buffer MediumDialog also hands to
    // RunFieldPrompt.
    SetItemText(dialog, IDC_MEDIUM_FOLDER, prompts.mediumFolder);
}

}  // namespace

INT_PTR MediumDialog(HWND owner) {
    const FieldPrompt prompt = {IDD_MEDIUM, IDC_MEDIUM_FOLDER, ThePromptState().mediumFolder, FillTexts};
    return RunFieldPrompt(owner, &prompt);
}
