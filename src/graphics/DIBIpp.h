// Calls of the signal-processing library from the bitmap code. Each call
// goes through the library's slot when the slot is bound and otherwise to
// our own build of the same function, linked into the bitmaps, so native
// builds and a process without the library draw the same pixels.
#pragma once

#include "dsp/DspFunctions.h"
#include "system/DSP_IPP.h"

#define DIB_IPP(Name, ...) (Ipp.Name ? Ipp.Name(__VA_ARGS__) : ::Name(__VA_ARGS__))
