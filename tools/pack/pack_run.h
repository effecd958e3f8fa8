// One run of zelto-pack: checks everything it is given, then writes stub,
// configuration block and archive into the output.
#pragma once
#include "tools/pack/pack_options.h"

constexpr int PACK_EXIT_OK = 0;
constexpr int PACK_EXIT_FAILED = 1;     // reading or writing failed
constexpr int PACK_EXIT_BAD_INPUT = 2;  // the input or an option was refused

// Gives the exit code; a problem has been printed to standard error.
int RunPack(PackRequest request);
