// The engine's layout of "P_Normal" against FreeType's unhinted layout of
// the same Open Sans text: every pen position (advances plus kerning) and
// the ink of the whole line within a pixel. A drift here means the engine
// scales, kerns or places glyphs differently from the font's own metrics.
#include "support/TextFixtures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace texttest;

namespace {

// Lays out three sentences twice and compares the results: FreeTypePens walks FreeType glyph by
// glyph, while EnginePen and EngineInk submit jobs to the engine. SetUp opens one font file on
// both sides at the size in Params, so it has to succeed before a helper runs. Pens are compared
// as fractional pixels after each character, ink as pixel boxes that share OriginX and Baseline.
const char16_t* const Lines[] = {
    u"This plugin doesn't have a 64 bit version.",
    u"Your settings have been saved.",
    u"Open this project in Sonvale 32 bit to use this plugin.",
};

constexpr double BigBox = 1048576.0;
// EngineInk sees only what falls inside this canvas, while FreeType's box is computed without
// clipping, so a longer sentence or larger font needs a larger canvas for the bounds to stay
// comparable.
constexpr int CanvasW = 480, CanvasH = 48, OriginX = 10, Baseline = 30;

// Half-open pixel bounds: one pixel at (3, 5) gives 3, 5, 4, 6. The inverted start values let the
// first Add set all four sides, and an untouched box counts as empty.
struct Box {
    int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;
    void Add(int L, int T, int R, int B)
    {
        Left = std::min(Left, L), Top = std::min(Top, T), Right = std::max(Right, R), Bottom = std::max(Bottom, B);
    }
    bool Empty() const { return Right <= Left; }
};

class FreeTypeAgreement : public RealFontSuite {
protected:
    static void SetUpTestSuite() { StartRealFonts("freetype"); }

    void SetUp() override
    {
        const TQuickFont& P = Preset("P_Normal");
        Params = P.Params();
        // The file is named directly rather than taken from the preset, which points at Segoe UI
        // on systems that have it.
        File = (OpenSansFolder() / "OpenSans-Regular.ttf").string();
        Engine = ::FontCache_AcquireFont(File.c_str(), &Params);
        ASSERT_NE(Engine, nullptr);
        ASSERT_EQ(FT_Init_FreeType(&Lib), 0);
        ASSERT_EQ(FT_New_Face(Lib, File.c_str(), 0, &Face), 0);
        // At 72 dpi a point is a pixel, so these are pixel sizes in 26.6: height 11 with aspect
        // 0.96 gives 676 wide and 704 high.
        ASSERT_EQ(FT_Set_Char_Size(Face, FT_F26Dot6(std::lround(Params.Height * Params.Aspect * 64)),
                                   FT_F26Dot6(std::lround(Params.Height * 64)), 72, 72),
                  0);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, hence the null checks. The face
        // goes first because closing the library destroys its faces.
        if (Face) FT_Done_Face(Face);
        if (Lib) FT_Done_FreeType(Lib);
        if (Engine) Engine->Ops->Release(Engine);
    }

    // The engine's width of the first N characters: the pen after the last
    // one's advance.
    double EnginePen(const char16_t* Text, size_t N)
    {
        // The copy puts a terminator after N characters, which is how the job is told where to
        // stop.
        std::u16string Prefix(Text, N);
        fontcache::TextJob J{};
        J.X2 = J.Y2 = BigBox;
        J.Text = Prefix.c_str();
        J.Flags = fontcache::TF_Measure | fontcache::TF_NoPrefix | fontcache::TF_SingleLine;
        J.YSpacing = 1;
        J.MaxXSpacing = 8;
        EXPECT_EQ(Engine->Ops->RenderText(Engine, &J), 1);
        return J.X2 - J.X1;
    }

    // FreeType's pens after each character (26.6 unhinted), and the ink of
    // the line drawn from OriginX on Baseline.
    std::vector<double> FreeTypePens(const char16_t* Text, Box& Ink)
    {
        std::vector<double> Pens;
        long Pen = 0;
        // Index 0 is the missing glyph, so neither the first character nor one after a missing
        // glyph is kerned.
        FT_UInt Prev = 0;
        for (const char16_t* C = Text; *C; ++C) {
            const FT_UInt G = FT_Get_Char_Index(Face, *C);
            if (Prev && FT_HAS_KERNING(Face)) {
                FT_Vector K{};
                FT_Get_Kerning(Face, Prev, G, FT_KERNING_UNFITTED, &K);
                Pen += K.x;
            }
            // Only the fraction of the pen goes into the outline; whole pixels are added to X
            // below. Pen 100 is 1 pixel and 36/64. The transform takes effect on loading, so it
            // must be set first.
            FT_Vector Shift{Pen & 63, 0};
            FT_Set_Transform(Face, nullptr, &Shift);
            EXPECT_EQ(FT_Load_Glyph(Face, G, FT_LOAD_NO_HINTING), 0);
            EXPECT_EQ(FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL), 0);
            const FT_Bitmap& B = Face->glyph->bitmap;
            Box Glyph;
            for (unsigned Row = 0; Row < B.rows; ++Row)
                for (unsigned Col = 0; Col < B.width; ++Col)
                    if (B.buffer[ptrdiff_t(Row) * B.pitch + Col])
                        Glyph.Add(int(Col), int(Row), int(Col) + 1, int(Row) + 1);
            // A space has no ink, and its untouched INT_MAX bounds would overflow in the sums
            // below.
            if (!Glyph.Empty()) {
                const int X = OriginX + int(Pen >> 6) + Face->glyph->bitmap_left;
                const int Y = Baseline - Face->glyph->bitmap_top;
                Ink.Add(X + Glyph.Left, Y + Glyph.Top, X + Glyph.Right, Y + Glyph.Bottom);
            }
            // An advance of 6.5 pixels is 425984 in 16.16 and 416 here. Rounding costs at most
            // 1/128 pixel per character.
            Pen += std::lround(Face->glyph->linearHoriAdvance / 1024.0); // 16.16 to 26.6
            Pens.push_back(Pen / 64.0);
            Prev = G;
        }
        // The transform stays with the face, which the next sentence uses again.
        FT_Set_Transform(Face, nullptr, nullptr);
        return Pens;
    }

    // The engine's ink of the line drawn with its first baseline on Baseline.
    Box EngineInk(const char16_t* Text)
    {
        std::vector<uint32_t> Pixels(size_t(CanvasW) * CanvasH, 0);
        fontcache::TextJob J{};
        J.Target = reinterpret_cast<uint8_t*>(Pixels.data());
        J.Stride = CanvasW * 4;
        J.ClipWidth = CanvasW;
        J.ClipHeight = CanvasH;
        J.X1 = OriginX;
        J.Y1 = Baseline;
        J.X2 = J.Y2 = BigBox;
        J.Text = Text;
        J.Color = 0xFF000000;
        J.Opacity = 256;
        J.Flags = fontcache::TF_VBaseline | fontcache::TF_NoPrefix | fontcache::TF_SingleLine;
        J.YSpacing = 1;
        J.MaxXSpacing = 8;
        EXPECT_EQ(Engine->Ops->RenderText(Engine, &J), 1);
        Box Ink;
        // The buffer starts at zero and the text is opaque black, so a non-zero top byte marks
        // ink, however faint.
        for (int Y = 0; Y < CanvasH; ++Y)
            for (int X = 0; X < CanvasW; ++X)
                if (Pixels[size_t(Y) * CanvasW + X] >> 24) Ink.Add(X, Y, X + 1, Y + 1);
        return Ink;
    }

    fontcache::FontParams Params{};
    std::string File;
    fontcache::EngineFont* Engine = nullptr;
    FT_Library Lib = nullptr;
    FT_Face Face = nullptr;
};

TEST_F(FreeTypeAgreement, PenPositionsAgreeWithinAPixel)
{
    for (const char16_t* Text : Lines) {
        SCOPED_TRACE(std::string(Text, Text + std::char_traits<char16_t>::length(Text)));
        Box Ignored;
        const std::vector<double> Pens = FreeTypePens(Text, Ignored);
        // Guards the indexing below and Pens.back().
        ASSERT_EQ(Pens.size(), std::char_traits<char16_t>::length(Text));
        double Worst = 0;
        for (size_t I = 0; I < Pens.size(); ++I) {
            const double Engine = EnginePen(Text, I + 1);
            EXPECT_NEAR(Engine, Pens[I], 1.0) << "after character " << I;
            Worst = std::max(Worst, std::fabs(Engine - Pens[I]));
        }
        // Not a vacuous agreement: the line is as long as FreeType says.
        EXPECT_GT(Pens.back(), 100.0);
        RecordProperty("worst_pen_difference", std::to_string(Worst));
    }
}

TEST_F(FreeTypeAgreement, InkBoundsAgreeWithinAPixel)
{
    for (const char16_t* Text : Lines) {
        SCOPED_TRACE(std::string(Text, Text + std::char_traits<char16_t>::length(Text)));
        Box Ft;
        FreeTypePens(Text, Ft);
        const Box Eng = EngineInk(Text);
        ASSERT_FALSE(Ft.Empty());
        ASSERT_FALSE(Eng.Empty());
        EXPECT_NEAR(Eng.Left, Ft.Left, 1);
        EXPECT_NEAR(Eng.Right, Ft.Right, 1);
        EXPECT_NEAR(Eng.Top, Ft.Top, 1);
        EXPECT_NEAR(Eng.Bottom, Ft.Bottom, 1);
    }
}

} // namespace
