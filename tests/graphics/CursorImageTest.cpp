// The font-drawn cursor pictures: the glyph table, the size rule, and the
// drawing through the font cache engine with the project's cursor font.
#include "text/QuickCursors.h"

#include "support/TextFixtures.h"
#include "graphics/DIBCursorOps.h"
#include "graphics/DIBmp.h"
#include "text/QuickFont.h"

#include <gtest/gtest.h>

using namespace texttest;

namespace {

uint8_t Alpha(uint32_t P) { return uint8_t(P >> 24); }

struct CursorFontSuite : RealFontSuite {
    static void SetUpTestSuite()
    {
        StartRealFonts("cursors");
        std::error_code E;
        fs::copy_file(fs::path(GLYPH_FONT_DIR) / "KVCursors.kvfont", Layout->SharedFonts / "KVCursors.kvfont",
                      fs::copy_options::overwrite_existing, E);
        ASSERT_FALSE(E) << E.message();
        DIBmpStartup();
    }
    static void TearDownTestSuite()
    {
        DIBmpShutdown();
        RealFontSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        Font = std::make_unique<TQuickFont>();
        Font->SetName("KVCursors.kvfont");
        Font->SetHinting(QFH_Internal);
        Font->SetWeightAspect(1.0f);
    }
    std::unique_ptr<TQuickFont> Font;
};

} // namespace

TEST(CursorTable, GlyphsOfIndicesAndTheDefaultByInputDevice)
{
    struct Case {
        int32_t Index, Device;
        uint16_t Glyph;
    } Cases[] = {
        {0, 0, 90}, {0, 1, 117}, {0, 2, 117}, {-2, 1, 90}, {-1, 0, 0}, {-4, 0, 0}, {-13, 0, 113},
        {-22, 0, 77}, {200, 0, 67}, {204, 0, 0}, {213, 0, 118}, {214, 0, 0}, {-23, 0, 0}, {1, 0, 0},
    };
    for (const Case& C : Cases) EXPECT_EQ(CursorGlyph(C.Index, C.Device), C.Glyph) << C.Index << "/" << C.Device;
}

TEST(CursorTable, SizeFromCursorsPPIAndTheGlyphHeight)
{
    struct Case {
        int32_t SysW, SysH, PPI, W, H, GlyphHeight;
    } Cases[] = {
        {32, 32, 0, 32, 32, 16},    {32, 32, 95, 32, 32, 16},    {32, 32, 96, 32, 32, 16},
        {32, 32, 144, 48, 48, 24},  {32, 32, 400, 133, 133, 64}, {48, 64, 0, 48, 64, 24},
        {16, 16, 0, 16, 16, 16},    {32, 32, 192, 64, 64, 32},
    };
    for (const Case& C : Cases) {
        int32_t W = 0, H = 0;
        CursorSizeFor(C.SysW, C.SysH, C.PPI, W, H);
        EXPECT_EQ(W, C.W) << C.PPI;
        EXPECT_EQ(H, C.H) << C.PPI;
        EXPECT_EQ(CursorGlyphHeight(W, H), C.GlyphHeight) << C.PPI;
    }
}

TEST_F(CursorFontSuite, EveryGlyphOfTheTableDrawsAnOutlinedWhiteShape)
{
    for (int32_t Height : {16, 24, 32, 48, 64})
        for (int32_t Index = LastStandardCursor; Index <= LastToolkitCursor; ++Index) {
            const uint16_t G = CursorGlyph(Index, 0);
            if (G == 0) continue;
            TCursorImage I;
            ASSERT_EQ(DrawCursorImage(*Font, G, -1, false, Height, I), TCursorDraw::Drawn) << G << " at " << Height;
            EXPECT_EQ(I.Size % 16, 0);
            EXPECT_LE(I.Size, MaxCursorSide);
            int White = 0, Black = 0;
            for (uint32_t P : I.Pixels) {
                if (Alpha(P) == 255 && (P & 0xFF) >= 0xC0 && ((P >> 8) & 0xFF) >= 0xC0 && ((P >> 16) & 0xFF) >= 0xC0)
                    ++White;
                // The outline is a little over a pixel wide: mostly partial.
                if (Alpha(P) >= 128 && (P & 0xFFFFFF) == 0) ++Black;
                // Straight alpha: a colour byte never exceeds 255 after
                // the division, and transparent pixels stay black.
                if (Alpha(P) == 0) {
                    EXPECT_EQ(P, 0u);
                }
            }
            EXPECT_GT(White, Height / 2) << G << " at " << Height;
            EXPECT_GT(Black, Height / 2) << G << " at " << Height;
        }
}

TEST_F(CursorFontSuite, TheArrowsTipIsAtTheHotspot)
{
    TCursorImage I;
    ASSERT_EQ(DrawCursorImage(*Font, 90, -1, false, 16, I), TCursorDraw::Drawn);
    EXPECT_EQ(I.Size, 32);
    EXPECT_EQ(I.HotX, I.OX);
    EXPECT_EQ(I.HotY, I.OY + 1);
    auto At = [&](int X, int Y) { return I.Pixels[size_t(Y) * size_t(I.Size) + size_t(X)]; };
    // The arrow's left edge runs down from the origin: fill right of it,
    // outline on it, nothing left of the outline.
    EXPECT_EQ(At(I.OX + 1, I.OY + 6), 0xFFFFFFFFu);
    EXPECT_EQ(Alpha(At(I.OX - 1, I.OY + 6)), 255);
    EXPECT_EQ(At(I.OX - 1, I.OY + 6) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(I.OX - 4, I.OY + 6), 0u);
    // The ink above the tip is the outline alone, within two pixels.
    for (int Y = 0; Y < I.OY - 2; ++Y) EXPECT_EQ(Alpha(At(I.OX, Y)), 0) << Y;
    // The fill's bottom right (the tail) is well inside the picture.
    EXPECT_EQ(Alpha(At(I.Size - 1, I.Size - 1)), 0);
}

TEST_F(CursorFontSuite, TheShadowMovesTheOriginByOneAndAddsSoftDarkPixels)
{
    TCursorImage Plain, Shadowed;
    ASSERT_EQ(DrawCursorImage(*Font, 90, -1, false, 16, Plain), TCursorDraw::Drawn);
    ASSERT_EQ(DrawCursorImage(*Font, 90, -1, true, 16, Shadowed), TCursorDraw::Drawn);
    EXPECT_EQ(Shadowed.OX, Plain.OX + 1);
    EXPECT_EQ(Shadowed.OY, Plain.OY + 1);
    auto SoftDark = [](const TCursorImage& I) {
        int N = 0;
        for (uint32_t P : I.Pixels)
            if (Alpha(P) > 0 && Alpha(P) < 128 && (P & 0xFFFFFF) == 0) ++N;
        return N;
    };
    EXPECT_GT(SoftDark(Shadowed), SoftDark(Plain) + 20);
    // Without the shadow, the pixels right of and below the outline stay
    // clear; with it they hold the shadow.
    auto Count = [](const TCursorImage& I) {
        int N = 0;
        for (uint32_t P : I.Pixels) N += Alpha(P) > 0;
        return N;
    };
    EXPECT_GT(Count(Shadowed), Count(Plain));
}

TEST_F(CursorFontSuite, AColourFillsTheGlyph)
{
    TCursorImage I;
    ASSERT_EQ(DrawCursorImage(*Font, 90, 0x3366CC, false, 16, I), TCursorDraw::Drawn);
    EXPECT_EQ(I.Pixels[size_t(I.OY + 6) * size_t(I.Size) + size_t(I.OX + 1)], 0xFF3366CCu);
}

TEST_F(CursorFontSuite, AMissingGlyphOrFontOrBitmapDrawsNothing)
{
    TCursorImage I;
    EXPECT_EQ(DrawCursorImage(*Font, 66, -1, false, 16, I), TCursorDraw::NoGlyph);   // no 'B' in the font
    EXPECT_EQ(I.Size, 0);
    TQuickFont Missing;
    Missing.SetName("NoSuchCursors.kvfont");
    EXPECT_EQ(DrawCursorImage(Missing, 90, -1, false, 16, I), TCursorDraw::NoFont);
    const TCursorBitmapOps Saved = CursorBitmapOps;
    CursorBitmapOps = {};
    EXPECT_EQ(DrawCursorImage(*Font, 90, -1, false, 16, I), TCursorDraw::NoBitmap);
    CursorBitmapOps = Saved;
    EXPECT_TRUE(I.Pixels.empty());
}

// An engine that reports bounds a test chooses: a font with huge glyph
// bounds must not ask for a huge bitmap.
TEST(CursorImage, HugeBoundsAreSkippedAndTheSideIsCapped)
{
    FakeEngine::Bind();
    DIBmpStartup();
    FontLayout L(false, "cursor-bounds");
    L.Touch(L.System / "Odd.kvfont");
    AddFontFolder(L.SystemFolder());
    struct Case {
        double X1, Y1, X2, Y2;
        TCursorDraw Result;
        int32_t Size;
    } Cases[] = {
        {-2, -3, 10, 17, TCursorDraw::Drawn, 32},
        {0, -20, 250, 0, TCursorDraw::Drawn, 256},
        {0, -20, 257, 0, TCursorDraw::TooLarge, 0},
        {-300, -10, 10, 10, TCursorDraw::TooLarge, 0},
        {-1e9, -1e9, 1e9, 1e9, TCursorDraw::TooLarge, 0},
        {0, 0, 1e300, 1e300, TCursorDraw::TooLarge, 0},
        {0, 0, 0.5, 0.5, TCursorDraw::NoGlyph, 0},
    };
    for (const Case& C : Cases) {
        FakeEngine::X1 = C.X1, FakeEngine::Y1 = C.Y1, FakeEngine::X2 = C.X2, FakeEngine::Y2 = C.Y2;
        TQuickFont F;
        F.SetName("Odd.kvfont");
        TCursorImage I;
        EXPECT_EQ(DrawCursorImage(F, 90, -1, false, 16, I), C.Result) << C.X1 << " " << C.X2;
        EXPECT_EQ(I.Size, C.Size) << C.X1 << " " << C.X2;
    }
    DIBmpShutdown();
    FontCache = {};
}
