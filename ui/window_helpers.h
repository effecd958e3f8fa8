// Helpers every dialog of the stub uses.
#pragma once
#include <windows.h>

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
