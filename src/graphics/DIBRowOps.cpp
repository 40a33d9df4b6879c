// The row operations of the bitmap store, routed to the signal-processing
// library (or to our linked-in build of the same functions, DIBIpp.h).
#include "graphics/DIBRowOps.h"

#include "graphics/DIBIpp.h"

#include <climits>

namespace {
// The library takes lengths as int; blocks are below 2 GiB, but stay safe.
constexpr size_t Chunk = size_t(INT_MAX) & ~size_t(63);
}  // namespace

void DIBCopyBytes(void* Dest, const void* Src, size_t Count)
{
    auto* D = static_cast<Ipp8u*>(Dest);
    auto* S = static_cast<const Ipp8u*>(Src);
    for (; Count; ) {
        const size_t N = Count < Chunk ? Count : Chunk;
        DIB_IPP(ippsCopy_8u, S, D, static_cast<int>(N));
        S += N;
        D += N;
        Count -= N;
    }
}

void DIBZeroBytes(void* Dest, size_t Count)
{
    auto* D = static_cast<Ipp8u*>(Dest);
    for (; Count; ) {
        const size_t N = Count < Chunk ? Count : Chunk;
        DIB_IPP(ippsZero_8u, D, static_cast<int>(N));
        D += N;
        Count -= N;
    }
}

void DIBCopyRows(uint8_t* Dest, ptrdiff_t DestStride, const uint8_t* Src, ptrdiff_t SrcStride,
                 size_t RowBytes, int32_t Rows)
{
    if (RowBytes == 0 || Rows <= 0) return;
    DIB_IPP(ippiCopyManaged_8u_C1R, Src, static_cast<int>(SrcStride), Dest, static_cast<int>(DestStride),
            IppiSize{static_cast<int>(RowBytes), Rows}, IPP_TEMPORAL_COPY);
}

void DIBPremultiplyRow(uint8_t* Row, int32_t Count)
{
    if (Count > 0) DIB_IPP(ippiAlphaPremul_8u_AC4IR, Row, Count * 4, IppiSize{Count, 1});
}

void DIBSetOpaqueRow(uint8_t* Row, int32_t Count)
{
    if (Count > 0) DIB_IPP(ippsOrC_32u_I, 0xFF000000u, reinterpret_cast<Ipp32u*>(Row), Count);
}
