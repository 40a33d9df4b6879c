// The frame renderer on device contexts: GDI's drawing of every bitmap-era
// style and classic border into a DIB section, compared pixel for pixel
// with the same frame drawn by the bitmap's own primitives.
#include "graphics/BtnFrames_win.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBmp.h"
#include "formlib/Graphics.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

namespace {

// The top byte is zero, so a pixel masked to its colour bytes can be compared with this value
// directly.
constexpr uint32_t Sentinel = 0x00123456u;

// Passing false as the last argument asks for a DIB section, which gives the bitmap a device
// context for GDI. The sentinel fill makes a stray pixel outside a frame show up as a difference.
std::unique_ptr<TDIB> Section(int32_t W, int32_t H)
{
    auto D = std::make_unique<TDIB>(W, H, 32, false);
    D->FillRect(TRect{0, 0, W, H}, Sentinel, 256);
    return D;
}

// Colour bytes only: GDI leaves the alpha byte of 32-bit sections alone.
::testing::AssertionResult SameColours(TDIB& A, TDIB& B, const std::string& What)
{
    // Stops at the first mismatch in row order. The loops take their bounds from A, so B must be
    // at least as large.
    for (int32_t Y = 0; Y < A.Height(); ++Y)
        for (int32_t X = 0; X < A.Width(); ++X)
            if ((A.GetPixel(X, Y) & 0xFFFFFF) != (B.GetPixel(X, Y) & 0xFFFFFF))
                return ::testing::AssertionFailure() << What << " differs at " << X << "," << Y << ": GDI "
                                                     << std::hex << A.GetPixel(X, Y) << ", bitmap " << B.GetPixel(X, Y);
    return ::testing::AssertionSuccess();
}

struct TSize2 { int32_t W, H; };
// The sizes mix odd and even sides and include frames too small for a full border. A new entry
// must still fit the 40 x 24 bitmaps at offset (3, 2): the largest here ends at 3 + 33 = 36 and 2
// + 17 = 19.
const TSize2 Sizes[] = {{1, 1}, {2, 5}, {3, 3}, {5, 2}, {6, 6}, {7, 4}, {9, 9}, {20, 14}, {33, 17}};

}  // namespace

TEST(FramesOnDevices, EveryBitmapEraStyleDrawsAsOnTheBitmap)
{
    GeometryStartup();
    const TColorScheme S = FrameScheme(RGB(90, 140, 200));
    TDispMetrics M;
    M.SetLineScale(2);
    // The upper bound is included, and the loop relies on the enumerators between the two names
    // having consecutive values.
    for (int32_t Style = FS_Gol3D; Style <= FS_GolFlatOld; ++Style)
        for (float State : {0.0f, 1.0f})
            for (const TSize2& Z : Sizes) {
                auto A = Section(40, 24), B = Section(40, 24);
                // Right and bottom are exclusive, so a 1 x 1 entry covers just pixel (3, 2).
                const TRect R{3, 2, 3 + Z.W, 2 + Z.H};
                DrawBitmapFrameDC(TBtnFrameStyle(Style), *A->Canvas(), R, S, State, M);
                DrawBitmapFrame(TBtnFrameStyle(Style), *B, R, S, State, M);
                ASSERT_TRUE(SameColours(*A, *B,
                                        "style " + std::to_string(Style) + " state " + std::to_string(int(State)) +
                                            " " + std::to_string(Z.W) + "x" + std::to_string(Z.H)));
            }
}

TEST(FramesOnDevices, EveryClassicBorderDrawsAsOnTheBitmap)
{
    GeometryStartup();
    const TColorScheme S = FrameScheme(RGB(160, 150, 60));
    for (int32_t Style = 0; Style < BorderStyleCount; ++Style)
        for (const TSize2& Z : Sizes) {
            auto A = Section(40, 24), B = Section(40, 24);
            const TRect R{3, 2, 3 + Z.W, 2 + Z.H};
            DrawBorderDC(TQuickBorderStyle(Style), *A->Canvas(), R, S);
            DrawBorderDIB(TQuickBorderStyle(Style), *B, R, S);
            ASSERT_TRUE(SameColours(*A, *B,
                                    "border " + std::to_string(Style) + " " + std::to_string(Z.W) + "x" +
                                        std::to_string(Z.H)));
        }
}

TEST(FramesOnDevices, DrawingLeavesTheDeviceContextAsItWas)
{
    GeometryStartup();
    auto A = Section(20, 20);
    HDC DC = A->Canvas()->Handle();
    // Colour and position are set to values that differ from a fresh context's, so a renderer that
    // reset them to defaults instead of restoring them would fail.
    SetBkColor(DC, RGB(1, 2, 3));
    MoveToEx(DC, 7, 8, nullptr);
    HGDIOBJ Pen = GetCurrentObject(DC, OBJ_PEN);
    TFrameDesc Desc;
    Desc.FaceColor = RGB(100, 100, 100);
    Desc.Right = 12, Desc.Bottom = 10;
    Desc.Border = BorderStyleToEx(bsDouble);
    // The three styles draw in turn on one context without a reset between them, so state left
    // behind by an early one is still seen by the checks at the end.
    for (TBtnFrameStyle Style : {FS_GolGradient, FS_Engraved, FS_Glass}) {
        Desc.Style = Style;
        Desc.State = 1;
        DrawFrameDC(Desc, *A->Canvas());
    }
    POINT P{};
    GetCurrentPositionEx(DC, &P);
    EXPECT_EQ(P.x, 7);
    EXPECT_EQ(P.y, 8);
    EXPECT_EQ(GetBkColor(DC), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(DC, OBJ_PEN), Pen);
    RECT Clip{};
    // A clip region narrowed for drawing and not put back would shrink this box below the 20 x 20
    // bitmap.
    EXPECT_EQ(GetClipBox(DC, &Clip), SIMPLEREGION);
    EXPECT_EQ(Clip.right, 20);
    EXPECT_EQ(Clip.bottom, 20);
    // Nothing outside the frame's rectangle.
    for (int32_t Y = 0; Y < 20; ++Y)
        for (int32_t X = 0; X < 20; ++X) {
            // The frame covers columns 0 to 11 and rows 0 to 9.
            if (X < 12 && Y < 10) continue;
            ASSERT_EQ(A->GetPixel(X, Y) & 0xFFFFFF, Sentinel) << X << "," << Y;
        }
}
