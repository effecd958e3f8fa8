// The feature limit that tests and benchmarks use to force a path, and the
// detection's own consistency.
#include <gtest/gtest.h>

#include "cpu/cpu_features.h"
#include "support/cpu_paths.h"

namespace {

TEST(CpuFeatures, LimitNarrowsAndLiftsWithoutTouchingDetection) {
    const std::uint32_t detected = DetectedCpuFeatures();
    LimitCpuFeatures(0);
    EXPECT_EQ(CpuFeatures(), 0u);
    EXPECT_FALSE(CpuHas(CPU_SSE2));
    EXPECT_TRUE(CpuHas(0));  // a path that needs nothing always runs
    LimitCpuFeatures(CPU_SSE2 | CPU_PCLMUL);
    EXPECT_EQ(CpuFeatures(), detected & (CPU_SSE2 | CPU_PCLMUL));
    LimitCpuFeatures(CPU_ALL_FEATURES);
    EXPECT_EQ(CpuFeatures(), detected);
    EXPECT_EQ(DetectedCpuFeatures(), detected);
    LimitCpuFeatures(SuiteCpuLimit());
}

// ZELTO_CPU_FEATURES reached the engine, and no earlier test left its own
// limit behind.
TEST(CpuFeatures, SuiteRunsWithinItsLimit) {
    EXPECT_EQ(CpuFeatures(), DetectedCpuFeatures() & SuiteCpuLimit());
}

TEST(CpuFeatures, EveryFeatureComesWithSse2) {
    // Every fast path builds on SSE2; without it (or without the system
    // saving XMM registers) nothing at all is reported.
    const std::uint32_t detected = DetectedCpuFeatures();
    if (detected != 0) EXPECT_TRUE(detected & CPU_SSE2);
#if defined(__x86_64__)
    EXPECT_TRUE(detected & CPU_SSE2);  // part of x86-64 itself
#endif
}

}  // namespace
