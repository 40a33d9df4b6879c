// The high-resolution counter, read once at start-up.
#pragma once

#include <cstdint>

extern int64_t PerformanceFrequency;   // counts per second

void TimingStartup();
