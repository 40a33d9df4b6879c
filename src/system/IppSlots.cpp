/*
 * Defines the process-wide slot record and the table that BindSignalLibrary walks to fill it. Each
 * entry pairs an exported name with the byte offset of the slot of the same name.
 */
#include "system/DSP_IPP.h"

// The member initializers make every slot null, so callers that test a slot take their fallback
// until the binding has run.
TIppFunctions Ipp;

const char IppLegacyPrefix[] = "legacy90";

// One identifier yields both the string and the offset, so the two cannot disagree. With 8-byte
// pointers ippMalloc gets offset 0 and ippFree offset 8.
#define IPP_BINDING(Name) {#Name, offsetof(TIppFunctions, Name)}

// The general functions come first: the others may rely on them.
const TIppBinding IppBindings[] = {
    IPP_BINDING(ippMalloc),
    IPP_BINDING(ippFree),
    IPP_BINDING(ippSetFlushToZero),
    IPP_BINDING(ippSetDenormAreZeros),
    IPP_BINDING(ippSetNumThreads),
    IPP_BINDING(ippGetNumThreads),
    IPP_BINDING(ippGetLibVersion),
    IPP_BINDING(ippsCopy_64f),
    IPP_BINDING(ippsCopy_8u),
    IPP_BINDING(ippsZero_8u),
    IPP_BINDING(ippsSet_32s),
    IPP_BINDING(ippsOrC_32u_I),
    IPP_BINDING(ippiCopy_8u_C4R),
    IPP_BINDING(ippiCopy_8u_C3R),
    IPP_BINDING(ippiCopy_8u_AC4C3R),
    IPP_BINDING(ippiCopy_8u_C3AC4R),
    IPP_BINDING(ippiCopyManaged_8u_C1R),
    IPP_BINDING(ippiSet_8u_C3R),
    IPP_BINDING(ippiAddC_8u_C3IRSfs),
    IPP_BINDING(ippiAddC_8u_C4IRSfs),
    IPP_BINDING(ippiSubC_8u_C3IRSfs),
    IPP_BINDING(ippiSubC_8u_C4IRSfs),
    IPP_BINDING(ippiMulC_8u_C3IRSfs),
    IPP_BINDING(ippiAlphaCompC_8u_C3R),
    IPP_BINDING(ippiAlphaCompC_8u_C4R),
    IPP_BINDING(ippiAlphaPremul_8u_AC4IR),
    IPP_BINDING(ippiFilterBox_8u_C3IR),
    IPP_BINDING(ippiFilterBox_8u_C4IR),
    IPP_BINDING(ippiCopyReplicateBorder_8u_C3R),
    IPP_BINDING(ippiCopyReplicateBorder_8u_C4R),
    IPP_BINDING(ippiCopyConstBorder_8u_C3R),
    IPP_BINDING(ippiCopyConstBorder_8u_C4R),
    IPP_BINDING(ippiResizeGetBufSize),
    IPP_BINDING(ippiResizeSqrPixel_8u_C1R),
    IPP_BINDING(ippiResizeSqrPixel_8u_C3R),
    IPP_BINDING(ippiResizeSqrPixel_8u_C4R),
};

#undef IPP_BINDING

// Counted from the table, so a new entry is bound without a change here. The check below compares
// 36 entries of 8 bytes, 288 in all, with the record's size, which requires the record to hold
// nothing but pointers.
const size_t IppBindingCount = sizeof(IppBindings) / sizeof(IppBindings[0]);

// Every slot has its binding: a slot added without one would stay empty.
static_assert(sizeof(IppBindings) / sizeof(IppBindings[0]) * sizeof(void*) == sizeof(TIppFunctions));
