// Window placement and message pumping shared by all dialogs.
#include "ui/window_helpers.h"

#include "startup/config_block.h"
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
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A quit taken here would be lost to the loop that waits for it.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // The main dialog's keys work during a run as before it: Esc
        // cancels, Tab moves.
        HWND dialog = MainWindow();
        if (dialog != nullptr && IsDialogMessageA(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND MainWindow() { return static_cast<HWND>(TheRunState().mainWindow); }

HINSTANCE ResourceModule() { return static_cast<HINSTANCE>(TheRunState().instanceHandle); }
