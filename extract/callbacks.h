// The table through which the engine reaches the user interface. Every entry
// is optional; the engine skips an absent one and behaves as documented at
// each call site. The user value is handed back untouched as the first argument.
#pragma once
#include <cstdint>

#include "archive/file_access.h"

// 1: go on; anything else cancels (RC_ABORTED).
using FileStartingFn = int (*)(std::uint32_t user, const char* name, const char* targetPath);
// Non-zero: a password stands in answer (PATH_CAPACITY bytes); 0: cancelled.
using AskForPasswordFn = int (*)(std::uint32_t user, const char* previousAnswer, char* answer,
                                 const char* name);
// 1: go on; anything else cancels.
using FileProgressFn = int (*)(std::uint32_t user, std::uint32_t percent, std::uint32_t chunkSize);
// The answer to the question whether an existing file is replaced, the one
// spelling of it for the engine, the dialogs and zelto-unpack. The values are
// the callback's contract; any other value replaces, as REPLACE does.
// REFUSE: nobody may be asked, so the entry is refused (RC_REPLACE_REFUSED)
// and the run ends there, the existing file untouched.
enum class ReplaceAnswer : int { REPLACE = 0, SKIP = 1, CANCEL = 2, REFUSE = 3 };
using ConfirmOverwriteFn = ReplaceAnswer (*)(std::uint32_t user, const FileInfo* existing,
                                             const FileInfo* entry);
// buffer holds PATH_CAPACITY bytes; volumeA and volumeB are the volume number plus one, or -1
// for the last volume. 1: the buffer holds a folder; anything else cancels.
using AskForVolumeFn = int (*)(std::uint32_t user, char* buffer, std::uint32_t zero,
                               std::int32_t volumeA, std::int32_t volumeB);
using UnusedCallbackFn = void (*)();

template <typename Function>
struct UiCallbackEntry {
    Function function;
    std::uint32_t userValue;
};

// Twelve entries in fixed positions; positions without a name are never called.
struct UiCallbacks {
    UiCallbackEntry<UnusedCallbackFn> unused0;
    UiCallbackEntry<UnusedCallbackFn> unused1;
    UiCallbackEntry<FileStartingFn> fileStarting;      // 2
    UiCallbackEntry<UnusedCallbackFn> unused3;
    UiCallbackEntry<AskForPasswordFn> askForPassword;  // 4
    UiCallbackEntry<UnusedCallbackFn> unused5;
    UiCallbackEntry<FileProgressFn> fileProgress;      // 6
    UiCallbackEntry<ConfirmOverwriteFn> confirmOverwrite;  // 7
    UiCallbackEntry<AskForVolumeFn> askForVolume;      // 8
    UiCallbackEntry<UnusedCallbackFn> unused9;
    UiCallbackEntry<UnusedCallbackFn> unused10;
    UiCallbackEntry<UnusedCallbackFn> unused11;
};

constexpr int UI_CALLBACK_COUNT = 12;
