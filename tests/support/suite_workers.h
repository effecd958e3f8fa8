// ZELTO_THREADS, read by the test programs only (the engine never reads
// it): the limit on extraction worker threads the whole suite runs within,
// so that scripts/test can run the suite as on a one-core machine
// (ZELTO_THREADS=1). Unset: as many workers as the machine offers.
#pragma once
#include <cstdint>

std::uint32_t SuiteWorkerLimit();
