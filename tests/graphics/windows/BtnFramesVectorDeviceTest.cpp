// The vector frame styles on Windows: drawn by the renderer the library
// file exports into a DIB section whose origin moved with flag bit 0, and
// on a device context, where they blend with the DC's pixels as on an
// opaque bitmap.
#include <windows.h>

#include "graphics/BtnFrames_win.h"
#include "graphics/BtnFramesVector.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "formlib/Graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::wstring ProgramFolder()
{
    wchar_t Path[MAX_PATH];
    DWORD N = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring S(Path, N);
    return S.substr(0, S.find_last_of(L"\\/") + 1);
}

TFrameDesc Desc(TBtnFrameStyle Style, float L, float T, float R, float B, TBtnCornerStyle C)
{
    TFrameDesc D;
    D.FaceColor = RGB(118, 128, 142);
    D.OutlineColor = RGB(226, 150, 64);
    D.SecondColor = RGB(40, 160, 90);
    D.Left = L, D.Top = T, D.Right = R, D.Bottom = B;
    D.Style = Style;
    for (auto& K : D.Corners) K = C;
    return D;
}

// Restores the factory slot however the test ends.
struct TFactorySaver {
    AggCreateInstanceProc Saved = DIBVectorFactory;
    ~TFactorySaver() { DIBVectorFactory = Saved; }
};

}  // namespace

TEST(VectorFramesOnWindows, TheLibrarysRendererDrawsAFrameAtTheMovedOrigin)
{
    GeometryStartup();
    HMODULE Module = LoadLibraryW((ProgramFolder() + L"dsp_ippv2_x64.dll").c_str());
    ASSERT_NE(Module, nullptr);
    {
        TFactorySaver Saver;
        DIBVectorFactory = reinterpret_cast<AggCreateInstanceProc>(
            reinterpret_cast<void*>(GetProcAddress(Module, "AggCreateInstance")));
        ASSERT_NE(DIBVectorFactory, nullptr);
        TDIB D(60, 40, 32, false);  // a DIB section
        D.FillRect(D.ClipRect(), 0, 256);
        D.MoveOrigin(14, 9, 1);
        DrawVectorFrame(Desc(FS_SoberFlat, 0, 0, 30, 16, BC_Rounded_Full), D);
        EXPECT_TRUE(FrameHitTest(Desc(FS_SoberFlat, 0, 0, 30, 16, BC_Rounded_Full), D, 15, 8));
        EXPECT_FALSE(FrameHitTest(Desc(FS_SoberFlat, 0, 0, 30, 16, BC_Rounded_Full), D, 0.5, 0.5));
        D.MoveOrigin(-14, -9, 1);
        auto Pixel = [&D](int X, int Y) { return reinterpret_cast<uint32_t*>(D.ScanLine(Y))[X]; };
        EXPECT_EQ(Pixel(14 + 15, 9 + 8), 0xFF76808Eu);  // the face, opaque
        EXPECT_EQ(Pixel(14, 9), 0u);             // outside the capsule's corner
        EXPECT_EQ(Pixel(13, 9 + 8), 0u);         // left of the frame
        EXPECT_EQ(Pixel(14 + 30, 9 + 8), 0u);    // right of it
        EXPECT_EQ(Pixel(15, 9 + 16), 0u);        // below it
        EXPECT_EQ(Pixel(14 + 15 + 14, 9 + 8 + 9), 0u);  // where a double offset would draw
    }
    FreeLibrary(Module);
}

TEST(VectorFramesOnWindows, OnADeviceContextTheyDrawAsOnAnOpaqueBitmap)
{
    GeometryStartup();
    DIBmpStartup();
    TFactorySaver Saver;
    DIBVectorFactory = AggCreateInstance;
    const uint32_t Back = 0xFF303438u;
    for (int32_t S = FS_Sober; S < FrameStyleCount; ++S)
        for (float State : {0.0f, 0.5f, 1.0f}) {
            TFrameDesc D = Desc(TBtnFrameStyle(S), 3.5f, 2, 37, 20.5f, BC_Rounded_Medium);
            D.Border = BorderBit(bsxSingle);
            D.State = State;
            auto A = std::make_unique<TDIB>(44, 26, 32, false), B = std::make_unique<TDIB>(44, 26, 32, false);
            A->FillRect(TRect{0, 0, 44, 26}, Back, 256);
            B->FillRect(TRect{0, 0, 44, 26}, Back, 256);
            DrawFrameDC(D, *A->Canvas());
            GdiFlush();
            DrawVectorFrame(D, *B);
            for (int32_t Y = 0; Y < 26; ++Y)
                for (int32_t X = 0; X < 44; ++X)
                    ASSERT_EQ(A->GetPixel(X, Y) & 0xFFFFFF, B->GetPixel(X, Y) & 0xFFFFFF)
                        << "style " << S << " state " << State << " at " << X << "," << Y;
        }
}

TEST(VectorFramesOnWindows, AFrameFarLargerThanTheDeviceDrawsWhatTheDeviceShows)
{
    GeometryStartup();
    DIBmpStartup();
    TFactorySaver Saver;
    DIBVectorFactory = AggCreateInstance;
    auto A = std::make_unique<TDIB>(44, 26, 32, false);
    A->FillRect(TRect{0, 0, 44, 26}, 0xFF303438u, 256);
    // A scratch bitmap of the whole frame would not fit in memory.
    DrawFrameDC(Desc(FS_SoberFlat, -1e7f, -1e7f, 1e7f, 1e7f, BC_Square), *A->Canvas());
    GdiFlush();
    EXPECT_EQ(A->GetPixel(20, 13) & 0xFFFFFF, 0x76808Eu);  // the face covers the device
    EXPECT_EQ(A->GetPixel(0, 0) & 0xFFFFFF, 0x76808Eu);
}
