// Every dialog of the stub fits its items to their texts before it shows.
#pragma once
#include <windows.h>

// Measures the text of every visible label, wrapped text, push button and
// check box in the dialog's font; where one is wider (a wrapped text: wider
// or taller) than its item, grows the item, moving its neighbours and
// growing the dialog (startup/dialog_layout.h). A dialog whose texts all
// fit keeps its template's layout to the pixel. Then centres the dialog
// over reference (the desktop when null). Call it once the texts are set.
void FitTextsAndCenter(HWND dialog, HWND reference);
