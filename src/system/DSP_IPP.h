// Process-wide slots of the signal-processing library's functions, and their
// binding. The library ("dsp_ippv2.dll", found as dsp_ippv2_x64.dll through
// LoadSharedLibrary) exports functions under the published names and with the
// published signatures of Intel Integrated Performance Primitives; the types
// of the slots are declared from those signatures.
//
// A slot is null while the library is not loaded or lacks the function.
// Callers that cannot do without a function keep a fallback of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The library's own declarations of the published types and constants.
#include "dsp/DspTypes.h"

struct TIppFunctions {
    // General
    void* (*ippMalloc)(int Length) = nullptr;
    void (*ippFree)(void* Ptr) = nullptr;
    IppStatus (*ippSetFlushToZero)(int Value, unsigned int* UMask) = nullptr;
    IppStatus (*ippSetDenormAreZeros)(int Value) = nullptr;
    IppStatus (*ippSetNumThreads)(int NumThr) = nullptr;
    IppStatus (*ippGetNumThreads)(int* NumThr) = nullptr;
    const IppLibraryVersion* (*ippGetLibVersion)() = nullptr;

    // Vectors
    IppStatus (*ippsCopy_64f)(const Ipp64f* Src, Ipp64f* Dst, int Len) = nullptr;
    IppStatus (*ippsCopy_8u)(const Ipp8u* Src, Ipp8u* Dst, int Len) = nullptr;
    IppStatus (*ippsZero_8u)(Ipp8u* Dst, int Len) = nullptr;
    IppStatus (*ippsSet_32s)(Ipp32s Val, Ipp32s* Dst, int Len) = nullptr;
    IppStatus (*ippsOrC_32u_I)(Ipp32u Val, Ipp32u* SrcDst, int Len) = nullptr;

    // Images: copies and sets
    IppStatus (*ippiCopy_8u_C4R)(const Ipp8u* Src, int SrcStep, Ipp8u* Dst, int DstStep, IppiSize RoiSize) = nullptr;
    IppStatus (*ippiCopy_8u_C3R)(const Ipp8u* Src, int SrcStep, Ipp8u* Dst, int DstStep, IppiSize RoiSize) = nullptr;
    IppStatus (*ippiCopy_8u_AC4C3R)(const Ipp8u* Src, int SrcStep, Ipp8u* Dst, int DstStep,
                                    IppiSize RoiSize) = nullptr;
    IppStatus (*ippiCopy_8u_C3AC4R)(const Ipp8u* Src, int SrcStep, Ipp8u* Dst, int DstStep,
                                    IppiSize RoiSize) = nullptr;
    IppStatus (*ippiCopyManaged_8u_C1R)(const Ipp8u* Src, int SrcStep, Ipp8u* Dst, int DstStep, IppiSize RoiSize,
                                        int Flags) = nullptr;
    IppStatus (*ippiSet_8u_C3R)(const Ipp8u Value[3], Ipp8u* Dst, int DstStep, IppiSize RoiSize) = nullptr;

    // Images: arithmetic with constants, in place, scaled
    IppStatus (*ippiAddC_8u_C3IRSfs)(const Ipp8u Value[3], Ipp8u* SrcDst, int SrcDstStep, IppiSize RoiSize,
                                     int ScaleFactor) = nullptr;
    IppStatus (*ippiAddC_8u_C4IRSfs)(const Ipp8u Value[4], Ipp8u* SrcDst, int SrcDstStep, IppiSize RoiSize,
                                     int ScaleFactor) = nullptr;
    IppStatus (*ippiSubC_8u_C3IRSfs)(const Ipp8u Value[3], Ipp8u* SrcDst, int SrcDstStep, IppiSize RoiSize,
                                     int ScaleFactor) = nullptr;
    IppStatus (*ippiSubC_8u_C4IRSfs)(const Ipp8u Value[4], Ipp8u* SrcDst, int SrcDstStep, IppiSize RoiSize,
                                     int ScaleFactor) = nullptr;
    IppStatus (*ippiMulC_8u_C3IRSfs)(const Ipp8u Value[3], Ipp8u* SrcDst, int SrcDstStep, IppiSize RoiSize,
                                     int ScaleFactor) = nullptr;

    // Images: alpha
    IppStatus (*ippiAlphaCompC_8u_C3R)(const Ipp8u* Src1, int Src1Step, Ipp8u Alpha1, const Ipp8u* Src2,
                                       int Src2Step, Ipp8u Alpha2, Ipp8u* Dst, int DstStep, IppiSize RoiSize,
                                       IppiAlphaType AlphaType) = nullptr;
    IppStatus (*ippiAlphaCompC_8u_C4R)(const Ipp8u* Src1, int Src1Step, Ipp8u Alpha1, const Ipp8u* Src2,
                                       int Src2Step, Ipp8u Alpha2, Ipp8u* Dst, int DstStep, IppiSize RoiSize,
                                       IppiAlphaType AlphaType) = nullptr;
    IppStatus (*ippiAlphaPremul_8u_AC4IR)(Ipp8u* SrcDst, int SrcDstStep, IppiSize RoiSize) = nullptr;

    // Images: box filter, in place
    IppStatus (*ippiFilterBox_8u_C3IR)(Ipp8u* SrcDst, int SrcDstStep, IppiSize DstRoiSize, IppiSize MaskSize,
                                       IppiPoint Anchor) = nullptr;
    IppStatus (*ippiFilterBox_8u_C4IR)(Ipp8u* SrcDst, int SrcDstStep, IppiSize DstRoiSize, IppiSize MaskSize,
                                       IppiPoint Anchor) = nullptr;

    // Images: border copies
    IppStatus (*ippiCopyReplicateBorder_8u_C3R)(const Ipp8u* Src, int SrcStep, IppiSize SrcRoiSize, Ipp8u* Dst,
                                                int DstStep, IppiSize DstRoiSize, int TopBorderHeight,
                                                int LeftBorderWidth) = nullptr;
    IppStatus (*ippiCopyReplicateBorder_8u_C4R)(const Ipp8u* Src, int SrcStep, IppiSize SrcRoiSize, Ipp8u* Dst,
                                                int DstStep, IppiSize DstRoiSize, int TopBorderHeight,
                                                int LeftBorderWidth) = nullptr;
    IppStatus (*ippiCopyConstBorder_8u_C3R)(const Ipp8u* Src, int SrcStep, IppiSize SrcRoiSize, Ipp8u* Dst,
                                            int DstStep, IppiSize DstRoiSize, int TopBorderHeight,
                                            int LeftBorderWidth, const Ipp8u Value[3]) = nullptr;
    IppStatus (*ippiCopyConstBorder_8u_C4R)(const Ipp8u* Src, int SrcStep, IppiSize SrcRoiSize, Ipp8u* Dst,
                                            int DstStep, IppiSize DstRoiSize, int TopBorderHeight,
                                            int LeftBorderWidth, const Ipp8u Value[4]) = nullptr;

    // Images: resize
    IppStatus (*ippiResizeGetBufSize)(IppiRect SrcRoi, IppiRect DstRoi, int NChannel, int Interpolation,
                                      int* BufferSize) = nullptr;
    IppStatus (*ippiResizeSqrPixel_8u_C1R)(const Ipp8u* Src, IppiSize SrcSize, int SrcStep, IppiRect SrcRoi,
                                           Ipp8u* Dst, int DstStep, IppiRect DstRoi, double XFactor,
                                           double YFactor, double XShift, double YShift, int Interpolation,
                                           Ipp8u* Buffer) = nullptr;
    IppStatus (*ippiResizeSqrPixel_8u_C3R)(const Ipp8u* Src, IppiSize SrcSize, int SrcStep, IppiRect SrcRoi,
                                           Ipp8u* Dst, int DstStep, IppiRect DstRoi, double XFactor,
                                           double YFactor, double XShift, double YShift, int Interpolation,
                                           Ipp8u* Buffer) = nullptr;
    IppStatus (*ippiResizeSqrPixel_8u_C4R)(const Ipp8u* Src, IppiSize SrcSize, int SrcStep, IppiRect SrcRoi,
                                           Ipp8u* Dst, int DstStep, IppiRect DstRoi, double XFactor,
                                           double YFactor, double XShift, double YShift, int Interpolation,
                                           Ipp8u* Buffer) = nullptr;
};

extern TIppFunctions Ipp;

// One bound name: the name the library exports and the slot it fills.
struct TIppBinding {
    const char* Name;
    size_t Offset;   // of the slot in TIppFunctions
};

// Every bound name in binding order, the general functions first.
extern const TIppBinding IppBindings[];
extern const size_t IppBindingCount;

// The prefix under which the library exports functions carried over from an
// older interface.
extern const char IppLegacyPrefix[];   // "legacy90"

// ---- binding (Windows) ----

extern const wchar_t SignalLibraryName[];   // "dsp_ippv2.dll"

// Loads the library through LoadSharedLibrary (64-bit name), binds every
// name and sets the floating-point modes. True at once when a library is
// already bound; false when it cannot be loaded (every slot stays empty) or
// lacks a name. Name is for tests; the start-up binds SignalLibraryName.
bool BindSignalLibrary(const std::wstring& Name = SignalLibraryName);
// The address the library exports under Name, or else under "legacy90" +
// Name; null when there is neither or no library is loaded.
void* FindSignalFunction(const char* Name);
// Fills Slot from FindSignalFunction. When the name is missing: the library
// is unloaded if FreeOnMissing, "IPP function not found: " + Name goes to
// the debugger output, and the answer is false.
bool BindFunctionAddress(void*& Slot, const char* Name, bool FreeOnMissing);
template <class F>
bool BindFunction(F*& Slot, const char* Name, bool FreeOnMissing)
{
    void* Address = nullptr;
    bool Found = BindFunctionAddress(Address, Name, FreeOnMissing);
    Slot = reinterpret_cast<F*>(Address);
    return Found;
}
// The library's module handle (an HMODULE), null while none is loaded.
void* SignalLibraryHandle();
// Frees the library, clears the handle and empties every slot, so that no
// slot points into an unloaded library.
void UnbindSignalLibrary();

// Every debugger message of the binding also goes here when set, so that a
// test can see what a debugger would.
using TIppMessageHook = void (*)(const std::wstring& Text);
extern TIppMessageHook IppMessageHook;

// The start-up's floating-point modes: the library's flush-to-zero and
// denormals-are-zero, the x87 unit's exceptions cleared with the control
// word 0x033F, the SSE control register loaded with ProcessMXCSR.
void SetSignalFPModes();
