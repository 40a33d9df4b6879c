// In-place box filter by running sums: per-column sums over the mask height
// slide down the image, and a running sum over the mask width slides along
// each row, so the cost per pixel does not depend on the mask size.
//
// Writing in place overwrites rows that later outputs still read, so the
// rows under the mask are kept, as they were, in a ring of mask-height rows.
#include "dsp/DspFunctions.h"
#include "dsp/DspKernels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

IppStatus FilterBoxInPlace(Ipp8u* p, int step, IppiSize roi, IppiSize mask, IppiPoint anchor, int ch)
{
    if (!p)
        return ippStsNullPtrErr;
    if (roi.width <= 0 || roi.height <= 0)
        return ippStsSizeErr;
    if (mask.width <= 0 || mask.height <= 0)
        return ippStsMaskSizeErr;
    if (anchor.x < 0 || anchor.x >= mask.width || anchor.y < 0 || anchor.y >= mask.height)
        return ippStsAnchorErr;

    const size_t mw = size_t(mask.width), mh = size_t(mask.height);
    const size_t cols = (size_t(roi.width) + mw - 1) * size_t(ch);  // bytes of one source row
    // The ring and the column sums; sizes are far below SIZE_MAX on 64-bit
    // targets, but a request the allocator cannot meet is reported.
    const size_t ringBytes = mh * cols;
    if (ringBytes / mh != cols || ringBytes > SIZE_MAX - cols * sizeof(uint32_t))
        return ippStsMemAllocErr;
    void* block = std::malloc(ringBytes + cols * sizeof(uint32_t));
    if (!block)
        return ippStsMemAllocErr;
    auto* colSum = static_cast<uint32_t*>(block);
    Ipp8u* ring = static_cast<Ipp8u*>(block) + cols * sizeof(uint32_t);

    // Row r of the source region is image row (ROI top - anchor.y + r).
    const Ipp8u* region = p - ptrdiff_t(anchor.y) * step - ptrdiff_t(anchor.x) * ch;
    auto sourceRow = [&](size_t r) { return region + ptrdiff_t(r) * step; };

    std::memset(colSum, 0, cols * sizeof(uint32_t));
    for (size_t r = 0; r < mh; ++r) {
        Ipp8u* kept = ring + r * cols;
        std::memcpy(kept, sourceRow(r), cols);
        for (size_t i = 0; i < cols; ++i)
            colSum[i] += kept[i];
    }

    const uint64_t area = uint64_t(mw) * mh;
    const dsp::MeanDivider mean(area);
    const auto means4 = dsp::ActiveKernels().boxMeans4;
    for (int y = 0; y < roi.height; ++y) {
        if (y > 0) {
            // The oldest kept row leaves the window, the next source row enters.
            Ipp8u* kept = ring + (size_t(y - 1) % mh) * cols;
            const Ipp8u* entering = sourceRow(size_t(y) + mh - 1);
            for (size_t i = 0; i < cols; ++i) {
                colSum[i] += uint32_t(entering[i]) - uint32_t(kept[i]);
                kept[i] = entering[i];
            }
        }
        Ipp8u* out = p + ptrdiff_t(y) * step;
        if (ch == 3)
            dsp::BoxMeans<3>(colSum, out, size_t(roi.width), mw, mean);
        else if (area <= UINT32_MAX)
            means4(colSum, out, size_t(roi.width), mw, uint32_t(area));
        else
            dsp::BoxMeans<4>(colSum, out, size_t(roi.width), mw, mean);
    }
    std::free(block);
    return ippStsNoErr;
}

} // namespace

extern "C" {

IppStatus ippiFilterBox_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                IppiPoint anchor) noexcept
{
    return FilterBoxInPlace(pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor, 3);
}

IppStatus ippiFilterBox_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize, IppiSize maskSize,
                                IppiPoint anchor) noexcept
{
    return FilterBoxInPlace(pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor, 4);
}

} // extern "C"
