// The one reader of the processor's features must agree with the compiler's
// own CPU model, which the SIMD dispatch used to ask directly: a table built
// for a wider instruction set runs only where the model allows it.
#include "base/CpuFeatures.h"
#include "base/SimdDispatch.h"

#include <gtest/gtest.h>

TEST(CpuFeatures, AgreesWithTheCompilersCpuModel)
{
    // Fills the CPU model that the __builtin_cpu_supports calls below read.
    __builtin_cpu_init();
    const uint32_t F = ReadCPUFeatures();
    // Both sides are reduced to bool because the mask yields the value of its own bit and the
    // builtin promises only a nonzero int, so the raw numbers need not match.
    EXPECT_EQ((F & cfSSE) != 0, __builtin_cpu_supports("sse") != 0);
    EXPECT_EQ((F & cfSSE2) != 0, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ((F & cfSSE3) != 0, __builtin_cpu_supports("sse3") != 0);
    EXPECT_EQ((F & cfSSSE3) != 0, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ((F & cfSSE41) != 0, __builtin_cpu_supports("sse4.1") != 0);
    EXPECT_EQ((F & cfSSE42) != 0, __builtin_cpu_supports("sse4.2") != 0);
    EXPECT_EQ((F & cfAVX) != 0, __builtin_cpu_supports("avx") != 0);
    EXPECT_EQ((F & cfAVX2) != 0, __builtin_cpu_supports("avx2") != 0);
    // Every x86-64 processor has these.
    EXPECT_EQ(F & (cfSSE | cfSSE2 | cfFXSR), cfSSE | cfSSE2 | cfFXSR);
}

TEST(CpuFeatures, TheWordIsReadOnce)
{
    EXPECT_EQ(CPUFeatureWord(), ReadCPUFeatures());
    EXPECT_EQ(CPUFeatureWord(), CPUFeatureWord());
    // An empty mask asks for nothing and so holds on every processor. A mask of several bits needs
    // all of them, which is why the SSE2 and AVX2 pair comes down to AVX2 alone.
    EXPECT_TRUE(HasCPUFeatures(0));
    EXPECT_TRUE(HasCPUFeatures(cfSSE2));
    EXPECT_EQ(HasCPUFeatures(cfSSE2 | cfAVX2), (CPUFeatureWord() & cfAVX2) != 0);
}

namespace {

struct TTable {
    int Id;
};
const TTable Baseline{1}, Wide{2}, Never{3};
const TTable& BaselineTable() { return Baseline; }
const TTable& WideTable() { return Wide; }
// Counts the calls of NeverTable, to show that a variant is tested by its feature mask before its
// table function runs.
int NeverAsked = 0;
const TTable& NeverTable()
{
    ++NeverAsked;
    return Never;
}
const TTable* NoVariant() { return nullptr; }
const TTable* WideVariant() { return SimdVariant(cfSSE2, WideTable); }
const TTable* Unavailable() { return SimdVariant(0x80000000u, NeverTable); }

}  // namespace

TEST(SimdDispatch, TakesTheFirstVariantTheProcessorRuns)
{
    EXPECT_EQ(SimdVariant(cfSSE2, WideTable), &Wide);
    EXPECT_EQ(Unavailable(), nullptr);
    EXPECT_EQ(NeverAsked, 0) << "a variant the processor lacks is never touched";
    // NoVariant answers null, so the search moves on to WideVariant and finds Id 2. The extra
    // parentheses keep the commas between the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((ActiveSimdTable<BaselineTable, NoVariant, WideVariant>().Id), 2);
    EXPECT_EQ((ActiveSimdTable<BaselineTable, Unavailable, NoVariant>().Id), 1);
    EXPECT_EQ((ActiveSimdTable<BaselineTable>().Id), 1);
    const TTable& Again = ActiveSimdTable<BaselineTable, NoVariant, WideVariant>();
    EXPECT_EQ(&Again, &Wide) << "the choice stays";
    EXPECT_EQ(NeverAsked, 0);
}
