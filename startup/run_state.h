// The state of the one run of the stub, kept apart from the configuration
// block it starts from: what start-up found, what the dialogs and the
// engine's callbacks share, and how the run ended.
#pragma once
#include <cstdint>

#include "paths/bounded_text.h"
#include "startup/result_codes.h"

// State shared by start-up, the dialogs and the unattended run.
struct RunState {
    char ownPath[PATH_CAPACITY];
    void* instanceHandle;
    void* mainWindow;
    char launchParameters[PATH_CAPACITY];
    std::uint32_t replaceWithoutAsking;
    std::uint32_t messagePending;
    ResultCode resultCode;
    std::int32_t startedCount;
    std::uint32_t cancelRequested;
    std::uint32_t blockVersion;     // of the block the settings came from
    std::uint32_t programEnded;     // the started program was waited for and has ended
    std::uint32_t programExitCode;  // its exit code, once it has ended
    char refusedEntry[PATH_CAPACITY];  // the entry of RC_REPLACE_REFUSED
};

// The process-wide record; it lives until the process ends.
RunState& TheRunState();
