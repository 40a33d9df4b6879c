// Point operations on images: argument checks and the walk over the rows;
// the work on each row is a kernel of the active table.
#include "dsp/DspFunctions.h"
#include "dsp/DspKernels.h"

#include <cstddef>
#include <cstring>

using dsp::ActiveKernels;

namespace {

// The row index is widened before the multiplication, so large images do not overflow int: row
// 40000 at a step of 60000 lies 2,400,000,000 bytes in. A negative step walks towards lower
// addresses, as bottom-up images need.
inline const Ipp8u* Row(const Ipp8u* p, int step, int y)
{
    return p + ptrdiff_t(y) * step;
}

inline Ipp8u* Row(Ipp8u* p, int step, int y)
{
    return p + ptrdiff_t(y) * step;
}

// Callers test this before any cast to size_t, where a negative width or height would turn into a
// huge count.
inline bool BadSize(IppiSize s)
{
    return s.width <= 0 || s.height <= 0;
}

// The ROI as rows x n pixels; rows that follow each other without a gap in
// every image involved are one long row, which saves the per-row set-up on
// small images (a DIB's rows have no gap when their length is a multiple of
// four bytes).
struct Runs {
    size_t rows, n;
};

// A negative step never qualifies, because its rows follow each other in descending addresses.
// With three bytes per pixel, a width of 4 and a step of 12 qualify; a width of 5 takes 15 bytes,
// so a step of 16 leaves a byte of padding and does not.
inline bool Gapless(int step, IppiSize roi, int pixelBytes)
{
    return step > 0 && size_t(step) == size_t(roi.width) * size_t(pixelBytes);
}

// The caller passes true only if every image of the operation is gapless, each judged by its own
// pixel size. A gapless 100 x 50 ROI becomes {1, 5000}, otherwise it stays {50, 100}; in the
// folded case the row loop runs for row 0 alone, so the step no longer matters.
inline Runs Fold(IppiSize roi, bool gapless)
{
    if (gapless)
        return {1, size_t(roi.width) * size_t(roi.height)};
    return {size_t(roi.height), size_t(roi.width)};
}

// Rows that follow each other without a gap are copied as one block.
IppStatus CopyRows(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roi, int pixelBytes)
{
    // Null is tested before size, so a call with both faults answers ippStsNullPtrErr; the other
    // functions here keep the same order.
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    if (BadSize(roi))
        return ippStsSizeErr;
    const size_t rowBytes = size_t(roi.width) * size_t(pixelBytes);
#if defined(_WIN32)
    // msvcrt's memcpy, the one the DLL links against, copies at about half
    // the speed of an aligned vector loop (measured under Wine: 0.49 of it
    // at 16 KB); the C libraries elsewhere reach the limit themselves.
    const auto copy = ActiveKernels().copy;
#else
    // The lambda gives memcpy the argument order of the kernel, source first, so the calls below
    // suit either branch.
    const auto copy = [](const uint8_t* s, uint8_t* d, size_t n) { std::memcpy(d, s, n); };
#endif
    // Both steps must equal the row length. If either image has padding, one block copy would
    // shift the rows against each other, so the loop below copies them singly and leaves the
    // destination's padding alone.
    if (size_t(srcStep) == rowBytes && size_t(dstStep) == rowBytes && srcStep > 0) {
        copy(pSrc, pDst, rowBytes * size_t(roi.height));
        return ippStsNoErr;
    }
    for (int y = 0; y < roi.height; ++y)
        copy(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), rowBytes);
    return ippStsNoErr;
}

using ArithKernel = void (*)(uint8_t*, ptrdiff_t, size_t, const uint8_t*, int, size_t, int);

// Unlike the copy and composition kernels, the arithmetic kernels receive the step and the row
// count and walk the rows themselves. The value array must hold ch bytes, and sf is passed on
// unchecked since any scale factor is allowed.
IppStatus ArithC(ArithKernel kernel, const Ipp8u* value, int ch, Ipp8u* p, int step, IppiSize roi, int sf)
{
    if (!value || !p)
        return ippStsNullPtrErr;
    if (BadSize(roi))
        return ippStsSizeErr;
    const Runs r = Fold(roi, Gapless(step, roi, ch));
    kernel(p, step, r.rows, value, ch, r.n, sf);
    return ippStsNoErr;
}

// Below this many bytes an image stays in the cache anyway, and bypassing it
// only makes the next reader wait for memory.
constexpr size_t NonTemporalMinBytes = size_t(1) << 20;

// The two constant weights of every operator (see DspFunctions.h).
bool ComposeWeights(int type, unsigned a1, unsigned a2, unsigned& wA, unsigned& wB)
{
    using dsp::MulDiv255;
    // Both alphas come from bytes, so 255 - a1 and 255 - a2 cannot wrap. Over with a1 = 128 and a2
    // = 255 gives wA = 128 and wB = 127, which add up to 255. An unknown type leaves wA and wB as
    // they were and returns false.
    switch (type) {
    case ippAlphaOver: wA = a1; wB = MulDiv255(255 - a1, a2); return true;
    case ippAlphaIn: wA = MulDiv255(a1, a2); wB = 0; return true;
    case ippAlphaOut: wA = MulDiv255(a1, 255 - a2); wB = 0; return true;
    case ippAlphaATop: wA = MulDiv255(a1, a2); wB = MulDiv255(255 - a1, a2); return true;
    case ippAlphaXor: wA = MulDiv255(a1, 255 - a2); wB = MulDiv255(255 - a1, a2); return true;
    case ippAlphaPlus: wA = a1; wB = a2; return true;
    case ippAlphaOverPremul: wA = 255; wB = 255 - a1; return true;
    case ippAlphaInPremul: wA = a2; wB = 0; return true;
    case ippAlphaOutPremul: wA = 255 - a2; wB = 0; return true;
    case ippAlphaATopPremul: wA = a2; wB = 255 - a1; return true;
    case ippAlphaXorPremul: wA = 255 - a2; wB = 255 - a1; return true;
    case ippAlphaPlusPremul: wA = 255; wB = 255; return true;
    }
    return false;
}

// The alphas are constant over the image, so the weights are worked out once and every row uses
// the same pair.
IppStatus AlphaCompC(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step, Ipp8u alpha2,
                     Ipp8u* pDst, int dstStep, IppiSize roi, IppiAlphaType type, int ch)
{
    if (!pSrc1 || !pSrc2 || !pDst)
        return ippStsNullPtrErr;
    if (BadSize(roi))
        return ippStsSizeErr;
    unsigned wA = 0, wB = 0;
    // This stands before the first write, so an unknown operator leaves the destination untouched.
    if (!ComposeWeights(int(type), alpha1, alpha2, wA, wB))
        return ippStsAlphaTypeErr;
    const auto compose = ActiveKernels().compose;
    // One run length serves all three images, so a single padded one forces the walk row by row.
    const Runs r = Fold(roi, Gapless(src1Step, roi, ch) && Gapless(src2Step, roi, ch) && Gapless(dstStep, roi, ch));
    // The compose kernel counts bytes, not pixels, as all channels are treated alike; that is why
    // n is multiplied by ch and one kernel serves both C3 and C4. The cast of y to int loses
    // nothing, because rows never exceeds the ROI height.
    for (size_t y = 0; y < r.rows; ++y)
        compose(Row(pSrc1, src1Step, int(y)), Row(pSrc2, src2Step, int(y)), Row(pDst, dstStep, int(y)),
                r.n * size_t(ch), wA, wB);
    return ippStsNoErr;
}

} // namespace

extern "C" {

// The fourth byte is copied like the others here, unlike in the AC4 forms below.
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) noexcept
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 4);
}

IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) noexcept
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 3);
}

IppStatus ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) noexcept
{
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    if (BadSize(roiSize))
        return ippStsSizeErr;
    const auto kernel = ActiveKernels().copyAC4C3;
    // Each side is measured with its own pixel size: at a width of 4, steps of 16 and 12 fold,
    // while 16 and 16 do not. The kernel then takes a count of pixels, which is the same for both
    // images.
    const Runs r = Fold(roiSize, Gapless(srcStep, roiSize, 4) && Gapless(dstStep, roiSize, 3));
    for (size_t y = 0; y < r.rows; ++y)
        kernel(Row(pSrc, srcStep, int(y)), Row(pDst, dstStep, int(y)), r.n);
    return ippStsNoErr;
}

IppStatus ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) noexcept
{
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    if (BadSize(roiSize))
        return ippStsSizeErr;
    const auto kernel = ActiveKernels().copyC3AC4;
    // The pixel sizes are swapped against ippiCopy_8u_AC4C3R: three bytes in the source, four in
    // the destination.
    const Runs r = Fold(roiSize, Gapless(srcStep, roiSize, 3) && Gapless(dstStep, roiSize, 4));
    for (size_t y = 0; y < r.rows; ++y)
        kernel(Row(pSrc, srcStep, int(y)), Row(pDst, dstStep, int(y)), r.n);
    return ippStsNoErr;
}

IppStatus ippiCopyManaged_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                 int flags) noexcept
{
    // Null pointers and bad sizes also go to CopyRows, which reports the status. BadSize comes
    // before the product, so only positive sizes are multiplied. With one byte per pixel the
    // product is the byte count: 1024 x 1024 is exactly the minimum and is streamed, 1024 x 1023
    // is not.
    if (!(flags & IPP_NONTEMPORAL_STORE) || !pSrc || !pDst || BadSize(roiSize) ||
        size_t(roiSize.width) * size_t(roiSize.height) < NonTemporalMinBytes)
        return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 1);
    ActiveKernels().copyStream(pSrc, srcStep, pDst, dstStep, size_t(roiSize.height), size_t(roiSize.width));
    return ippStsNoErr;
}

IppStatus ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize) noexcept
{
    if (!value || !pDst)
        return ippStsNullPtrErr;
    if (BadSize(roiSize))
        return ippStsSizeErr;
    // The kernel takes the step and row count itself, so folding only changes the numbers passed,
    // and no loop is needed here.
    const Runs r = Fold(roiSize, Gapless(dstStep, roiSize, 3));
    ActiveKernels().set24(pDst, dstStep, r.rows, value, r.n);
    return ippStsNoErr;
}

IppStatus ippiAddC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) noexcept
{
    return ArithC(ActiveKernels().addC, value, 3, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

IppStatus ippiAddC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) noexcept
{
    // The same kernel as for three channels; a count of 4 makes value[3] apply to the fourth byte,
    // so alpha changes too.
    return ArithC(ActiveKernels().addC, value, 4, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

IppStatus ippiSubC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) noexcept
{
    return ArithC(ActiveKernels().subC, value, 3, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

IppStatus ippiSubC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) noexcept
{
    return ArithC(ActiveKernels().subC, value, 4, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

IppStatus ippiMulC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                              int scaleFactor) noexcept
{
    // The scale factor brings products back into byte range: with a value of 128 and a factor of
    // 8, a byte of 200 becomes 25600 / 256 = 100.
    return ArithC(ActiveKernels().mulC, value, 3, pSrcDst, srcDstStep, roiSize, scaleFactor);
}

IppStatus ippiAlphaCompC_8u_C3R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,
                                Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                IppiAlphaType alphaType) noexcept
{
    return AlphaCompC(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType, 3);
}

IppStatus ippiAlphaCompC_8u_C4R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1, const Ipp8u* pSrc2, int src2Step,
                                Ipp8u alpha2, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                IppiAlphaType alphaType) noexcept
{
    return AlphaCompC(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType, 4);
}

// The work is done in place and is not idempotent: with alpha 128 a byte of 200 becomes 100, and a
// second call would make it 50. Call it once per image.
IppStatus ippiAlphaPremul_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) noexcept
{
    if (!pSrcDst)
        return ippStsNullPtrErr;
    if (BadSize(roiSize))
        return ippStsSizeErr;
    const auto kernel = ActiveKernels().premul;
    const Runs r = Fold(roiSize, Gapless(srcDstStep, roiSize, 4));
    for (size_t y = 0; y < r.rows; ++y)
        kernel(Row(pSrcDst, srcDstStep, int(y)), r.n);
    return ippStsNoErr;
}

} // extern "C"
