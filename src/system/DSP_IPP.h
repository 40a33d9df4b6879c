// Process-wide slots of the signal-processing library's functions. A slot is
// null while the library is not loaded or lacks the function; callers that
// cannot do without a function keep a fallback of their own.
#pragma once

#include <cstdint>

using IppStatus = int;

struct TIppFunctions {
    IppStatus (*ippsCopy_64f)(const double* Src, double* Dst, int Len) = nullptr;
};

extern TIppFunctions Ipp;
