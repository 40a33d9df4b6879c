// The renderer as the bitmaps reach it on Windows: "AggCreateInstance"
// exported by dsp_ippv2_x64.dll and found by name, a section bitmap drawing
// through it after its origin moved with flag bit 0, and the start-up's
// binding leaving vector drawing off when the library is not bound.
#include <windows.h>

#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "system/DSP_IPP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring ProgramFolder()
{
    wchar_t Path[MAX_PATH];
    DWORD N = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring S(Path, N);
    return S.substr(0, S.find_last_of(L"\\/") + 1);
}

TEST(DIBVectorLibrary, TheFactoryIsExportedAndDrawsIntoASection)
{
    HMODULE Module = LoadLibraryW((ProgramFolder() + L"dsp_ippv2_x64.dll").c_str());
    ASSERT_NE(Module, nullptr);
    auto Factory = reinterpret_cast<AggCreateInstanceProc>(
        reinterpret_cast<void*>(GetProcAddress(Module, "AggCreateInstance")));
    ASSERT_NE(Factory, nullptr);
    const AggCreateInstanceProc Saved = DIBVectorFactory;
    DIBVectorFactory = Factory;
    {
        TDIB D(50, 40, 32, false);  // a DIB section
        D.FillRect(D.ClipRect(), 0, 256);
        D.MoveOrigin(12, 9, 1);
        AggCorner Corners[4];
        for (AggCorner& C : Corners) C = {4, 4, 1, 0, 1};
        D.NewPath();
        D.RoundedOutline(0, 0, 20, 12, Corners);
        D.FillPath(0xFF2080C0);
        ASSERT_TRUE(D.RendererAllocated());
        D.MoveOrigin(-12, -9, 1);
        auto Pixel = [&D](int X, int Y) { return reinterpret_cast<uint32_t*>(D.ScanLine(Y))[X]; };
        EXPECT_EQ(Pixel(22, 15), 0xFF2080C0u);  // inside, at the moved origin
        EXPECT_EQ(Pixel(12, 9), 0u);            // the rounded corner leaves it out
        EXPECT_EQ(Pixel(11, 15), 0u);
        EXPECT_EQ(Pixel(32, 15), 0u);
        EXPECT_EQ(Pixel(22, 21), 0u);
        EXPECT_EQ(Pixel(24 + 12, 15 + 9), 0u);  // not where a double offset would put it
        EXPECT_TRUE(D.HitTestPath(22 - 12 + 12, 15));  // the path stays in buffer coordinates
    }
    DIBVectorFactory = Saved;
    FreeLibrary(Module);
}

TEST(DIBVectorLibrary, WithoutTheLibraryVectorDrawingStaysOff)
{
    UnbindSignalLibrary();
    const AggCreateInstanceProc Saved = DIBVectorFactory;
    EXPECT_FALSE(BindVectorRenderer());
    EXPECT_EQ(DIBVectorFactory, nullptr);
    EXPECT_FALSE(BindVectorRenderer());  // reported once; still off
    TDIB D(8, 8, 32, true);
    D.FillRect(D.ClipRect(), 0, 256);
    D.NewPath();
    D.MoveTo(0, 0);
    D.LineTo(8, 0);
    D.LineTo(8, 8);
    D.FillPath(0xFFFFFFFF);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(D.ScanLine(1))[6], 0u);
    EXPECT_FALSE(D.RendererAllocated());
    DIBVectorFactory = Saved;
}

}  // namespace
