// ProgressControl: a static control of the main dialog that paints itself
// as a bar with the current file's name and percent.
#pragma once
#include <windows.h>

// Makes control a ProgressControl, keeping its previous window procedure for
// every message the bar does not handle. The set-text message then carries
// the percent as its first parameter and the file name (or null) as its
// second; the control's own window text never changes.
void InstallProgressControl(HWND control);
