// The bitmaps' side of the vector renderer: the process-wide factory slot,
// bound at start-up from the signal-processing library's "AggCreateInstance"
// (DIBVector_win.cpp), and the gradient ramps the bitmaps fill. The
// drawing operations are TDIB's (DIBmp.h).
#pragma once

#include "dsp/AggRenderer.h"

#include <cstdint>

// Null while no factory is bound: bitmaps then make no renderer and their
// vector operations do nothing. Tests may bind the linked-in renderer.
extern AggCreateInstanceProc DIBVectorFactory;

// The start-up's binding: takes the factory from the signal-processing
// library; when the library or the export is missing the slot stays
// empty and the first miss of the process goes to the debugger output.
// True when a factory is bound.
bool BindVectorRenderer();

// The scale handed to a new renderer for a display of TruePPI: 192 /
// (TruePPI x 2/3) when TruePPI x 2/3 exceeds 96, else 0 (no call).
double VectorRendererScale(int32_t TruePPI);

// Fills N ramp entries from colour word S to colour word E (each channel
// x 128): entry i at t = i / (N - 1), so the last entry is E; a one-entry
// ramp holds E. Shaping k > 0 makes t + k (t^3 - t), k < 0 the same on
// 1 - t mirrored back. Option bit 0 eases both ends (t^2 (3 - 2t)) after
// the shaping; option bit 1 shapes exponentially instead: (e^(4k t) - 1) /
// (e^(4k) - 1) for k != 0. Results saturate to 16 bits.
void FillGradientRamp(AggRampEntry* Table, int32_t N, uint32_t S, uint32_t E, float Shaping = 0,
                      uint32_t Options = 0);
// The split ramp of AGG_RAMP_SIZE entries: D entries from S to M, then
// AGG_RAMP_SIZE - D from M to E (D clamped to 1 .. AGG_RAMP_SIZE - 1).
void FillSplitGradientRamp(AggRampEntry* Table, int32_t D, uint32_t S, uint32_t M, uint32_t E, float Shaping = 0,
                           uint32_t Options = 0);
