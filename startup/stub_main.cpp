#include "startup/stub_main.h"

// Start-up is not wired yet: the stub starts and ends.
std::uint32_t StubMain(void*) { return 0; }
