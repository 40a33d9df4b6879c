// The start-up's copy of the processor feature word, and the floating-point
// modes of the loading thread.
#pragma once

#include "base/CpuFeatures.h"

#include <cstdint>

// CPUFeatureWord(), kept here by the start-up.
extern uint32_t CPUFeatures;
// All floating-point exceptions masked and flush to zero, with
// denormals-are-zero when the processor has cfFXSR.
extern uint32_t ProcessMXCSR;

void LoadProcessMXCSR();   // loads ProcessMXCSR into this thread's SSE control register
uint32_t ReadMXCSR();

// Order 1 of the module start-up: feature word, SSE control register.
void CpuSupportStartup();
