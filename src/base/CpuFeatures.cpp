#include "base/CpuFeatures.h"

#include <cpuid.h>

namespace {

// Whether the system saves the SSE and AVX register state on a thread switch
// (XCR0 bits 1 and 2); read with XGETBV, which exists when OSXSAVE is set.
bool SystemSavesAvxState(unsigned Leaf1C)
{
    if (!(Leaf1C & bit_OSXSAVE)) return false;
    unsigned Low, High;
    asm volatile("xgetbv" : "=a"(Low), "=d"(High) : "c"(0));
    return (Low & 0x6) == 0x6;
}

}  // namespace

uint32_t ReadCPUFeatures()
{
    unsigned A, B, C, D;
    uint32_t F = 0;
    if (!__get_cpuid(1, &A, &B, &C, &D)) return 0;
    const bool Avx = SystemSavesAvxState(C);
    if (D & bit_SSE) F |= cfSSE;
    if (D & bit_SSE2) F |= cfSSE2;
    if (D & bit_FXSAVE) F |= cfFXSR;
    if (C & bit_SSE3) F |= cfSSE3;
    if (C & bit_SSSE3) F |= cfSSSE3;
    if (C & bit_SSE4_1) F |= cfSSE41;
    if (C & bit_SSE4_2) F |= cfSSE42;
    if (Avx && (C & bit_AVX)) F |= cfAVX;
    if (Avx && __get_cpuid_count(7, 0, &A, &B, &C, &D) && (B & bit_AVX2)) F |= cfAVX2;
    return F;
}

uint32_t CPUFeatureWord()
{
    static const uint32_t Word = ReadCPUFeatures();
    return Word;
}
