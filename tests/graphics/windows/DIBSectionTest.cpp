// Section stores against real GDI (under Wine on the build machines).
#include "graphics/DIBmp.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace {

// Checks bitmaps backed by a GDI section from both sides: what GDI draws is read back as pixels,
// and the handles, colour table and 16-bit masks the bitmap class sets up are queried from GDI
// itself. The tests reach GDI through DC() and Image()->Bitmap, and a null DC marks a memory-only
// store.
TEST(DIBSection, GdiDrawsIntoThePixelsTheProgramReads)
{
    TDIB D(8, 4, 32, false);
    ASSERT_NE(D.DC(), nullptr);
    EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(D.Image()->Bitmap)), DWORD(OBJ_BITMAP));
    std::memset(D.Bits(), 0, 8 * 4 * 4);
    ASSERT_TRUE(PatBlt(static_cast<HDC>(D.DC()), 2, 1, 3, 2, WHITENESS));
    // Bits flushes GDI first; rows are top-down.
    EXPECT_EQ(D.ScanLine(1)[2 * 4], 0xFF);
    // The blit starts at x = 2 and is 3 wide, so pixel 4 is its last column; at 4 bytes a pixel
    // this is that pixel's third byte.
    EXPECT_EQ(D.ScanLine(1)[4 * 4 + 2], 0xFF);
    EXPECT_EQ(D.ScanLine(0)[2 * 4], 0);
    EXPECT_EQ(D.ScanLine(3)[2 * 4], 0);
    EXPECT_EQ(D.ScanLine(1)[5 * 4], 0);

    TDIB M(8, 4, 32, true);
    EXPECT_EQ(M.DC(), nullptr);
    M.MakeSection();
    EXPECT_NE(M.DC(), nullptr);
}

TEST(DIBSection, FreeingAStoreDeletesItsGdiObjects)
{
    HGDIOBJ Bitmap;
    HDC DC;
    {
        TDIB D(4, 4, 24, false);
        Bitmap = static_cast<HGDIOBJ>(D.Image()->Bitmap);
        DC = static_cast<HDC>(D.DC());
        EXPECT_EQ(GetObjectType(DC), DWORD(OBJ_MEMDC));
        D.MakeMemoryOnly();
        EXPECT_EQ(D.DC(), nullptr);
    }
    // GetObjectType gives 0 for a handle that no longer names an object, so the raw handles had to
    // be copied out while the section still existed.
    EXPECT_EQ(GetObjectType(Bitmap), 0u);
    EXPECT_EQ(GetObjectType(DC), 0u);
}

TEST(DIBSection, ColourTableReachesTheSection)
{
    TDIB D(4, 1, 8, false);
    TRGBQuad T[256] = {};
    T[7] = {1, 2, 3, 0};
    D.SetColorTable(T);
    ASSERT_NE(D.DC(), nullptr);
    RGBQUAD Got[256] = {};
    ASSERT_EQ(GetDIBColorTable(static_cast<HDC>(D.DC()), 0, 256, Got), 256u);
    EXPECT_EQ(Got[7].rgbBlue, 1);
    EXPECT_EQ(Got[7].rgbRed, 3);
}

TEST(DIBSection, SixteenBitSectionsUseTheStoreMasks)
{
    TDIBmp D;
    D.PixelFormat = MakePixelFormat(5, 6, 5);
    D.SetSize(2, 1, 16);
    EXPECT_EQ(D.DC(), nullptr) << "the empty image's kind is memory-only";
    D.MakeSection();
    ASSERT_NE(D.DC(), nullptr);
    DIBSECTION S = {};
    ASSERT_EQ(GetObjectW(static_cast<HGDIOBJ>(D.Image()->Bitmap), sizeof S, &S), int(sizeof S));
    EXPECT_EQ(S.dsBitfields[0], 0xF800u);
    EXPECT_EQ(S.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(S.dsBm.bmBitsPixel, 16);
}

}  // namespace
