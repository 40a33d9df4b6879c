// A stand-in for the signal-processing library that exports every bound name
// but one, exports another only under its "legacy90" name, and records the
// floating-point switches it is asked to set. Each function answers its own
// code, so a test can tell which export a slot holds.
#include <windows.h>
#include <xmmintrin.h>

struct TProbeState {
    int FlushToZeroCalls = 0;
    int FlushToZeroValue = -1;
    const void* FlushToZeroMask = reinterpret_cast<const void*>(1);
    int DenormAreZerosCalls = 0;
    int DenormAreZerosValue = -1;
};

static TProbeState State;

#define PROBE(Name, Code) \
    extern "C" __declspec(dllexport) int Name() { return Code; }

extern "C" __declspec(dllexport) TProbeState* ProbeState() { return &State; }

extern "C" __declspec(dllexport) int ippSetFlushToZero(int Value, unsigned int* Mask)
{
    ++State.FlushToZeroCalls;
    State.FlushToZeroValue = Value;
    State.FlushToZeroMask = Mask;
    // Leaves a state of its own behind; the binding loads its value afterwards.
    _mm_setcsr(0x1F80 | 0x8000);
    return 0;
}

extern "C" __declspec(dllexport) int ippSetDenormAreZeros(int Value)
{
    ++State.DenormAreZerosCalls;
    State.DenormAreZerosValue = Value;
    return 0;
}

PROBE(ippMalloc, 1001)
PROBE(ippFree, 1002)
PROBE(ippSetNumThreads, 1005)
PROBE(ippGetNumThreads, 1006)
PROBE(ippGetLibVersion, 1007)
PROBE(ippsCopy_64f, 1008)
PROBE(ippsCopy_8u, 1009)
PROBE(ippsZero_8u, 1010)
PROBE(ippsSet_32s, 1011)
PROBE(ippsOrC_32u_I, 1012)
PROBE(ippiCopy_8u_C4R, 1013)
PROBE(ippiCopy_8u_C3R, 1014)
PROBE(ippiCopy_8u_AC4C3R, 1015)
PROBE(ippiCopy_8u_C3AC4R, 1016)
PROBE(ippiCopyManaged_8u_C1R, 1017)
PROBE(ippiSet_8u_C3R, 1018)
PROBE(ippiAddC_8u_C3IRSfs, 1019)
PROBE(ippiAddC_8u_C4IRSfs, 1020)
PROBE(ippiSubC_8u_C3IRSfs, 1021)
PROBE(ippiSubC_8u_C4IRSfs, 1022)
PROBE(ippiMulC_8u_C3IRSfs, 1023)
PROBE(ippiAlphaCompC_8u_C3R, 1024)
PROBE(ippiAlphaCompC_8u_C4R, 1025)
PROBE(ippiAlphaPremul_8u_AC4IR, 1026)
PROBE(ippiFilterBox_8u_C3IR, 1027)
// Only under the older interface's name.
PROBE(legacy90ippiFilterBox_8u_C4IR, 1028)
PROBE(ippiCopyReplicateBorder_8u_C3R, 1029)
PROBE(ippiCopyReplicateBorder_8u_C4R, 1030)
PROBE(ippiCopyConstBorder_8u_C3R, 1031)
PROBE(ippiCopyConstBorder_8u_C4R, 1032)
PROBE(ippiResizeGetBufSize, 1033)
// ippiResizeSqrPixel_8u_C1R is missing.
PROBE(ippiResizeSqrPixel_8u_C3R, 1035)
PROBE(ippiResizeSqrPixel_8u_C4R, 1036)

// A library's start-up may change the floating-point control state; the
// loader must give the caller its own back.
BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID)
{
    if (Reason == DLL_PROCESS_ATTACH) {
        const unsigned short ControlWord = 0x027F;
        asm volatile("fldcw %0" : : "m"(ControlWord));
        _mm_setcsr(0x1F80);
    }
    return TRUE;
}
