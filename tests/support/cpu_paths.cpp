// ZELTO_CPU_FEATURES, a mask of cpu/cpu_features.h bits read by the test
// programs only (the engine never reads it): the whole suite runs with the
// fast paths limited, so that scripts/test can run it again as on a CPU
// without any of them (ZELTO_CPU_FEATURES=0).
#include "support/cpu_paths.h"

#include <cstdlib>

namespace {

std::uint32_t ReadSuiteLimit() {
    const char* value = std::getenv("ZELTO_CPU_FEATURES");
    if (value == nullptr || *value == 0) return CPU_ALL_FEATURES;
    return static_cast<std::uint32_t>(std::strtoul(value, nullptr, 0));
}

const std::uint32_t suiteLimit = ReadSuiteLimit();

// Before main, so that every test starts within the limit.
struct SuiteLimitSetter {
    SuiteLimitSetter() { LimitCpuFeatures(suiteLimit); }
} suiteLimitSetter;

}  // namespace

std::uint32_t SuiteCpuLimit() { return suiteLimit; }
