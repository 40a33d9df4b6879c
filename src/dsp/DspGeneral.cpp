// Memory, floating-point modes, threads and the version record.
#include "dsp/DspFunctions.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <xmmintrin.h>

namespace {

// Hands out 64-byte aligned memory, switches the SSE modes for tiny floating-point values, and
// keeps a thread count and a version record. The two mode functions read, change and write back
// the control register of the calling thread alone, while the thread count is one atomic shared by
// the process. A block from ippMalloc must go back through ippFree, which relies on the pointer
// stored in front of it.
constexpr size_t Alignment = 64;
// The SSE control register's bits used here.
constexpr unsigned MxcsrDenormalsAreZero = 0x0040;
constexpr unsigned MxcsrUnderflowMask = 0x0800;
constexpr unsigned MxcsrFlushToZero = 0x8000;

std::atomic<int> numThreads{1};

} // namespace

extern "C" {

// The block returned is preceded by the pointer malloc gave, so that ippFree
// needs no size and no platform's aligned allocator is required.
void* ippMalloc(int length) noexcept
{
    if (length <= 0)
        return nullptr;
    void* raw = std::malloc(size_t(length) + Alignment + sizeof(void*));
    if (!raw)
        return nullptr;
    // Adding the pointer's size before rounding up leaves room for it below start: with 8-byte
    // pointers, raw 0x1010 gives start 0x1040 and the slot at 0x1038.
    uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + Alignment - 1) & ~uintptr_t(Alignment - 1);
    reinterpret_cast<void**>(start)[-1] = raw;
    return reinterpret_cast<void*>(start);
}

void ippFree(void* ptr) noexcept
{
    if (ptr)
        std::free(static_cast<void**>(ptr)[-1]);
}

IppStatus ippSetFlushToZero(int value, unsigned int* pUMask) noexcept
{
    unsigned csr = _mm_getcsr();
    if (value) {
        if (pUMask)
            *pUMask = (csr & MxcsrUnderflowMask) ? 1u : 0u;
        // The underflow mask is set along with the flush so that an underflow cannot trap; its old
        // state has already gone to pUMask, from which a later call with value 0 restores it.
        csr |= MxcsrFlushToZero | MxcsrUnderflowMask;
    } else {
        csr &= ~MxcsrFlushToZero;
        if (pUMask)
            csr = *pUMask ? (csr | MxcsrUnderflowMask) : (csr & ~MxcsrUnderflowMask);
    }
    _mm_setcsr(csr);
    return ippStsNoErr;
}

IppStatus ippSetDenormAreZeros(int value) noexcept
{
    unsigned csr = _mm_getcsr();
    _mm_setcsr(value ? (csr | MxcsrDenormalsAreZero) : (csr & ~MxcsrDenormalsAreZero));
    return ippStsNoErr;
}

IppStatus ippSetNumThreads(int numThr) noexcept
{
    if (numThr <= 0)
        return ippStsSizeErr;
    numThreads.store(numThr, std::memory_order_relaxed);
    return ippStsNoErr;
}

IppStatus ippGetNumThreads(int* pNumThr) noexcept
{
    if (!pNumThr)
        return ippStsNullPtrErr;
    *pNumThr = numThreads.load(std::memory_order_relaxed);
    return ippStsNoErr;
}

const IppLibraryVersion* ippGetLibVersion(void) noexcept
{
    static const IppLibraryVersion version = {
        2, 0, 0, 1, {'x', '6', '4', '\0'}, "dsp_ippv2", "2.0.0.1", __DATE__,
    };
    return &version;
}

} // extern "C"
