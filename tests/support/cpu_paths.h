// The code paths of one primitive, each named by the CPU features it runs
// with, for tests that run one table of vectors through every path the
// machine has. Limiting the features to none simulates a CPU without them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cpu/cpu_features.h"

struct CpuPath {
    const char* name;
    std::uint32_t features;  // exactly the features this path may use
};

inline std::string CpuPathName(const testing::TestParamInfo<CpuPath>& info) { return info.param.name; }

// The limit the suite runs within (ZELTO_CPU_FEATURES, or none).
std::uint32_t SuiteCpuLimit();

// Limits the features for the test's lifetime to the path's own, whatever
// the suite's limit, so every path is tested in every run; skips a path the
// CPU lacks.
class CpuPathTest : public testing::TestWithParam<CpuPath> {
protected:
    void SetUp() override {
        const std::uint32_t needed = GetParam().features;
        if ((DetectedCpuFeatures() & needed) != needed) GTEST_SKIP() << "CPU lacks this path";
        LimitCpuFeatures(needed);
    }
    void TearDown() override { LimitCpuFeatures(SuiteCpuLimit()); }
};
