// The password prompt (dialog 5011).
#include "paths/bounded_text.h"
#include "startup/language_texts.h"
#include "startup/text_format.h"
#include "ui/prompt_dialogs.h"
#include "ui/resource.h"
#include "ui/text_numbers.h"
#include "ui/ui_callbacks.h"
#include "ui/window_helpers.h"

namespace {

// The prompt names the entry: text 24 holds the file name, built in 544 bytes.
constexpr std::size_t PASSWORD_PROMPT_CAPACITY = 2 * PATH_CAPACITY;

void OnInitDialog(HWND dialog) {
    SetWindowTextA(dialog, Text(TEXT_PASSWORD_CAPTION));
    char prompt[PASSWORD_PROMPT_CAPACITY];
    FormatLanguageText(prompt, sizeof prompt, Text(TEXT_PASSWORD_PROMPT), "s",
                       ThePromptState().passwordFileName);
    SetDlgItemTextA(dialog, IDC_PASSWORD_PROMPT, prompt);
    SetDlgItemTextA(dialog, IDC_PASSWORD_LABEL, Text(TEXT_PASSWORD_LABEL));
    SetDlgItemTextA(dialog, IDOK, Text(TEXT_OK));
    SetDlgItemTextA(dialog, IDCANCEL, Text(TEXT_CANCEL));
    CenterWindow(dialog, MainWindow());
}

bool OnCommand(HWND dialog, int id) {
    switch (id) {
        case IDOK: {
            char* stored = ThePromptState().storedPassword;
            GetDlgItemTextA(dialog, IDC_PASSWORD, stored, PATH_CAPACITY);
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

INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            return OnCommand(dialog, LOWORD(wParam));
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR PasswordDialog(HWND owner) {
    return DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(IDD_PASSWORD), owner,
                           PasswordDialogProc, 0);
}
