// A modal prompt with one text field, shared by the password and medium
// dialogs: the caller fills in the texts, OK keeps the field's text, Cancel
// keeps nothing. Both buttons are labelled with the OK and Cancel texts.
#pragma once
#include <windows.h>

struct FieldPrompt {
    int dialogId;
    int fieldId;
    char* answer;              // PATH_CAPACITY bytes of UTF-8, written on OK only
    void (*fillTexts)(HWND dialog);
};

// The id of the button that ended the dialog, or the platform's failure value.
INT_PTR RunFieldPrompt(HWND owner, const FieldPrompt* prompt);
