// Types, status codes and constants of the signal-processing library, with
// the names and values of the published Integrated Performance Primitives
// interface, so that code bound by name against dsp_ippv2_x64.dll and code
// linked against dummy_dsp directly see the same declarations.
// Plain C layout: these records cross the DLL boundary.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Ipp8u;
typedef signed int Ipp32s;
typedef unsigned int Ipp32u;
typedef double Ipp64f;

typedef struct {
    int width;
    int height;
} IppiSize;

typedef struct {
    int x;
    int y;
    int width;
    int height;
} IppiRect;

typedef struct {
    int x;
    int y;
} IppiPoint;

// Negative values are errors (nothing was written), zero is success,
// positive values are warnings (the call did what it could).
typedef enum {
    ippStsAlphaTypeErr = -50,
    ippStsNumChannelsErr = -53,
    ippStsAnchorErr = -34,
    ippStsMaskSizeErr = -33,
    ippStsResizeFactorErr = -23,
    ippStsInterpolationErr = -22,
    ippStsStepErr = -14,
    ippStsMemAllocErr = -9,
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
    ippStsBadArgErr = -5,
    ippStsNoMemErr = -4,
    ippStsNoErr = 0,
    ippStsNoOperation = 1,
    ippStsWrongIntersectROI = 29
} IppStatus;

typedef struct {
    int major;
    int minor;
    int majorBuild;
    int build;
    char targetCpu[4];
    const char* Name;
    const char* Version;
    const char* BuildDate;
} IppLibraryVersion;

// Porter-Duff composition operators. The plain forms take colour values that
// are not multiplied by alpha; the Premul forms (plain + 6) take colour values
// already multiplied by their alpha.
typedef enum {
    ippAlphaOver = 0,
    ippAlphaIn = 1,
    ippAlphaOut = 2,
    ippAlphaATop = 3,
    ippAlphaXor = 4,
    ippAlphaPlus = 5,
    ippAlphaOverPremul = 6,
    ippAlphaInPremul = 7,
    ippAlphaOutPremul = 8,
    ippAlphaATopPremul = 9,
    ippAlphaXorPremul = 10,
    ippAlphaPlusPremul = 11
} IppiAlphaType;

typedef enum {
    ippBorderConst = 0,
    ippBorderRepl = 1
} IppiBorderType;

// Interpolation modes of the resize functions. Only nearest neighbour,
// supersampling and Lanczos are provided; the option bit IPPI_SUBPIXEL_EDGE
// may be added to any of them.
enum {
    IPPI_INTER_NN = 1,
    IPPI_INTER_LINEAR = 2,
    IPPI_INTER_CUBIC = 4,
    IPPI_INTER_SUPER = 8,
    IPPI_INTER_LANCZOS = 16,
    IPPI_SUBPIXEL_EDGE = 1 << 30
};

// Flags of ippiCopyManaged_8u_C1R.
enum {
    IPP_TEMPORAL_COPY = 0,
    IPP_NONTEMPORAL_STORE = 1,
    IPP_NONTEMPORAL_LOAD = 2
};

#ifdef __cplusplus
}
#endif
