// Copies of an image into a larger one with a replicated or constant border.
#include "dsp/DspFunctions.h"

#include <cstddef>
#include <cstring>

namespace {

// Fills n pixels of ch bytes with one pixel.
void FillPixels(Ipp8u* d, const Ipp8u* pixel, int ch, int n)
{
    // A count of zero writes nothing, so a border of zero width needs no special case in
    // CopyBorder.
    for (int i = 0; i < n; ++i, d += ch)
        std::memcpy(d, pixel, size_t(ch));
}

// Builds the destination row by row as left border, source pixels, right border. A null value
// selects replication; otherwise value points to the ch bytes of the border pixel.
IppStatus CopyBorder(const Ipp8u* pSrc, int srcStep, IppiSize srcRoi, Ipp8u* pDst, int dstStep, IppiSize dstRoi,
                     int top, int left, const Ipp8u* value, int ch)
{
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    // The borders are subtracted from the destination size because left + srcRoi.width could
    // overflow an int. The operands are known to be non-negative by then, so the differences
    // cannot.
    if (srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 || dstRoi.height <= 0 || top < 0 ||
        left < 0 || dstRoi.width - left < srcRoi.width || dstRoi.height - top < srcRoi.height)
        return ippStsSizeErr;
    // Never negative after the check above: a destination 10 wide with left 2 and a source 5 wide
    // leaves 3.
    const int right = dstRoi.width - left - srcRoi.width;
    const size_t srcBytes = size_t(srcRoi.width) * size_t(ch);
    for (int y = 0; y < dstRoi.height; ++y) {
        // Widened before multiplying, so a tall image with a large step does not overflow int; a
        // negative step walks upwards.
        Ipp8u* d = pDst + ptrdiff_t(y) * dstStep;
        const int sy = y - top;
        if (value && (sy < 0 || sy >= srcRoi.height)) {
            FillPixels(d, value, ch, dstRoi.width);
            continue;
        }
        // Clamps to the nearest source row: with top 2 and height 3, rows 0 to 2 read row 0 and
        // rows from 4 on read row 2. With a constant border sy is already in range here.
        const int row = sy < 0 ? 0 : sy >= srcRoi.height ? srcRoi.height - 1 : sy;
        const Ipp8u* s = pSrc + ptrdiff_t(row) * srcStep;
        FillPixels(d, value ? value : s, ch, left);
        std::memcpy(d + size_t(left) * size_t(ch), s, srcBytes);
        // When replicating, the pixel repeated is the last of the source row, which starts ch
        // bytes before its end.
        FillPixels(d + size_t(left) * size_t(ch) + srcBytes, value ? value : s + srcBytes - size_t(ch), ch, right);
    }
    return ippStsNoErr;
}

} // namespace

extern "C" {

IppStatus ippiCopyReplicateBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                         int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                         int leftBorderWidth) noexcept
{
    return CopyBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                      nullptr, 3);
}

IppStatus ippiCopyReplicateBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst,
                                         int dstStep, IppiSize dstRoiSize, int topBorderHeight,
                                         int leftBorderWidth) noexcept
{
    return CopyBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth,
                      nullptr, 4);
}

IppStatus ippiCopyConstBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth,
                                     const Ipp8u value[3]) noexcept
{
    // Tested here because CopyBorder would take a null value as a request to replicate.
    if (!value)
        return ippStsNullPtrErr;
    return CopyBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, value,
                      3);
}

IppStatus ippiCopyConstBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                     IppiSize dstRoiSize, int topBorderHeight, int leftBorderWidth,
                                     const Ipp8u value[4]) noexcept
{
    if (!value)
        return ippStsNullPtrErr;
    return CopyBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, value,
                      4);
}

} // extern "C"
