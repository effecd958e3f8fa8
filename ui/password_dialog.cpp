// The password prompt (dialog 5011).
#include "paths/bounded_text.h"
#include "startup/language_texts.h"
#include "ui/window_helpers.h"
#include "ui/field_prompt.h"
#include "ui/prompt_dialogs.h"
#include "ui/resource.h"
#include "startup/text_numbers.h"
#include "ui/ui_callbacks.h"

namespace {

// The prompt names the entry: text 24 holds the file name, built in 544 bytes.
constexpr std::size_t PASSWORD_PROMPT_CAPACITY = 2 * PATH_CAPACITY;

void FillTexts(HWND dialog) {
    SetWindowTextUtf8(dialog, Text(TEXT_PASSWORD_CAPTION));
    char prompt[PASSWORD_PROMPT_CAPACITY];
    FormatNumberedText(prompt, sizeof prompt, TEXT_PASSWORD_PROMPT, ThePromptState().passwordFileName);
    SetItemText(dialog, IDC_PASSWORD_PROMPT, prompt);
    SetItemText(dialog, IDC_PASSWORD_LABEL, Text(TEXT_PASSWORD_LABEL));
}

}  // namespace

INT_PTR PasswordDialog(HWND owner) {
    const FieldPrompt prompt = {IDD_PASSWORD, IDC_PASSWORD, ThePromptState().storedPassword, FillTexts};
    return RunFieldPrompt(owner, &prompt);
}
