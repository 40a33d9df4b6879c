// Vector functions. Copies and zero fills go to the C library, which already
// runs at the memory's speed on every size; the rest use the row kernels.
#include "dsp/DspFunctions.h"
#include "dsp/DspKernels.h"

#include <cstring>

using dsp::ActiveKernels;

extern "C" {

IppStatus ippsCopy_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) noexcept
{
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::memmove(pDst, pSrc, size_t(len) * sizeof(Ipp64f));
    return ippStsNoErr;
}

IppStatus ippsCopy_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) noexcept
{
    if (!pSrc || !pDst)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::memmove(pDst, pSrc, size_t(len));
    return ippStsNoErr;
}

IppStatus ippsZero_8u(Ipp8u* pDst, int len) noexcept
{
    if (!pDst)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::memset(pDst, 0, size_t(len));
    return ippStsNoErr;
}

IppStatus ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) noexcept
{
    if (!pDst)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    ActiveKernels().set32(reinterpret_cast<uint32_t*>(pDst), uint32_t(val), size_t(len));
    return ippStsNoErr;
}

IppStatus ippsOrC_32u_I(Ipp32u val, Ipp32u* pSrcDst, int len) noexcept
{
    if (!pSrcDst)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    ActiveKernels().or32(pSrcDst, val, size_t(len));
    return ippStsNoErr;
}

} // extern "C"
