// Helpers every dialog of the stub uses.
#pragma once
#include <windows.h>

#include <cstddef>

// Centres window over reference (the desktop when reference is null), kept
// on the screen; size, order and activation stay as they are.
void CenterWindow(HWND window, HWND reference);

// Removes, translates and dispatches every message waiting for any window of
// the thread, then returns. The main dialog's keys (Esc, Tab, Enter) are
// handled as its modal loop handles them; a quit message ends the pump and
// is posted again for the loop that waits for it.
void PumpMessages();

// The run state's main window, as a window handle (null in the unattended run).
HWND MainWindow();

// The module the dialog and icon resources come from.
HINSTANCE ResourceModule();

// Texts of windows, dialog items and message boxes are UTF-8 in the engine
// and go through the wide calls, so any script shows whatever the ANSI page.
void SetItemText(HWND dialog, int item, const char* text);
void SetWindowTextUtf8(HWND window, const char* text);
// The item's text in UTF-8, cut between characters to capacity - 1 bytes.
void GetItemText(HWND dialog, int item, char* out, std::size_t capacity);
int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT style);
