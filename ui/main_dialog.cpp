// MainDialog (dialog 5001): shows what the archive will do, lets the user
// pick the destination and the two options, and runs the extraction inside
// the start button's handler. The engine's callbacks pump messages, so this
// procedure is entered again during a run: every handler works mid-run, and
// the buttons that must not run twice are disabled for it.
#include "paths/path_utils.h"
#include "startup/config_block.h"
#include "startup/language_texts.h"
#include "startup/launch_program.h"
#include "startup/run_extraction.h"
#include "startup/ui_format.h"
#include "ui/dialog_fit.h"
#include "ui/folder_browser.h"
#include "ui/progress_control.h"
#include "ui/resource.h"
#include "ui/stub_ui.h"
#include "startup/text_numbers.h"
#include "ui/window_helpers.h"

namespace {

struct ItemText {
    int item;
    int text;
};

// The fixed texts of the dialog's items.
constexpr ItemText MAIN_DIALOG_TEXTS[] = {
    {IDOK, TEXT_START_EXTRACTION},
    {IDCANCEL, TEXT_CANCEL},
    {IDC_INFO, TEXT_INFO_BUTTON},
    {IDHELP, TEXT_HELP_BUTTON},
    {IDC_DESTINATION_LABEL, TEXT_DESTINATION_LABEL},
    {IDC_BROWSE, TEXT_BROWSE_BUTTON},
    {IDC_REPLACE_WITHOUT_ASKING, TEXT_REPLACE_WITHOUT_ASKING},
    {IDC_START_PROGRAM, TEXT_START_PROGRAM.number},
    {IDC_INSTRUCTION, TEXT_INSTRUCTION},
};

// True while the start button's handler runs; a start command that reaches
// the dialog through the callbacks' message pump in that time (a click
// queued before the button was disabled) must not start a second run on the
// same archive object.
bool extracting = false;

// True while the stub waits for the started program; Esc and Cancel are
// then ignored.
bool waitingForProgram = false;

// Items disabled while a run is in progress; Cancel, the destination field,
// the browse button and the start-program box stay usable.
constexpr int ITEMS_DISABLED_DURING_RUN[] = {IDOK, IDHELP, IDC_INFO, IDC_REPLACE_WITHOUT_ASKING};

void ShowItem(HWND dialog, int item, bool visible) {
    ShowWindow(GetDlgItem(dialog, item), visible ? SW_SHOW : SW_HIDE);
}

bool IsChecked(HWND dialog, int item) { return IsDlgButtonChecked(dialog, item) == BST_CHECKED; }

// A text with the file-name part of path, in text (PATH_CAPACITY bytes).
void FormatWithFileName(char* text, const FormattedText& formatted, const char* path) {
    char name[PATH_CAPACITY];
    GetFileName(path, name, sizeof name);
    FormatNumberedText(text, PATH_CAPACITY, formatted, name);
}

void OnInitDialog(HWND dialog) {
    SfxSettings& settings = TheSettings();
    RunState& state = TheRunState();
    state.mainWindow = dialog;
    for (const ItemText& entry : MAIN_DIALOG_TEXTS) {
        SetItemText(dialog, entry.item, Text(entry.text));
    }

    char text[PATH_CAPACITY];
    FormatWithFileName(text, TEXT_MAIN_CAPTION, state.ownPath);
    SetWindowTextUtf8(dialog, text);

    HWND progress = GetDlgItem(dialog, IDC_PROGRESS);
    InstallProgressControl(progress);
    ShowWindow(progress, SW_HIDE);

    if (settings.destinationFolder[0] != '\0') {
        ToLongPath(settings.destinationFolder, sizeof settings.destinationFolder);
        SetItemText(dialog, IDC_DESTINATION, settings.destinationFolder);
    }
    if (settings.runProgram[0] != '\0') {
        FormatWithFileName(text, TEXT_START_PROGRAM, settings.runProgram);
        SetItemText(dialog, IDC_START_PROGRAM, text);
        CheckDlgButton(dialog, IDC_START_PROGRAM, BST_CHECKED);
    } else {
        ShowItem(dialog, IDC_START_PROGRAM, false);
    }
    if (settings.offerOverwrite) {
        CheckDlgButton(dialog, IDC_REPLACE_WITHOUT_ASKING, BST_CHECKED);
    } else {
        ShowItem(dialog, IDC_REPLACE_WITHOUT_ASKING, false);
    }
    HICON icon = LoadIconA(ResourceModule(), MAKEINTRESOURCEA(IDI_ARCHIVE));
    SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    // Every text is in place; the dialog is centred at its final size.
    FitTextsAndCenter(dialog, nullptr);
    if (state.messagePending) PostMessageA(dialog, WM_APP_PRE_EXTRACTION_MESSAGE, 0, 0);
}

// True to go on with the dialog, false when the user declined.
bool ShowPreExtractionMessage() {
    SfxSettings& settings = TheSettings();
    char caption[PATH_CAPACITY];
    CopyText(caption, sizeof caption,
             settings.messageCaption[0] != '\0' ? settings.messageCaption : Text(TEXT_NOTICE_CAPTION));
    int answer = MessageBoxUtf8(MainWindow(), settings.messageText, caption,
                             PreExtractionMessageStyle(settings.messageStyle));
    return PreExtractionAnswerGoesOn(answer);
}

void OnPreExtractionMessage(HWND dialog) {
    if (!ShowPreExtractionMessage()) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// What the destination field shows, or for an empty field the executable's
// folder with its trailing backslash: where a start would extract to.
void ShownDestination(HWND dialog, char* destination) {
    GetItemText(dialog, IDC_DESTINATION, destination, PATH_CAPACITY);
    if (destination[0] == '\0') GetDirectoryPart(TheRunState().ownPath, destination, PATH_CAPACITY);
}

// The run of the start button; its outcome is TheRunState().resultCode.
void ExtractFromDialog(HWND dialog) {
    SfxSettings& settings = TheSettings();
    RunState& state = TheRunState();
    ShownDestination(dialog, settings.destinationFolder);
    if (settings.offerOverwrite) state.replaceWithoutAsking = IsChecked(dialog, IDC_REPLACE_WITHOUT_ASKING);

    // The start button keeps the focus otherwise, disabled, and the keys
    // of the dialog would reach nothing during the run.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDCANCEL)), TRUE);
    for (int item : ITEMS_DISABLED_DURING_RUN) EnableWindow(GetDlgItem(dialog, item), FALSE);
    ShowItem(dialog, IDC_PROGRESS, true);

    state.resultCode = RunExtraction(settings.destinationFolder);
    // The box may have been unticked while the run went on.
    bool startProgram = settings.runProgram[0] != '\0' && IsChecked(dialog, IDC_START_PROGRAM);
    if (state.resultCode == RC_OK && startProgram) {
        EnableWindow(GetDlgItem(dialog, IDC_START_PROGRAM), FALSE);
        // While the stub waits for the program there is nothing to cancel:
        // the program runs on its own, and the dialog only stays painted.
        waitingForProgram = HasOption(OPTIONS_THAT_WAIT);
        if (waitingForProgram) EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        LaunchProgram(LaunchForm::dialog, settings.destinationFolder, PumpMessages);
        waitingForProgram = false;
    }
    CleanUpAfterRun();
}

void OnHelp(HWND dialog) {
    MessageBoxUtf8(dialog, Text(TEXT_HELP), Text(TEXT_HELP_CAPTION), MB_OK | MB_ICONINFORMATION);
}

void OnInfo(HWND dialog) {
    // Not on the stack, which it would take a page of (cmake/stub.cmake);
    // the box is modal, so no second Info runs while it is shown.
    static char text[INFO_TEXT_CAPACITY];
    BuildInfoText(text, sizeof text, TheSettings().infoText, Text(TEXT_ABOUT));
    MessageBoxUtf8(dialog, text, Text(TEXT_INFORMATION_CAPTION), MB_OK | MB_ICONINFORMATION);
}

// Starts at the destination the field shows, typed or picked before; the
// stored destination itself changes only when extraction starts.
void OnBrowse(HWND dialog) {
    char folder[PATH_CAPACITY];
    ShownDestination(dialog, folder);
    StripSeparator(folder);
    if (BrowseForFolder(dialog, folder, Text(TEXT_BROWSE_TITLE))) {
        SetItemText(dialog, IDC_DESTINATION, folder);
    }
}

bool OnCommand(HWND dialog, int id) {
    switch (id) {
        case IDOK:
            if (extracting) return true;
            extracting = true;
            ExtractFromDialog(dialog);
            extracting = false;
            EndDialog(dialog, IDOK);
            return true;
        case IDCANCEL:
            if (waitingForProgram) return true;
            TheRunState().cancelRequested = 1;
            EndDialog(dialog, IDCANCEL);
            return true;
        case IDHELP:
            OnHelp(dialog);
            return true;
        case IDC_INFO:
            OnInfo(dialog);
            return true;
        case IDC_BROWSE:
            OnBrowse(dialog);
            return true;
        default:
            return false;
    }
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return TRUE;
        case WM_APP_PRE_EXTRACTION_MESSAGE:
            OnPreExtractionMessage(dialog);
            return TRUE;
        case WM_COMMAND:
            return OnCommand(dialog, LOWORD(wParam));
        default:
            return FALSE;
    }
}

}  // namespace

bool RunMainDialog() {
    INT_PTR shown = DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc, 0);
    // Nothing may reach the closed dialog any more.
    TheRunState().mainWindow = nullptr;
    return shown != -1;
}
