/*
 * Runs a modal dialog whose template, field and answer buffer all come from the caller's
 * FieldPrompt. The pointer travels through the dialog's creation parameter into its user data,
 * where the OK handler finds it again. The caller's object and buffer must therefore last until
 * the call returns.
 */
#include "ui/field_prompt.h"

#include "paths/bounded_text.h"
#include "startup/language_texts.h"
#include "startup/text_numbers.h"
#include "ui/dialog_fit.h"
#include "ui/window_helpers.h"

namespace {

const FieldPrompt* PromptOf(HWND dialog) {
    return reinterpret_cast<const FieldPrompt*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void OnInitDialog(HWND dialog, const FieldPrompt* prompt) {
    // Only WM_INITDIALOG carries the pointer, so it is stored here for later messages.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(prompt));
    prompt->fillTexts(dialog);
    SetItemText(dialog, IDOK, Text(TEXT_OK));
    SetItemText(dialog, IDCANCEL, Text(TEXT_CANCEL));
    // Comes last because it measures the texts set above.
    FitTextsAndCenter(dialog, MainWindow());
}

bool OnCommand(HWND dialog, int id) {
    switch (id) {
        case IDOK: {
            const FieldPrompt* prompt = PromptOf(dialog);
            // The field is read while the dialog still exists; Cancel skips this and leaves answer
            // untouched.
            GetItemText(dialog, prompt->fieldId, prompt->answer, PATH_CAPACITY);
            EndDialog(dialog, IDOK);
            return true;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return true;
        default:
            return false;
    }
}

INT_PTR CALLBACK FieldPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog, reinterpret_cast<const FieldPrompt*>(lParam));
            return TRUE;
        case WM_COMMAND:
            return OnCommand(dialog, LOWORD(wParam));
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR RunFieldPrompt(HWND owner, const FieldPrompt* prompt) {
    return DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(prompt->dialogId), owner,
                           FieldPromptProc, reinterpret_cast<LPARAM>(prompt));
}
