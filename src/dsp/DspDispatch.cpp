// Chooses the row-kernel table once, by CPU feature. Built with the baseline
// flags only: this code runs before anything is known about the processor.
#include "dsp/DspKernels.h"

namespace dsp {

const RowKernels* Avx2Kernels()
{
    // The compiler's CPU model also checks that the operating system saves
    // the 256-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &Avx2Table() : nullptr;
}

const RowKernels& ActiveKernels()
{
    // Thread-safe initialisation; the choice never changes afterwards.
    static const RowKernels* const active = [] {
        const RowKernels* avx2 = Avx2Kernels();
        return avx2 ? avx2 : &Sse2Kernels();
    }();
    return *active;
}

} // namespace dsp
