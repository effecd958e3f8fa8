// The instruction sets beyond the baseline that the fast paths use, found by
// CPUID once per process. Every fast path keeps its portable code, so a
// machine without a feature (or a test that limits the features) runs the
// same results through the portable code.
#pragma once
#include <cstdint>

constexpr std::uint32_t CPU_SSE2 = 1u << 0;
constexpr std::uint32_t CPU_SSSE3 = 1u << 1;
constexpr std::uint32_t CPU_SSE41 = 1u << 2;
constexpr std::uint32_t CPU_PCLMUL = 1u << 3;
constexpr std::uint32_t CPU_AESNI = 1u << 4;
constexpr std::uint32_t CPU_SHA = 1u << 5;
constexpr std::uint32_t CPU_BMI2 = 1u << 6;
constexpr std::uint32_t CPU_ALL_FEATURES = 0xFFFFFFFFu;

// What each fast path needs, all bits together.
constexpr std::uint32_t CPU_CRC32_CLMUL = CPU_SSE2 | CPU_PCLMUL;
constexpr std::uint32_t CPU_AES_NI = CPU_SSE2 | CPU_AESNI;
constexpr std::uint32_t CPU_AES_VPERM = CPU_SSE2 | CPU_SSSE3;
constexpr std::uint32_t CPU_SHA1_SSSE3 = CPU_SSE2 | CPU_SSSE3;
constexpr std::uint32_t CPU_SHA1_SHANI = CPU_SSE2 | CPU_SSSE3 | CPU_SSE41 | CPU_SHA;

// The features the CPU has and the operating system saves the registers
// of, within the current limit.
std::uint32_t CpuFeatures();

// Process-wide limit on the features the fast paths may use: tests and
// benchmarks run each path on one machine, and 0 simulates a CPU with none.
// CPU_ALL_FEATURES lifts the limit.
void LimitCpuFeatures(std::uint32_t allowed);
// The limit in force, for a caller that narrows it for a while and puts it back.
std::uint32_t CpuFeatureLimit();

inline bool CpuHas(std::uint32_t features) { return (CpuFeatures() & features) == features; }

// The features the machine has, whatever the limit; found on the first
// call and kept.
std::uint32_t DetectedCpuFeatures();
