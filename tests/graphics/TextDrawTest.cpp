// Text measured and drawn into bitmaps with the presets over real font
// files (Open Sans in the shared fonts folder) and the font cache engine.
#include "support/Ink.h"
#include "support/TextFixtures.h"

#include "graphics/DIBText.h"

#include <cmath>
#include <memory>

using namespace texttest;

namespace {

const char16_t* const EditorLines[] = {
    u"HESK",
    u"This plugin doesn't have a 64 bit version.",
    u"Your settings have been saved.",
    u"Open this project in Sonvale 32 bit to use this plugin.",
};

constexpr uint32_t Blue = 0xFF2040C0;   // 0xAARRGGBB

class TextDrawTest : public RealFontSuite {
protected:
    static void SetUpTestSuite() { StartRealFonts("draw"); }

    TDIB Dib{400, 120, 32, true};
    void SetUp() override { ClearDib(Dib); }
};

// Every premultiplied pixel is the colour scaled by its own alpha.
void ExpectColour(TDIB& Dib, uint32_t C)
{
    const int B = C & 0xFF, G = (C >> 8) & 0xFF, R = (C >> 16) & 0xFF;
    int Checked = 0;
    for (int Y = 0; Y < Dib.Height(); ++Y) {
        const uint8_t* P = Dib.Image()->Bits + ptrdiff_t(Y) * Dib.WidthBytes();
        for (int X = 0; X < Dib.Width(); ++X, P += 4) {
            if (P[3] == 0) continue;
            ++Checked;
            ASSERT_NEAR(P[0], B * P[3] / 255.0, 1.5) << X << "," << Y;
            ASSERT_NEAR(P[1], G * P[3] / 255.0, 1.5) << X << "," << Y;
            ASSERT_NEAR(P[2], R * P[3] / 255.0, 1.5) << X << "," << Y;
        }
    }
    EXPECT_GT(Checked, 0);
}

TEST_F(TextDrawTest, EditorLinesLandInsideTheirMeasuredBounds)
{
    for (const char* Name : {"P_Normal", "P_LargeBold"}) {
        TQuickFont& F = Preset(Name);
        for (const char16_t* Text : EditorLines) {
            SCOPED_TRACE(std::string(Name) + " line of " + std::to_string(std::char_traits<char16_t>::length(Text)));
            ClearDib(Dib);
            int32_t W, H;
            F.TextExtent(Text, W, H);
            ASSERT_GT(W, 4 * int32_t(std::char_traits<char16_t>::length(Text)) - 8);
            ASSERT_LT(W, 390);
            EXPECT_GE(H, int32_t(F.Height()));
            EXPECT_LE(H, int32_t(F.Height()) * 2);
            TRect R{5, 10, 5 + W, 10 + H};
            DrawText(Dib, F, Text, R, 0, Blue, 256);
            Ink K = FindInk(Dib);
            ASSERT_FALSE(K.Empty());
            EXPECT_LE(K.Right, 5 + W);
            EXPECT_LE(K.Bottom, 10 + H);
            // The ink bounds of the same box hold every drawn pixel; an
            // emboldened stem may reach left of the pen's start.
            TDoubleRect M{5, 10, 5.0 + W, 10.0 + H};
            DrawTextF(Dib, F, Text, M, fontcache::TF_Measure | fontcache::TF_InkBounds, 0, 0);
            EXPECT_GE(K.Left, std::floor(M.Left));
            EXPECT_GE(K.Top, std::floor(M.Top));
            EXPECT_LE(K.Right, std::ceil(M.Right));
            EXPECT_LE(K.Bottom, std::ceil(M.Bottom));
            EXPECT_GE(M.Left, 4.0);
            EXPECT_GE(M.Top, 10.0);
            // Legible: the ink spans most of the measured width and the
            // capitals' height.
            EXPECT_GT(K.Right - K.Left, W * 3 / 4);
            EXPECT_GE(K.Bottom - K.Top, int(F.GetMetricHeight()));
            EXPECT_FALSE(FindInk(Dib, 200).Empty()) << "no stem is drawn solid";
            ExpectColour(Dib, Blue);
        }
    }
    // Bold is wider than regular for the same text.
    int32_t WN, WB, H;
    Preset("P_Large").TextExtent(EditorLines[2], WN, H);
    Preset("P_LargeBold").TextExtent(EditorLines[2], WB, H);
    EXPECT_GT(WB, WN);
}

TEST_F(TextDrawTest, CentringFlagsCentreTheText)
{
    TQuickFont& F = Preset("P_Normal");
    const TRect Box{0, 0, 400, 120};
    for (const char16_t* Text : EditorLines) {
        ClearDib(Dib);
        TRect R = Box;
        DrawText(Dib, F, Text, R, fontcache::TF_HCenter | fontcache::TF_VCenter, Blue, 256);
        Ink K = FindInk(Dib, 64);
        ASSERT_FALSE(K.Empty());
        EXPECT_NEAR(K.CentreX(), 200, 2.0);
        EXPECT_NEAR(K.CentreY(), 60, 4.0);

        TRect M = Box;
        DrawText(Dib, F, Text, M, fontcache::TF_HCenter | fontcache::TF_VCenter | fontcache::TF_Measure, 0, 0);
        EXPECT_NEAR((M.Left + M.Right) / 2.0, 200, 1.0);
        EXPECT_NEAR((M.Top + M.Bottom) / 2.0, 60, 1.0);
        EXPECT_LE(M.Left, K.Left);
        EXPECT_GE(M.Right, K.Right);
        int32_t W, H;
        F.TextExtent(Text, W, H);
        EXPECT_NEAR(M.Right - M.Left, W, 2);
    }
    // Right alignment puts the ink at the right edge.
    ClearDib(Dib);
    TRect R = Box;
    DrawText(Dib, F, EditorLines[2], R, fontcache::TF_Right, Blue, 256);
    Ink K = FindInk(Dib);
    EXPECT_GE(K.Right, 396);
    EXPECT_LE(K.Right, 400);
}

// The glyphs of a line sit where the same glyphs drawn alone sit: the
// start of a line is the drawing of its first word.
TEST_F(TextDrawTest, GlyphsLandWhereTheirPrefixPutsThem)
{
    TQuickFont& F = Preset("P_Normal");
    TDIB Word{400, 120, 32, true};
    ClearDib(Word);
    TRect R{7, 20, 400, 120};
    DrawText(Dib, F, u"Your settings have been saved.", R, 0, Blue, 256);
    R = {7, 20, 400, 120};
    DrawText(Word, F, u"Your", R, 0, Blue, 256);
    int32_t W, H;
    F.TextExtent(u"You", W, H);
    Ink K = FindInk(Word);
    ASSERT_FALSE(K.Empty());
    int Compared = 0;
    for (int Y = 0; Y < 120; ++Y)
        for (int X = 0; X < 7 + W - 1; ++X) {
            const uint32_t* A = reinterpret_cast<const uint32_t*>(Dib.Image()->Bits + Y * Dib.WidthBytes()) + X;
            const uint32_t* B = reinterpret_cast<const uint32_t*>(Word.Image()->Bits + Y * Word.WidthBytes()) + X;
            ASSERT_EQ(*A, *B) << X << "," << Y;
            Compared += *A != 0;
        }
    EXPECT_GT(Compared, 20);
}

TEST_F(TextDrawTest, OriginAndClipMoveAndLimitTheText)
{
    TQuickFont& F = Preset("P_Normal");
    TRect R{0, 0, 300, 40};
    DrawText(Dib, F, EditorLines[1], R, 0, Blue, 256);
    const Ink Plain = FindInk(Dib);

    // Origin (30, 12): the same rectangle lands 30 right and 12 down.
    ClearDib(Dib);
    Dib.MoveOrigin(30, 12);
    R = {0, 0, 300, 40};
    DrawText(Dib, F, EditorLines[1], R, 0, Blue, 256);
    Ink Moved = FindInk(Dib);
    EXPECT_EQ(Moved.Left, Plain.Left + 30);
    EXPECT_EQ(Moved.Top, Plain.Top + 12);
    EXPECT_EQ(Moved.Count, Plain.Count);
    Dib.MoveOrigin(-30, -12);

    // A clip rectangle cuts the text; flag 0x40000 cuts it to the box too
    // and puts the clip back afterwards.
    struct Case {
        TRect Clip;
        TRect Box;
        uint32_t Flags;
        TRect Limit;
    } const Cases[] = {
        {{0, 0, 60, 120}, {0, 0, 300, 40}, 0, {0, 0, 60, 120}},
        {{0, 6, 400, 120}, {0, 0, 300, 40}, 0, {0, 6, 400, 120}},
        {{0, 0, 400, 120}, {10, 0, 50, 40}, fontcache::TF_Clip, {10, 0, 50, 40}},
        {{20, 0, 400, 120}, {10, 0, 50, 40}, fontcache::TF_Clip, {20, 0, 50, 40}},
    };
    for (const Case& C : Cases) {
        ClearDib(Dib);
        Dib.SetClipRect(C.Clip);
        TRect B = C.Box;
        DrawText(Dib, F, EditorLines[1], B, C.Flags, Blue, 256);
        EXPECT_EQ(Dib.ClipRect(), C.Clip);
        Ink K = FindInk(Dib);
        ASSERT_FALSE(K.Empty()) << C.Clip.Right;
        EXPECT_GE(K.Left, C.Limit.Left);
        EXPECT_GE(K.Top, C.Limit.Top);
        EXPECT_LE(K.Right, C.Limit.Right);
        EXPECT_LE(K.Bottom, C.Limit.Bottom);
        Dib.ResetClip();
    }

    // A box outside the clip: nothing drawn, a measurement gives zeros.
    ClearDib(Dib);
    Dib.SetClipRect({0, 0, 100, 100});
    TRect Out{200, 0, 300, 40};
    DrawText(Dib, F, EditorLines[1], Out, fontcache::TF_Clip | fontcache::TF_Measure, Blue, 256);
    EXPECT_EQ(Out, (TRect{}));
    EXPECT_EQ(Dib.ClipRect(), (TRect{0, 0, 100, 100}));
    Dib.ResetClip();
}

TEST_F(TextDrawTest, OpacityAndTargetDepth)
{
    TQuickFont& F = Preset("P_LargeBold");
    for (int32_t Opacity : {0, -5}) {
        TRect R{0, 0, 400, 120};
        DrawText(Dib, F, EditorLines[0], R, 0, Blue, Opacity);
        EXPECT_TRUE(FindInk(Dib).Empty()) << Opacity;
    }
    TRect R{0, 0, 400, 120};
    DrawText(Dib, F, EditorLines[0], R, 0, Blue, 128);
    Ink Half = FindInk(Dib);
    ASSERT_FALSE(Half.Empty());
    EXPECT_TRUE(FindInk(Dib, 130).Empty());
    EXPECT_FALSE(FindInk(Dib, 120).Empty());

    // The engine writes 32-bit pixels only: a 24-bit bitmap is left alone
    // but still measured.
    TDIB Rgb{64, 32, 24, true};
    for (int Y = 0; Y < 32; ++Y) std::fill_n(Rgb.Image()->Bits + Y * Rgb.WidthBytes(), 64 * 3, uint8_t(7));
    R = {0, 0, 64, 32};
    DrawText(Rgb, F, EditorLines[0], R, 0, Blue, 256);
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 64 * 3; ++X) ASSERT_EQ(Rgb.Image()->Bits[Y * Rgb.WidthBytes() + X], 7);
    R = {0, 0, 64, 32};
    DrawText(Rgb, F, EditorLines[0], R, fontcache::TF_Measure, 0, 0);
    EXPECT_GT(R.Right - R.Left, 10);
}

TEST_F(TextDrawTest, YOffsetMovesTheTextDown)
{
    TQuickFont F;
    F.SetName("P_Normal");
    TDoubleRect R{0, 0, 400, 120};
    DrawTextF(Dib, F, EditorLines[2], R, 0, Blue, 256);
    const Ink Before = FindInk(Dib);
    TDoubleRect Plain{0, 0, 400, 120};
    DrawTextF(Dib, F, EditorLines[2], Plain, fontcache::TF_Measure, 0, 0);

    F.YOffset = 5;
    ClearDib(Dib);
    R = {0, 0, 400, 120};
    DrawTextF(Dib, F, EditorLines[2], R, 0, Blue, 256);
    EXPECT_EQ(FindInk(Dib).Top, Before.Top + 5);
    // Measured in the caller's coordinates the offset cancels; from the
    // top edge (0x200000 alone) it shows.
    TDoubleRect M{0, 0, 400, 120}, T{0, 0, 400, 120};
    DrawTextF(Dib, F, EditorLines[2], M, fontcache::TF_Measure, 0, 0);
    DrawTextF(Dib, F, EditorLines[2], T, fontcache::TF_MeasureTop, 0, 0);
    EXPECT_EQ(M, Plain);
    EXPECT_DOUBLE_EQ(T.Top, Plain.Top + 5);
    EXPECT_DOUBLE_EQ(T.Bottom, Plain.Bottom + 5);
    EXPECT_DOUBLE_EQ(T.Left, Plain.Left);
}

TEST_F(TextDrawTest, MissingFontFileDrawsNothingAndNeverFails)
{
    TQuickFont& Glyphs = Preset("P_KVGlyphs");
    EXPECT_EQ(Glyphs.FileName(), Layout->SystemFolder() + "KVGlyphsEx.kvfont");
    TRect R{0, 0, 400, 120};
    DrawText(Dib, Glyphs, u"A", R, 0, Blue, 256);
    EXPECT_TRUE(FindInk(Dib).Empty());
    int32_t W = -1, H = -1;
    Glyphs.TextExtent(u"A", W, H);
    EXPECT_EQ(W, 0);
}

} // namespace
