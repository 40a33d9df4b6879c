// Processor feature word and the floating-point modes of the loading thread.
#pragma once

#include <cstdint>

enum : uint32_t {
    cfSSE = 0x1,
    cfSSE2 = 0x2,
    cfSSE3 = 0x4,
    cfSSSE3 = 0x8,
    cfSSE41 = 0x10,
    cfSSE42 = 0x20,
    cfAVX = 0x40,
    cfAVX2 = 0x80,
    cfFXSR = 0x10000,   // extended save state; with it the SSE unit takes denormals-are-zero
};

extern uint32_t CPUFeatures;
// All floating-point exceptions masked and flush to zero, with
// denormals-are-zero when the processor has cfFXSR.
extern uint32_t ProcessMXCSR;

uint32_t ReadCPUFeatures();
void LoadProcessMXCSR();   // loads ProcessMXCSR into this thread's SSE control register
uint32_t ReadMXCSR();

// Order 1 of the module start-up: feature word, SSE control register.
void CpuSupportStartup();
