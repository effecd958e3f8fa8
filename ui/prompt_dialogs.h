// The three prompts the engine's callbacks open: password, new medium and
// the replace question. Each is modal, owned by owner (none in the
// unattended run), and reads and writes ThePromptState(). Each gives the id
// of the button that ended it, or the platform's failure value when the
// dialog could not be shown.
#pragma once
#include <windows.h>

#include "archive/file_access.h"

// OK stores the typed text in UTF-8 (what fits in PATH_CAPACITY bytes) in storedPassword.
INT_PTR PasswordDialog(HWND owner);
// OK reads the folder field in UTF-8 (what fits in PATH_CAPACITY bytes) into mediumFolder.
INT_PTR MediumDialog(HWND owner);
// Shows existingFileInfo against newFileInfo; ends with 1, 7, 2 or 1108.
INT_PTR ReplaceDialog(HWND owner);

// The replace question's size-and-date line of a record, in item of dialog.
void FormatFileLine(HWND dialog, int item, const FileInfo* record);
