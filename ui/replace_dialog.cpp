// The replace question (dialog 5014): the existing file against the entry,
// each with its type's icon and a size-and-date line.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "paths/bounded_text.h"
#include "paths/wide_text.h"
#include "startup/language_texts.h"
#include "startup/ui_format.h"
#include "ui/prompt_dialogs.h"
#include "ui/resource.h"
#include "startup/text_numbers.h"
#include "ui/ui_callbacks.h"
#include "ui/dialog_fit.h"
#include "ui/window_helpers.h"

static_assert(REPLACE_BUTTON_YES == IDOK && REPLACE_BUTTON_NO == IDNO &&
                  REPLACE_BUTTON_CANCEL == IDCANCEL && REPLACE_BUTTON_YES_TO_ALL == IDC_REPLACE_ALL,
              "the answers are mapped from these button ids");

namespace {

// The lines hold 259 characters of up to four UTF-8 bytes.
constexpr std::size_t FILE_LINE_CAPACITY = 260 * 4;
constexpr std::size_t QUESTION_CAPACITY = 260 * 4;
// Date and time in the user's locale, at most 100 characters each.
constexpr int DATE_TIME_CAPACITY = 101;

// The size formats (texts 20 and 21), copied when the dialog opens.
char bytesFormat[PATH_CAPACITY];
char kilobytesFormat[PATH_CAPACITY];
// The file-type icon shown twice; released when the dialog goes.
HICON fileTypeIcon = nullptr;

// Message-format text with inserts; the text as it stands when its inserts do
// not fit kinds (see MessageInsertsMatch). Formatted wide: each 's' insert is
// UTF-8 and passed on as UTF-16, numbers as they are.
void FormatInserts(char* out, std::size_t capacity, const char* text, const char* kinds,
                   const DWORD_PTR* inserts) {
    CopyText(out, capacity, "");
    if (!MessageInsertsMatch(text, kinds)) {
        CopyText(out, capacity, text);
        return;
    }
    constexpr std::size_t MAX_INSERTS = 3;
    DWORD_PTR wideInserts[MAX_INSERTS] = {};
    std::size_t count = std::strlen(kinds);
    if (count > MAX_INSERTS) return;
    for (std::size_t i = 0; i < count; ++i) {
        wideInserts[i] = kinds[i] == 's'
                             ? reinterpret_cast<DWORD_PTR>(NewWideText(reinterpret_cast<const char*>(inserts[i])))
                             : inserts[i];
    }
    wchar_t* wideText = NewWideText(text);
    wchar_t* wideOut = static_cast<wchar_t*>(std::malloc(capacity * sizeof(wchar_t)));
    if (wideText != nullptr && wideOut != nullptr &&
        FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, wideText, 0, 0, wideOut,
                       static_cast<DWORD>(capacity), reinterpret_cast<va_list*>(wideInserts)) != 0)
        FromWide(wideOut, out, capacity);
    std::free(wideOut);
    std::free(wideText);
    for (std::size_t i = 0; i < count; ++i)
        if (kinds[i] == 's') std::free(reinterpret_cast<wchar_t*>(wideInserts[i]));
}

void SetIcon(HWND dialog, int item, HICON icon) {
    SendDlgItemMessageA(dialog, item, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// The large icon of the file type of name, or null. The shell goes by the
// name alone and never opens the file. Apart from OnInitDialog, so that
// neither frame reaches a page (cmake/stub.cmake).
__attribute__((noinline)) HICON FileTypeIcon(const char* name) {
    SHFILEINFOW fileInfo = {};
    wchar_t wideName[WIDE_PATH_CAPACITY];
    if (!ToWide(name, wideName, WIDE_PATH_CAPACITY) ||
        !SHGetFileInfoW(wideName, FILE_ATTRIBUTE_NORMAL, &fileInfo, sizeof fileInfo,
                        SHGFI_ICON | SHGFI_LARGEICON | SHGFI_USEFILEATTRIBUTES))
        return nullptr;
    return fileInfo.hIcon;
}

void OnInitDialog(HWND dialog) {
    PromptState& prompts = ThePromptState();
    SetWindowTextUtf8(dialog, Text(TEXT_REPLACE_CAPTION));
    SetItemText(dialog, IDOK, Text(TEXT_OK));
    SetItemText(dialog, IDNO, Text(TEXT_NO));
    SetItemText(dialog, IDCANCEL, Text(TEXT_CANCEL));
    SetItemText(dialog, IDC_REPLACE_ALL, Text(TEXT_YES_TO_ALL));
    CopyText(bytesFormat, sizeof bytesFormat, Text(TEXT_SIZE_BYTES));
    CopyText(kilobytesFormat, sizeof kilobytesFormat, Text(TEXT_SIZE_KILOBYTES));

    fileTypeIcon = FileTypeIcon(prompts.existingFileInfo.name);
    if (fileTypeIcon != nullptr) {
        SetIcon(dialog, IDC_EXISTING_ICON, fileTypeIcon);
        SetIcon(dialog, IDC_NEW_ICON, fileTypeIcon);
    }

    SetItemText(dialog, IDC_EXISTING_LABEL, Text(TEXT_REPLACE_EXISTING));
    SetItemText(dialog, IDC_NEW_LABEL, Text(TEXT_REPLACE_NEW));

    char question[QUESTION_CAPACITY];
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(prompts.existingFileInfo.name)};
    FormatInserts(question, sizeof question, Text(TEXT_REPLACE_QUESTION), "s", inserts);
    SetItemText(dialog, IDC_REPLACE_QUESTION, question);

    FormatFileLine(dialog, IDC_EXISTING_LINE, &prompts.existingFileInfo);
    FormatFileLine(dialog, IDC_NEW_LINE, &prompts.newFileInfo);

    // The file-type icon's call above has loaded the shell library from the
    // system folder (ui/system_libraries_win32.cpp); a search by name could
    // find a planted copy.
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (shell != nullptr) {
        HICON questionIcon = LoadIconA(shell, MAKEINTRESOURCEA(SHELL_REPLACE_ICON));
        if (questionIcon != nullptr) SetIcon(dialog, IDC_REPLACE_ICON, questionIcon);
    }
    FitTextsAndCenter(dialog, MainWindow());
}

bool OnCommand(HWND dialog, int id) {
    switch (id) {
        case IDOK:
        case IDNO:
        case IDCANCEL:
        case IDC_REPLACE_ALL:
            EndDialog(dialog, id);
            return true;
        default:
            return false;
    }
}

void OnDestroy() {
    if (fileTypeIcon != nullptr) DestroyIcon(fileTypeIcon);
    fileTypeIcon = nullptr;
}

INT_PTR CALLBACK ReplaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            return OnCommand(dialog, LOWORD(wParam));
        case WM_DESTROY:
            OnDestroy();
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void FormatFileLine(HWND dialog, int item, const FileInfo* record) {
    FILETIME utc = {record->lastWriteTime.low, record->lastWriteTime.high};
    FILETIME local;
    SYSTEMTIME when = {};
    char date[DATE_TIME_CAPACITY * 4] = "";
    char time[DATE_TIME_CAPACITY * 4] = "";
    if (FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &when)) {
        wchar_t wide[DATE_TIME_CAPACITY] = L"";
        if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &when, nullptr, wide, DATE_TIME_CAPACITY))
            FromWide(wide, date, sizeof date);
        if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &when, nullptr, wide, DATE_TIME_CAPACITY))
            FromWide(wide, time, sizeof time);
    }
    FileLineSize size = SizeForFileLine(record->sizeHigh, record->sizeLow);
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(date), reinterpret_cast<DWORD_PTR>(time),
                           static_cast<DWORD_PTR>(size.value)};
    char line[FILE_LINE_CAPACITY];
    FormatInserts(line, sizeof line, size.kilobytes ? kilobytesFormat : bytesFormat, "ssd", inserts);
    SetItemText(dialog, item, line);
}

INT_PTR ReplaceDialog(HWND owner) {
    return DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(IDD_REPLACE), owner, ReplaceDialogProc,
                           0);
}
