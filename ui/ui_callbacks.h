// The user interface's side of the engine callbacks: the table the run
// function installs, and the process-wide state of the prompts.
#pragma once
#include "archive/file_access.h"
#include "extract/callbacks.h"
#include "paths/bounded_text.h"

constexpr std::size_t MEDIUM_PROMPT_CAPACITY = 2048;

struct PromptState {
    char currentFileName[PATH_CAPACITY];   // file name of the entry announced last
    char storedPassword[PATH_CAPACITY];    // typed last; empty after a cancel
    char passwordFileName[PATH_CAPACITY];  // shown in the password prompt
    char mediumFolder[PATH_CAPACITY];      // shown in and read back from the medium prompt
    char mediumPrompt[MEDIUM_PROMPT_CAPACITY];
    FileInfo existingFileInfo;             // the two records of the replace question
    FileInfo newFileInfo;
};

// Lives until the process ends; starts cleared.
PromptState& ThePromptState();

// Clears all twelve entries and fills FileStarting, AskForPassword,
// FileProgress, ConfirmOverwrite and AskForVolume; every user value is 0.
void BuildUiCallbacks(UiCallbacks* table);
