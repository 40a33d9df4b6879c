// The bitmap list: its frame size follows the strip, and the strip it holds
// is its own.
#include "graphics/BmpLists.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A strip of Frames frames of Size x Size, each frame filled with its index.
std::unique_ptr<TDIBmp> Strip(int32_t Frames, int32_t Size)
{
    auto S = std::make_unique<TDIBmp>(Frames * Size, Size, 32, true);
    for (int32_t Y = 0; Y < Size; ++Y)
        for (int32_t X = 0; X < Frames * Size; ++X) S->SetPixel(X, Y, 0xFF000000u | uint32_t(X / Size));
    S->SetILCount(Frames);
    return S;
}

TEST(DIBmpList, FrameSizeFollowsTheStrip)
{
    TDIBmpList L(nullptr);
    EXPECT_TRUE(L.Glyph()->GetEmpty());
    EXPECT_EQ(L.DefaultWidth, 0);
    EXPECT_EQ(L.DefaultHeight, 0);

    auto S = Strip(6, 16);
    S->DrawMode = dmAlphaBlend;
    L.SetGlyph(S.get());
    EXPECT_EQ(L.DefaultWidth, 16);
    EXPECT_EQ(L.DefaultHeight, 16);
    EXPECT_EQ(L.Glyph()->Width(), 96);
    EXPECT_EQ(L.Glyph()->ILCount(), 6);
    EXPECT_EQ(L.Glyph()->DrawMode, dmAlphaBlend);

    // Set directly, the values stay until the strip changes again.
    L.DefaultWidth = 5;
    L.DefaultHeight = 7;
    EXPECT_EQ(L.DefaultWidth, 5);
    L.Glyph()->SetILCount(3);
    EXPECT_EQ(L.DefaultWidth, 32);
    EXPECT_EQ(L.DefaultHeight, 16);

    // An empty bitmap (or none) leaves them as they were.
    TDIBmp Empty;
    L.SetGlyph(&Empty);
    EXPECT_TRUE(L.Glyph()->GetEmpty());
    EXPECT_EQ(L.DefaultWidth, 32);
    EXPECT_EQ(L.DefaultHeight, 16);
    L.SetGlyph(S.get());
    L.SetGlyph(nullptr);
    EXPECT_TRUE(L.Glyph()->GetEmpty());
    EXPECT_EQ(L.DefaultWidth, 16);
}

TEST(DIBmpList, ChangePixelsPerInchRescalesTheStrip)
{
    TDIBmpList L(nullptr);
    auto S = Strip(6, 16);
    L.SetGlyph(S.get());
    L.ChangePixelsPerInch(192);
    EXPECT_EQ(L.Glyph()->PixelsPerInch, 192);
    EXPECT_EQ(L.Glyph()->Width(), 192);
    EXPECT_EQ(L.Glyph()->Height(), 32);
    EXPECT_EQ(L.DefaultWidth, 32);
    EXPECT_EQ(L.DefaultHeight, 32);
    // Each frame is scaled on its own: the middle of frame 4 holds its index.
    EXPECT_EQ(L.Glyph()->GetPixel(4 * 32 + 16, 16) & 0xFF, 4u);
    EXPECT_EQ(S->Width(), 96) << "the passed strip is not scaled";
    // Back to where it was is a change too; the same value is none.
    L.ChangePixelsPerInch(192);
    EXPECT_EQ(L.Glyph()->Width(), 192);
}

TEST(DIBmpList, PassedBitmapStaysTheCallers)
{
    auto S = Strip(6, 16);
    const uint32_t Before = S->GetPixel(20, 3);
    {
        TDIBmpList L(nullptr);
        L.SetGlyph(S.get());
        ASSERT_EQ(L.Glyph()->GetPixel(20, 3), Before);

        // Pixels written through the passed bitmap afterwards.
        S->SetPixel(20, 3, 0xFF123456u);
        S->FillRect({0, 0, 16, 16}, 0xFFABCDEFu);
        EXPECT_EQ(L.Glyph()->GetPixel(20, 3), Before);
        EXPECT_EQ(L.Glyph()->GetPixel(5, 5), 0xFF000000u);
        // Its frame count and size.
        S->SetILCount(2);
        S->SetSize(10, 10, 32);
        EXPECT_EQ(L.Glyph()->ILCount(), 6);
        EXPECT_EQ(L.Glyph()->Width(), 96);
        EXPECT_EQ(L.DefaultWidth, 16);

        // Nor does drawing into the list's strip show in another list's.
        auto T = Strip(4, 8);
        TDIBmpList M(nullptr);
        L.SetGlyph(T.get());
        M.SetGlyph(L.Glyph());
        L.Glyph()->SetPixel(1, 1, 0xFF0000FFu);
        EXPECT_EQ(M.Glyph()->GetPixel(1, 1), 0xFF000000u);
        EXPECT_EQ(T->GetPixel(1, 1), 0xFF000000u);
        // Its own strip assigned to itself changes nothing.
        L.SetGlyph(L.Glyph());
        EXPECT_EQ(L.Glyph()->GetPixel(1, 1), 0xFF0000FFu);
        EXPECT_EQ(L.DefaultWidth, 8);
    }
    // The list never took the bitmap: it is still whole after the list went.
    EXPECT_EQ(S->Width(), 10);
    S->SetPixel(9, 9, 0xFF00FF00u);
    EXPECT_EQ(S->GetPixel(9, 9), 0xFF00FF00u);
}

TEST(DIBmpList, OwnerFreesTheList)
{
    auto* Owner = new TComponent(nullptr);
    auto* L = new TDIBmpList(Owner);
    L->SetName(L"Buttons");
    auto S = Strip(2, 4);
    L->SetGlyph(S.get());
    EXPECT_EQ(Owner->FindComponent(L"Buttons"), L);
    delete Owner;  // with the list and its strip; the sanitizers watch
    EXPECT_EQ(S->GetPixel(5, 0), 0xFF000001u);
}

}  // namespace
