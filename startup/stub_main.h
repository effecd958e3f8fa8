// Start of the stub: finds the configuration block, then runs the dialog or
// the unattended extraction, and gives the process exit code.
#pragma once
#include <cstdint>

std::uint32_t StubMain(void* instanceHandle);
