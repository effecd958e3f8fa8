// What zelto-unpack says to the user on the terminal in place of the stub's
// dialogs: the question for a missing volume, and the report of a failure.
#pragma once
#include <cstdint>

#include "startup/result_codes.h"

// AskForVolume on the terminal: names the volume looked for (volume + 1, or
// -1 for the last one) and the path in buffer, and reads a folder into
// buffer (PATH_CAPACITY bytes, engine form). 1 with a folder; 0 when the user enters
// an empty line or the input ends. Install it only when standard input is a
// terminal.
int ConsoleAskForVolume(std::uint32_t user, char* buffer, std::uint32_t zero, std::int32_t volume,
                        std::int32_t sameVolume);

// A short English description of a result code.
const char* ResultMeaning(ResultCode code);
// "zelto-unpack: RC_BAD_DATA (28080): damaged archive ..." on stderr.
void ReportResultFailure(ResultCode code);
