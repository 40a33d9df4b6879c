/*
 * Builds the SSE control word once per process and loads it into the calling thread; later calls
 * return without touching their thread's register.
 */
#include "system/CpuSupport.h"

#include <xmmintrin.h>

uint32_t CPUFeatures = 0;
uint32_t ProcessMXCSR = 0x9F80;

void LoadProcessMXCSR() { _mm_setcsr(ProcessMXCSR); }
uint32_t ReadMXCSR() { return _mm_getcsr(); }

void CpuSupportStartup()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    CPUFeatures = CPUFeatureWord();
    // With cfFXSR the value is 0x9FC0, otherwise 0x9F80.
    ProcessMXCSR = 0x9F80 | ((CPUFeatures & cfFXSR) ? 0x40u : 0u);
    LoadProcessMXCSR();
}
