// CPUID leaf 1 gives SSE2 (EDX bit 26), SSSE3 (ECX bit 9), SSE4.1 (ECX 19),
// PCLMULQDQ (ECX 1), AES-NI (ECX 25) and OSXSAVE (ECX 27); leaf 7 sub-leaf 0
// gives the SHA extensions (EBX bit 29) and BMI2 (EBX bit 8) (Intel SDM
// volume 2A, CPUID). A 32-bit CPU before the late 486 has no CPUID at all:
// __get_cpuid_count first checks that the EFLAGS ID bit can be toggled and
// answers 0 if not.
//
// BMI2 works on the general registers and needs nothing of the operating
// system. The other instructions used here work on the XMM registers, so the
// operating system must save those: where it uses XSAVE (OSXSAVE set), XCR0
// bit 1 says so; otherwise only the platform can tell (Windows before 7 SP1
// never sets OSXSAVE but saves XMM with FXSAVE).
#include "cpu/cpu_features.h"

#include "cpu/xmm_state.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define ZELTO_X86 1
#endif

namespace {

constexpr std::uint32_t CPUID_1_EDX_SSE2 = 1u << 26;
constexpr std::uint32_t CPUID_1_ECX_PCLMUL = 1u << 1;
constexpr std::uint32_t CPUID_1_ECX_SSSE3 = 1u << 9;
constexpr std::uint32_t CPUID_1_ECX_SSE41 = 1u << 19;
constexpr std::uint32_t CPUID_1_ECX_AESNI = 1u << 25;
constexpr std::uint32_t CPUID_1_ECX_OSXSAVE = 1u << 27;
constexpr std::uint32_t CPUID_7_EBX_SHA = 1u << 29;
constexpr std::uint32_t CPUID_7_EBX_BMI2 = 1u << 8;
constexpr std::uint32_t XCR0_SSE_STATE = 1u << 1;

bool detected = false;
std::uint32_t detectedFeatures = 0;
// Kept as the features switched off, so that the stub holds no initialised data.
std::uint32_t switchedOff = 0;

#ifdef ZELTO_X86
__attribute__((target("xsave"))) std::uint32_t ReadXcr0() {
    return static_cast<std::uint32_t>(__builtin_ia32_xgetbv(0));
}
#endif

std::uint32_t DetectCpuFeatures() {
#ifdef ZELTO_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx)) return 0;
    if ((edx & CPUID_1_EDX_SSE2) == 0) return 0;  // everything below builds on SSE2
    const bool xmmSaved = (ecx & CPUID_1_ECX_OSXSAVE) ? (ReadXcr0() & XCR0_SSE_STATE) != 0
                                                      : OsSavesXmmState();
    if (!xmmSaved) return 0;
    std::uint32_t features = CPU_SSE2;
    if (ecx & CPUID_1_ECX_SSSE3) features |= CPU_SSSE3;
    if (ecx & CPUID_1_ECX_SSE41) features |= CPU_SSE41;
    if (ecx & CPUID_1_ECX_PCLMUL) features |= CPU_PCLMUL;
    if (ecx & CPUID_1_ECX_AESNI) features |= CPU_AESNI;
    unsigned eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
    if (__get_cpuid_count(7, 0, &eax7, &ebx7, &ecx7, &edx7)) {
        if (ebx7 & CPUID_7_EBX_SHA) features |= CPU_SHA;
        if (ebx7 & CPUID_7_EBX_BMI2) features |= CPU_BMI2;
    }
    return features;
#else
    return 0;
#endif
}

}  // namespace

std::uint32_t DetectedCpuFeatures() {
    if (!detected) {
        detectedFeatures = DetectCpuFeatures();
        detected = true;
    }
    return detectedFeatures;
}

std::uint32_t CpuFeatures() { return DetectedCpuFeatures() & ~switchedOff; }

void LimitCpuFeatures(std::uint32_t allowed) { switchedOff = ~allowed; }

std::uint32_t CpuFeatureLimit() { return ~switchedOff; }
