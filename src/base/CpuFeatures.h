// The processor's feature word: the one reader behind the system's start-up
// and the SIMD dispatch of the bitmap and signal-processing code.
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

// Asks the processor. cfAVX and cfAVX2 are set only when the operating system
// also saves the 256-bit registers, so a set bit means the instructions can
// run, as the compiler's own CPU model decides it.
uint32_t ReadCPUFeatures();

// ReadCPUFeatures' answer from the first call (thread-safe); never read again.
uint32_t CPUFeatureWord();

inline bool HasCPUFeatures(uint32_t Needs) { return (CPUFeatureWord() & Needs) == Needs; }
