// The end of a dialog run: the result message and the final message, and
// the exit code that goes with them.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::size_t MESSAGE_BUFFER_SIZE = 2048;

// Builds the result message for code into out: text 43 with the file name of
// the program to run for RC_RUN_FAILED, text 74 with the refused entry's name
// for RC_REPLACE_REFUSED, the code's own text where it has one, else text 44
// with the code and the executable's file name.
void BuildResultMessage(std::int32_t code, char* out, std::size_t capacity);

// Shows the message for TheRunState().resultCode (no caption, no icon, OK)
// and gives ExitCodeFor of it. Called only after a dialog run that failed.
std::uint32_t ShowResultMessage();

// The exit code of a run that recorded no failure: the started program's own
// when the archive hands it on and the program was waited for, else 0.
std::uint32_t SuccessExitCode();

// The exit code of the unattended run: ExitCodeFor a recorded failure, else
// SuccessExitCode.
std::uint32_t UnattendedExitCode();

// The ordered checks after the main dialog has closed: the result message,
// then, with the cancel exit code option, 9 for a cancel before anything was
// extracted, then no message when a program was configured (exit code as
// SuccessExitCode) or nothing was extracted, else the count of extracted
// entries. Gives the exit code.
std::uint32_t FinishDialogRun();
