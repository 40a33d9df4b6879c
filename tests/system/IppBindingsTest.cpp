// The fixed list of names the signal-processing binding fills.
#include "system/DSP_IPP.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks the table that pairs function names with the byte offsets of their slots in
// TIppFunctions. The first test fixes the order at the head of the table. The second proves that
// no name or slot occurs twice and that each offset is a pointer-aligned place inside the struct.
TEST(IppBindings, GeneralFunctionsComeFirstInTheirOrder)
{
    const char* General[] = {"ippMalloc",       "ippFree",          "ippSetFlushToZero", "ippSetDenormAreZeros",
                             "ippSetNumThreads", "ippGetNumThreads", "ippGetLibVersion"};
    // Stops here on a shorter table, since the loop below would index past its end.
    ASSERT_GE(IppBindingCount, 7u);
    for (size_t I = 0; I < 7; ++I) EXPECT_STREQ(IppBindings[I].Name, General[I]);
    for (size_t I = 7; I < IppBindingCount; ++I) {
        std::string Name = IppBindings[I].Name;
        EXPECT_TRUE(Name.rfind("ipps", 0) == 0 || Name.rfind("ippi", 0) == 0) << Name;
    }
}

TEST(IppBindings, EveryNameFillsItsOwnSlot)
{
    std::set<std::string> Names;
    std::set<size_t> Offsets;
    for (size_t I = 0; I < IppBindingCount; ++I) {
        EXPECT_TRUE(Names.insert(IppBindings[I].Name).second) << "twice: " << IppBindings[I].Name;
        EXPECT_TRUE(Offsets.insert(IppBindings[I].Offset).second) << "shared slot: " << IppBindings[I].Name;
        EXPECT_EQ(IppBindings[I].Offset % sizeof(void*), 0u);
        EXPECT_LT(IppBindings[I].Offset, sizeof(TIppFunctions));
    }
    // The names the bitmap code and the effect slot call.
    for (const char* Needed : {"ippsCopy_64f", "ippiAlphaCompC_8u_C4R", "ippiResizeSqrPixel_8u_C4R",
                               "ippiCopyConstBorder_8u_C4R", "ippsOrC_32u_I"})
        EXPECT_EQ(Names.count(Needed), 1u) << Needed;
    // Index 7 follows the seven general functions, so this ties the first library entry to its own
    // field.
    EXPECT_EQ(IppBindings[7].Offset, offsetof(TIppFunctions, ippsCopy_64f));
}

} // namespace
