#include "system/CpuSupport.h"

#include <cpuid.h>
#include <xmmintrin.h>

uint32_t CPUFeatures = 0;
uint32_t ProcessMXCSR = 0x9F80;

uint32_t ReadCPUFeatures()
{
    unsigned A, B, C, D;
    uint32_t F = 0;
    if (!__get_cpuid(1, &A, &B, &C, &D)) return 0;
    if (D & bit_SSE) F |= cfSSE;
    if (D & bit_SSE2) F |= cfSSE2;
    if (D & bit_FXSAVE) F |= cfFXSR;
    if (C & bit_SSE3) F |= cfSSE3;
    if (C & bit_SSSE3) F |= cfSSSE3;
    if (C & bit_SSE4_1) F |= cfSSE41;
    if (C & bit_SSE4_2) F |= cfSSE42;
    if (C & bit_AVX) F |= cfAVX;
    if (__get_cpuid_count(7, 0, &A, &B, &C, &D) && (B & bit_AVX2)) F |= cfAVX2;
    return F;
}

void LoadProcessMXCSR() { _mm_setcsr(ProcessMXCSR); }
uint32_t ReadMXCSR() { return _mm_getcsr(); }

void CpuSupportStartup()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    CPUFeatures = ReadCPUFeatures();
    ProcessMXCSR = 0x9F80 | ((CPUFeatures & cfFXSR) ? 0x40u : 0u);
    LoadProcessMXCSR();
}
