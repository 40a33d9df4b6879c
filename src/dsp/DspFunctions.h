// The signal-processing library's functions: the subset of the published
// Integrated Performance Primitives interface that the toolkit calls, written
// from the published behaviour of each name (argument order, status results,
// saturation, rounding, ROI and step conventions).
//
// Conventions that hold for every function below:
// - Steps are distances in bytes between the starts of two rows; they are not
//   checked and may be negative (bottom-up images). Rows of one image must not
//   overlap, and unless a function says otherwise source and destination must
//   not overlap either.
// - A null pointer gives ippStsNullPtrErr, a length, width or height of zero
//   or less gives ippStsSizeErr; in both cases nothing is read or written.
// - Only the bytes of the ROI are read or written, except where a function
//   names the neighbourhood it reads.
// - Rounding is to the nearest integer, halves to even (the library's rule);
//   results of 8-bit functions saturate to 0..255.
// - No function throws, allocates (except ippMalloc and the in-place box
//   filter, whose published form takes no work buffer) or keeps state between
//   calls (except the thread count).
#pragma once

#include "dsp/DspTypes.h"

#ifdef __cplusplus
#define DSP_NOEXCEPT noexcept
extern "C" {
#else
#define DSP_NOEXCEPT
#endif

// --- General -----------------------------------------------------------------

// A block of at least length bytes aligned to 64 bytes, or null when length
// is zero or less or memory is short. Free it with ippFree only.
void* ippMalloc(int length) DSP_NOEXCEPT;
// Frees a block of ippMalloc; null is allowed.
void ippFree(void* ptr) DSP_NOEXCEPT;
// value != 0: sets flush-to-zero in the calling thread's SSE control register
// and masks the underflow exception; when pUMask is not null it first
// receives 1 if underflow was masked before, else 0. value == 0: clears
// flush-to-zero; when pUMask is not null the underflow mask is restored from
// *pUMask (non-zero = masked).
IppStatus ippSetFlushToZero(int value, unsigned int* pUMask) DSP_NOEXCEPT;
// Sets (value != 0) or clears denormals-are-zero in the calling thread's SSE
// control register.
IppStatus ippSetDenormAreZeros(int value) DSP_NOEXCEPT;
// The library computes on the calling thread only; the count is remembered
// for ippGetNumThreads. ippStsSizeErr when numThr is zero or less.
IppStatus ippSetNumThreads(int numThr) DSP_NOEXCEPT;
// *pNumThr := the count last set (1 at start).
IppStatus ippGetNumThreads(int* pNumThr) DSP_NOEXCEPT;
// A static record naming this library; never null.
const IppLibraryVersion* ippGetLibVersion(void) DSP_NOEXCEPT;

// --- Vectors -------------------------------------------------------------------

// Copies len elements. Overlapping vectors are copied as if through a
// temporary (like memmove).
IppStatus ippsCopy_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) DSP_NOEXCEPT;
IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) DSP_NOEXCEPT;
// pDst[0..len) := 0.
IppStatus ippsZero_8u(Ipp8u* pDst, int len) DSP_NOEXCEPT;
// pDst[0..len) := val.
IppStatus ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) DSP_NOEXCEPT;
// pSrcDst[i] |= val for i in [0, len).
IppStatus ippsOrC_32u_I(Ipp32u val, Ipp32u* pSrcDst, int len) DSP_NOEXCEPT;

// --- Image copies and fills ------------------------------------------------------
// Cn: n interleaved 8-bit channels per pixel. AC4: four channels of which the
// fourth (alpha) is neither read from a source nor written to a destination.

IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) DSP_NOEXCEPT;
IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) DSP_NOEXCEPT;
// Four-channel source, three-channel destination: the fourth byte is dropped.
IppStatus ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) DSP_NOEXCEPT;
// Three-channel source, four-channel destination whose fourth bytes keep
// their values.
IppStatus ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) DSP_NOEXCEPT;
// One-channel copy; flags IPP_NONTEMPORAL_STORE asks for stores that bypass
// the cache (worth it for large images that are not read again soon; images
// under 1 MiB are copied through the cache anyway). The result is the same
// for every flag value.
IppStatus ippiCopyManaged_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                 int flags) DSP_NOEXCEPT;
// Every pixel := value[0..2].
IppStatus ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize) DSP_NOEXCEPT;

// --- Arithmetic with a constant, in place, scaled ---------------------------------
// Every channel c of every pixel: d := sat(round((d op value[c]) * 2^-scaleFactor)),
// with halves rounded to even. Any scaleFactor is allowed: large positive
// factors give 0, negative ones multiply (and saturate).

IppStatus ippiAddC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) DSP_NOEXCEPT;
IppStatus ippiAddC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) DSP_NOEXCEPT;
// Differences below zero give 0.
IppStatus ippiSubC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) DSP_NOEXCEPT;
IppStatus ippiSubC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) DSP_NOEXCEPT;
IppStatus ippiMulC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) DSP_NOEXCEPT;

// --- Alpha composition ---------------------------------------------------------------
// Composes image A (pSrc1, constant alpha alpha1) with image B (pSrc2,
// constant alpha alpha2) into pDst; every channel, the fourth of C4 included,
// is treated alike. With m(x, w) = round(x * w / 255) (exact; no halves occur)
// every result byte is
//     min(255, m(A, wA) + m(B, wB))
// with weights from the operator (a1 = alpha1, a2 = alpha2):
//     Over  wA = a1,           wB = m(255 - a1, a2)    OverPremul  255,      255 - a1
//     In    wA = m(a1, a2),    wB = 0                  InPremul    a2,       0
//     Out   wA = m(a1, 255-a2) wB = 0                  OutPremul   255 - a2, 0
//     ATop  wA = m(a1, a2),    wB = m(255 - a1, a2)    ATopPremul  a2,       255 - a1
//     Xor   wA = m(a1, 255-a2) wB = m(255 - a1, a2)    XorPremul   255 - a2, 255 - a1
//     Plus  wA = a1,           wB = a2                 PlusPremul  255,      255
// An unknown alphaType gives ippStsAlphaTypeErr. pDst may be the same image
// as pSrc1 or pSrc2 (with the same step); other overlaps are not allowed.
IppStatus ippiAlphaCompC_8u_C3R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,
                                Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                IppiAlphaType alphaType) DSP_NOEXCEPT;
IppStatus ippiAlphaCompC_8u_C4R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,
                                Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                IppiAlphaType alphaType) DSP_NOEXCEPT;
// Each of the first three bytes c of a pixel := m(c, alpha), alpha being the
// fourth byte, which is left unchanged.
IppStatus ippiAlphaPremul_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) DSP_NOEXCEPT;

// --- Box filter, in place ---------------------------------------------------------------
// Every pixel (x, y) of the ROI becomes the mean, rounded half to even, of
// the maskSize.width x maskSize.height pixels whose top-left corner is
// (x - anchor.x, y - anchor.y), all taken from the image as it was before the
// call. So the call reads outside the ROI: anchor.x pixels to the left,
// maskSize.width - 1 - anchor.x to the right, and likewise above and below;
// the caller guarantees those pixels exist. ippStsMaskSizeErr when a mask
// field is zero or less, ippStsAnchorErr when the anchor lies outside the
// mask, ippStsMemAllocErr when the work rows cannot be allocated.
IppStatus ippiFilterBox_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                IppiPoint anchor) DSP_NOEXCEPT;
IppStatus ippiFilterBox_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                IppiPoint anchor) DSP_NOEXCEPT;

// --- Copies with a border ----------------------------------------------------------------
// The source ROI is copied to (leftBorderWidth, topBorderHeight) of the
// destination ROI; every other destination pixel takes the nearest edge pixel
// of the source (Replicate) or value (Const). ippStsSizeErr also when a border
// is negative or the destination ROI is smaller than the source ROI plus the
// top and left borders.
IppStatus ippiCopyReplicateBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                         int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                         int leftBorderWidth) DSP_NOEXCEPT;
IppStatus ippiCopyReplicateBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                         int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                         int leftBorderWidth) DSP_NOEXCEPT;
IppStatus ippiCopyConstBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth,
                                     const Ipp8u value[3]) DSP_NOEXCEPT;
IppStatus ippiCopyConstBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth,
                                     const Ipp8u value[4]) DSP_NOEXCEPT;

// --- Resize -------------------------------------------------------------------------------
// Square-pixel model: pixel i covers [i, i + 1), and a source point x maps to
// the destination point xFactor * x + xShift (likewise y), both in the
// coordinates of the whole images (not of the ROIs).
//
// The source ROI is first clipped to the source image (srcSize); it is the
// only part of the source read, taps beyond its edges take the edge pixel.
// A destination pixel of dstROI (its negative coordinates dropped) is written
// when its centre maps into the clipped source ROI; the others keep their
// values. With IPPI_SUBPIXEL_EDGE added to the mode, a destination pixel that
// the mapped ROI covers only partly is written too, blended with its old
// value by the covered fraction of its area.
//
// Modes: IPPI_INTER_NN (the source pixel under the mapped centre),
// IPPI_INTER_SUPER (the area-weighted mean of the source pixels under the
// mapped pixel) and IPPI_INTER_LANCZOS (a 6 x 6 tap Lanczos window, a = 3,
// weights normalised to 1). Others give ippStsInterpolationErr. Nearest
// neighbour copies bytes; the other modes sum in single precision and round
// to nearest, so a result may differ by one from the exact value (halves are
// not rounded to even here).
//
// ippiResizeGetBufSize answers the bytes the work buffer pBuffer must have
// for those ROIs, channel count and mode (ippStsNumChannelsErr unless 1, 3
// or 4; ippStsNoMemErr when the size does not fit an int): about
// srcROI.height * dstROI.width * nChannel * 4 bytes, tables only for nearest
// neighbour. The buffer needs no alignment. ippiResizeSqrPixel_* answer ippStsResizeFactorErr unless both
// factors are positive and finite, ippStsBadArgErr for a shift that is not
// finite, and ippStsWrongIntersectROI (a warning, nothing written) when the
// source ROI lies outside the source image. Nothing checks that pBuffer is
// as large as ippiResizeGetBufSize said.
IppStatus ippiResizeGetBufSize(IppiRect srcROI, IppiRect dstROI, int nChannel, int interpolation,
                               int* pBufferSize) DSP_NOEXCEPT;
IppStatus ippiResizeSqrPixel_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst,
                                    int dstStep, IppiRect dstROI, double xFactor, double yFactor, double xShift,
                                    double yShift, int interpolation, Ipp8u* pBuffer) DSP_NOEXCEPT;
IppStatus ippiResizeSqrPixel_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst,
                                    int dstStep, IppiRect dstROI, double xFactor, double yFactor, double xShift,
                                    double yShift, int interpolation, Ipp8u* pBuffer) DSP_NOEXCEPT;
IppStatus ippiResizeSqrPixel_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst,
                                    int dstStep, IppiRect dstROI, double xFactor, double yFactor, double xShift,
                                    double yShift, int interpolation, Ipp8u* pBuffer) DSP_NOEXCEPT;

#ifdef __cplusplus
}
#endif
