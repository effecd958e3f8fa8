/*
 * Reads ZELTO_THREADS once, before main, and applies it as the extraction worker limit; unset or
 * empty gives 0.
 */
#include "support/suite_workers.h"

#include <cstdlib>

#include "extract/parallel_extraction.h"

namespace {

std::uint32_t ReadSuiteWorkerLimit() {
    const char* value = std::getenv("ZELTO_THREADS");
    if (value == nullptr || *value == 0) return 0;
    return static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
}

// Must stay above the setter, whose constructor reads it: initialisation follows declaration
// order.
const std::uint32_t suiteWorkerLimit = ReadSuiteWorkerLimit();

// Before main, so that every test starts within the limit.
struct SuiteWorkerLimitSetter {
    SuiteWorkerLimitSetter() { LimitExtractionWorkers(suiteWorkerLimit); }
} suiteWorkerLimitSetter;

}  // namespace

std::uint32_t SuiteWorkerLimit() { return suiteWorkerLimit; }
