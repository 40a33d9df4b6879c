// dsp_ippv2_x64.dll as a binder sees it: loaded from the program's folder,
// every name found by GetProcAddress, calls through the pointers correct and
// bad arguments answered with a status instead of a fault.
#include <windows.h>

#include "dsp/DspFunctions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the library afresh for each test and reaches its functions through GetProcAddress alone.
// The header serves for types and constants: decltype(&function) is not evaluated, so naming a
// function there creates no link dependency on it. The fixture loads in SetUp and frees in
// TearDown, and Get turns a name into a typed pointer in between. The table below is the list of
// exports that must resolve; a name missing from it is not checked by that test.
const char* const Names[] = {
    "ippMalloc", "ippFree", "ippSetFlushToZero", "ippSetDenormAreZeros", "ippSetNumThreads", "ippGetNumThreads",
    "ippGetLibVersion", "ippsCopy_64f", "ippsCopy_8u", "ippsZero_8u", "ippsSet_32s", "ippsOrC_32u_I",
    "ippiCopy_8u_C4R", "ippiCopy_8u_C3R", "ippiCopy_8u_AC4C3R", "ippiCopy_8u_C3AC4R", "ippiCopyManaged_8u_C1R",
    "ippiSet_8u_C3R", "ippiAddC_8u_C3IRSfs", "ippiAddC_8u_C4IRSfs", "ippiSubC_8u_C3IRSfs", "ippiSubC_8u_C4IRSfs",
    "ippiMulC_8u_C3IRSfs", "ippiAlphaCompC_8u_C3R", "ippiAlphaCompC_8u_C4R", "ippiAlphaPremul_8u_AC4IR",
    "ippiFilterBox_8u_C3IR", "ippiFilterBox_8u_C4IR", "ippiCopyReplicateBorder_8u_C3R",
    "ippiCopyReplicateBorder_8u_C4R", "ippiCopyConstBorder_8u_C3R", "ippiCopyConstBorder_8u_C4R",
    "ippiResizeGetBufSize", "ippiResizeSqrPixel_8u_C1R", "ippiResizeSqrPixel_8u_C3R", "ippiResizeSqrPixel_8u_C4R",
};

// Keeps the trailing separator so a file name can be appended directly. With no separator in the
// path, npos + 1 wraps to 0 and the result is empty.
std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L"\\/") + 1);
}

class DspLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The full path prevents a library of the same name elsewhere on the search path from
        // being picked up.
        module_ = LoadLibraryW((ProgramFolder() + L"dsp_ippv2_x64.dll").c_str());
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp failed, so the handle may still be null.
        // Pointers obtained from Get must not be used after this.
        if (module_)
            FreeLibrary(module_);
    }
    template <class F>
    F Get(const char* name)
    {
        // The cast cannot verify the signature, so F has to match the export; callers derive it
        // from the header declaration of the same name. A missing export comes back as null, which
        // callers assert on before calling.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module_ = nullptr;
};

TEST_F(DspLibrary, ExportsEveryNameUndecorated)
{
    for (const char* name : Names)
        EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(module_, "legacy90ippsCopy_64f"), nullptr);
}

TEST_F(DspLibrary, CallsThroughThePointersWork)
{
    auto copy64 = Get<decltype(&ippsCopy_64f)>("ippsCopy_64f");
    ASSERT_NE(copy64, nullptr);
    const double src[5] = {1.5, -2, 3e300, 0, 7};
    // The sixth element is a sentinel behind the five copied ones. 3e300 does not fit a float, so
    // a detour through single precision would be noticed.
    double dst[6] = {0, 0, 0, 0, 0, 42};
    ASSERT_EQ(copy64(src, dst, 5), ippStsNoErr);
    EXPECT_EQ(0, memcmp(src, dst, sizeof src));
    EXPECT_EQ(dst[5], 42);

    auto compose = Get<decltype(&ippiAlphaCompC_8u_C4R)>("ippiAlphaCompC_8u_C4R");
    ASSERT_NE(compose, nullptr);
    const Ipp8u a[8] = {255, 0, 128, 255, 10, 20, 30, 40}, b[8] = {0, 255, 128, 255, 200, 100, 50, 0};
    Ipp8u d[8] = {};
    // With A at full constant alpha, over yields A alone, and with A at 0 and B at 255 it yields B
    // alone. Both ends are exact, so no rounding enters: the byte 10 over 200 gives 10 first and
    // 200 in the second call.
    ASSERT_EQ(compose(a, 8, 255, b, 8, 255, d, 8, {2, 1}, ippAlphaOver), ippStsNoErr);
    EXPECT_EQ(0, memcmp(d, a, 8));
    ASSERT_EQ(compose(a, 8, 0, b, 8, 255, d, 8, {2, 1}, ippAlphaOver), ippStsNoErr);
    EXPECT_EQ(0, memcmp(d, b, 8));

    auto version = Get<decltype(&ippGetLibVersion)>("ippGetLibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version()->Name, "dsp_ippv2");
}

TEST_F(DspLibrary, BadArgumentsGiveStatusesNotFaults)
{
    auto copy = Get<decltype(&ippiCopy_8u_C4R)>("ippiCopy_8u_C4R");
    auto box = Get<decltype(&ippiFilterBox_8u_C4IR)>("ippiFilterBox_8u_C4IR");
    auto resize = Get<decltype(&ippiResizeSqrPixel_8u_C4R)>("ippiResizeSqrPixel_8u_C4R");
    ASSERT_TRUE(copy && box && resize);
    Ipp8u px[16] = {};
    EXPECT_EQ(copy(nullptr, 4, px, 4, {1, 1}), ippStsNullPtrErr);
    EXPECT_EQ(copy(px, 4, px + 4, 4, {-1, 1}), ippStsSizeErr);
    EXPECT_EQ(box(px, 4, {1, 1}, {3, 3}, {5, 5}), ippStsAnchorErr);
    // px can double as source, destination and work buffer because the zero factor has to be
    // refused before any of them is used.
    EXPECT_EQ(resize(px, {2, 2}, 8, {0, 0, 2, 2}, px, 8, {0, 0, 2, 2}, 0.0, 1.0, 0, 0, IPPI_INTER_NN, px),
              ippStsResizeFactorErr);
}

} // namespace
