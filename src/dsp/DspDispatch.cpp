// Chooses the row-kernel table once, by CPU feature. Built with the baseline
// flags only: this code runs before anything is known about the processor.
#include "dsp/DspKernels.h"

#include "base/SimdDispatch.h"

namespace dsp {

const RowKernels* Avx2Kernels()
{
    // The feature word also says whether the operating system saves the
    // 256-bit registers.
    return SimdVariant(cfAVX2, Avx2Table);
}

const RowKernels& ActiveKernels() { return ActiveSimdTable<Sse2Kernels, Avx2Kernels>(); }

} // namespace dsp
