// Numbers of the stub's resources: dialog templates, their items and icons.
// Shared by zelto.rc and the dialog code, so only preprocessor definitions.
#pragma once

// Dialog templates.
#define IDD_MAIN 5001
#define IDD_PASSWORD 5011
#define IDD_MEDIUM 5013
#define IDD_REPLACE 5014

// Icons.
#define IDI_ARCHIVE 101
#define IDI_PASSWORD 102
#define IDI_REPLACE 103
// The question icon of the system shell library shown in the replace dialog.
#define SHELL_REPLACE_ICON 146

// Items of every dialog that have no number of their own.
#define IDC_NONE (-1)

// Main dialog. Buttons 1 (start), 2 (Cancel) and 9 (Help) are IDOK,
// IDCANCEL and IDHELP.
#define IDC_INSTRUCTION 1001
#define IDC_DESTINATION 1002
#define IDC_REPLACE_WITHOUT_ASKING 1003
#define IDC_START_PROGRAM 1004
#define IDC_BROWSE 1005
#define IDC_DESTINATION_LABEL 1006
#define IDC_INFO 1010
#define IDC_PROGRESS 1050

// Medium prompt.
#define IDC_MEDIUM_PROMPT 1120
#define IDC_MEDIUM_FOLDER 1121

// Password prompt.
#define IDC_PASSWORD_PROMPT 1140
#define IDC_PASSWORD_LABEL 1141
#define IDC_PASSWORD 1142

// Replace question. Buttons 1 (replace), 7 (skip) and 2 (cancel) are IDOK,
// IDNO and IDCANCEL.
#define IDC_REPLACE_QUESTION 1101
#define IDC_EXISTING_ICON 1102
#define IDC_EXISTING_LINE 1103
#define IDC_NEW_ICON 1104
#define IDC_NEW_LINE 1105
#define IDC_EXISTING_LABEL 1106
#define IDC_NEW_LABEL 1107
#define IDC_REPLACE_ALL 1108
#define IDC_REPLACE_ICON 1109

// Private messages of the main dialog.
#define WM_APP_PRE_EXTRACTION_MESSAGE (WM_APP + 0)
