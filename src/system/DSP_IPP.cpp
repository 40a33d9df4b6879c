#include "system/DSP_IPP.h"

TIppFunctions Ipp;
