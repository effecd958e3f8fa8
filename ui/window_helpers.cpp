// Window placement and message pumping shared by all dialogs.
#include "ui/window_helpers.h"

#include <cstdlib>

#include "paths/wide_text.h"
#include "startup/config_block.h"
#include "startup/message_box.h"
#include "startup/ui_format.h"

namespace {

WindowBox BoxOf(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r)) SetRectEmpty(&r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

void CenterWindow(HWND window, HWND reference) {
    if (reference == nullptr) reference = GetDesktopWindow();
    int x = 0;
    int y = 0;
    CenterPosition(BoxOf(window), BoxOf(reference), GetSystemMetrics(SM_CXSCREEN),
                   GetSystemMetrics(SM_CYSCREEN), &x, &y);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PumpMessages() {
    MSG message;
    // Wide, so that characters typed into a field outside the ANSI page arrive whole.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A quit taken here would be lost to the loop that waits for it.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // The main dialog's keys work during a run as before it: Esc
        // cancels, Tab moves.
        HWND dialog = MainWindow();
        if (dialog != nullptr && IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND MainWindow() { return static_cast<HWND>(TheRunState().mainWindow); }

HINSTANCE ResourceModule() { return static_cast<HINSTANCE>(TheRunState().instanceHandle); }

void SetWindowTextUtf8(HWND window, const char* text) {
    wchar_t* wide = NewWideText(text);
    SetWindowTextW(window, wide != nullptr ? wide : L"");
    std::free(wide);
}

void SetItemText(HWND dialog, int item, const char* text) { SetWindowTextUtf8(GetDlgItem(dialog, item), text); }

void GetItemText(HWND dialog, int item, char* out, std::size_t capacity) {
    if (capacity == 0) return;
    out[0] = '\0';
    // A UTF-16 unit never needs fewer bytes, so capacity units hold all that fits.
    wchar_t* wide = static_cast<wchar_t*>(std::malloc(capacity * sizeof(wchar_t)));
    if (wide == nullptr) return;
    GetDlgItemTextW(dialog, item, wide, static_cast<int>(capacity));
    FromWide(wide, out, capacity);
    std::free(wide);
}

int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT style) {
    return PlatformMessageBox(text, caption, style, owner);
}
