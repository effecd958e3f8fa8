// The prompt for a new medium or another folder (dialog 5013).
#include "paths/bounded_text.h"
#include "startup/language_texts.h"
#include "ui/prompt_dialogs.h"
#include "ui/resource.h"
#include "ui/text_numbers.h"
#include "ui/ui_callbacks.h"
#include "ui/window_helpers.h"

namespace {

void OnInitDialog(HWND dialog) {
    PromptState& prompts = ThePromptState();
    SetWindowTextA(dialog, Text(TEXT_MEDIUM_CAPTION));
    SetDlgItemTextA(dialog, IDC_MEDIUM_PROMPT, prompts.mediumPrompt);
    SetDlgItemTextA(dialog, IDC_MEDIUM_FOLDER, prompts.mediumFolder);
    SetDlgItemTextA(dialog, IDOK, Text(TEXT_OK));
    SetDlgItemTextA(dialog, IDCANCEL, Text(TEXT_CANCEL));
    CenterWindow(dialog, MainWindow());
}

bool OnCommand(HWND dialog, int id) {
    switch (id) {
        case IDOK:
            GetDlgItemTextA(dialog, IDC_MEDIUM_FOLDER, ThePromptState().mediumFolder, PATH_CAPACITY);
            EndDialog(dialog, IDOK);
            return true;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return true;
        default:
            return false;
    }
}

INT_PTR CALLBACK MediumDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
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

INT_PTR MediumDialog(HWND owner) {
    return DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(IDD_MEDIUM), owner, MediumDialogProc, 0);
}
