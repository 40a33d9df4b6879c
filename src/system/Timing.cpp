/*
 * Caches the performance counter's frequency for later use.
 */
#include "system/Timing.h"

#include <windows.h>

int64_t PerformanceFrequency = 0;

void TimingStartup()
{
    LARGE_INTEGER F;
    // Failure stores zero, so check before dividing.
    PerformanceFrequency = QueryPerformanceFrequency(&F) ? F.QuadPart : 0;
}
