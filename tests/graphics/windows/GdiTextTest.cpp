// Text through the platform's text output when the font cache cannot serve:
// presets whose files exist nowhere, no font cache library, the GDI text
// installed as the fallback; measured as drawn, in the caller's colour,
// opacity, origin and clip.
#include "graphics/DIBText.h"
#include "text/GdiText_win.h"
#include "text/QuickFont.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace {

// Tests pick lines by index, so the order matters: 1 and 2 are single-line samples, and 3 is long
// enough to wrap in a box 150 pixels wide.
const char16_t* const EditorLines[] = {
    u"HESK",
    u"This plugin doesn't have a 64 bit version.",
    u"Your settings have been saved.",
    u"Open this project in Sonvale 32 bit to use this plugin.",
};

// The panel's and the labels' colours as premultiplied opaque words.
constexpr uint32_t Panel = 0xFF31373B, Label = 0xFFBFC8CD;

// The start values are chosen so that the first pixel found replaces all four edges. With a Count
// of 0 the edges mean nothing, so check Empty before relying on them.
struct Ink {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;   // right/bottom exclusive
    int Count = 0;
    bool Empty() const { return Count == 0; }
};

// A row of the whole bitmap, whatever its origin.
uint8_t* Row(TDIB& Dib, int Y) { return Dib.Image()->Bits + ptrdiff_t(Y) * Dib.WidthBytes(); }

// Pixels that differ from Background.
Ink FindInk(TDIB& Dib, uint32_t Background = 0)
{
    Ink K;
    for (int Y = 0; Y < Dib.Height(); ++Y) {
        // The local variable hides the function of the same name, even in its own initializer,
        // hence the :: in front.
        const uint32_t* Row = reinterpret_cast<const uint32_t*>(::Row(Dib, Y));
        for (int X = 0; X < Dib.Width(); ++X)
            if (Row[X] != Background) {
                ++K.Count;
                K.Left = std::min(K.Left, X);
                K.Top = std::min(K.Top, Y);
                // The edge is exclusive: a single pixel in column 5 gives Left 5 and Right 6, a
                // width of 1.
                K.Right = std::max(K.Right, X + 1);
                K.Bottom = std::max(K.Bottom, Y + 1);
            }
    }
    return K;
}

// Writes through Row and so covers the whole bitmap, whatever origin or clip rectangle a test has
// set.
void Fill(TDIB& Dib, uint32_t C)
{
    for (int Y = 0; Y < Dib.Height(); ++Y) std::fill_n(reinterpret_cast<uint32_t*>(Row(Dib, Y)), Dib.Width(), C);
}

class GdiTextTest : public ::testing::Test {
protected:
    // Folders without any font file: every preset falls back.
    static void SetUpTestSuite()
    {
        // Resets the font cache's table, so text cannot be served from there. The presets and the
        // fallback are set up once for the whole suite and taken down in reverse order.
        FontCache = {};
        CreatePresets("C:\\NoSuchFolder\\Fonts\\", "C:\\NoSuchFolder\\Shared\\");
        InstallGdiText();
    }
    static void TearDownTestSuite()
    {
        RemoveGdiText();
        FreePresets();
    }
    static TQuickFont& Preset(const char* Name)
    {
        const int32_t I = FindPreset(Name);
        EXPECT_GE(I, 0) << Name;
        // EXPECT_GE records a missing preset but does not stop, and an ASSERT cannot be used in a
        // function that returns a value. A missing name, with a negative index, therefore falls
        // back to preset 0 in a test that has already failed.
        return *FontPresets.at(size_t(std::max(I, 0)));
    }

    // GoogleTest builds a new fixture for each test, so a moved origin or a clip rectangle does
    // not reach the next one. SetUp clears the pixels to 0, the background FindInk assumes by
    // default.
    TDIB Dib{420, 60, 32, true};
    void SetUp() override { Fill(Dib, 0); }
};

TEST_F(GdiTextTest, EveryLineIsMeasuredWhereItIsDrawn)
{
    const TRect Box{10, 8, 410, 48};
    struct Align {
        uint32_t Flags;
        const char* Name;
    } const Aligns[] = {{0, "left"}, {fontcache::TF_HCenter, "centre"}, {fontcache::TF_Right, "right"}};
    for (const char* Name : {"P_Normal", "P_LargeBold", "P_Small"}) {
        TQuickFont& F = Preset(Name);
        // Makes sure the preset has no font of its own; otherwise the fallback would not be what
        // is tested.
        ASSERT_FALSE(F.HasEngineFont());
        for (const Align& A : Aligns)
            for (const char16_t* Text : EditorLines) {
                SCOPED_TRACE(std::string(Name) + " " + A.Name + " line " + std::to_string(Text[0]));
                Fill(Dib, 0);
                const uint32_t Flags = A.Flags | fontcache::TF_NoPrefix;
                TRect M = Box;
                // Measuring writes its result into the rectangle, so each call starts from a fresh
                // copy of Box.
                DrawText(Dib, F, Text, M, Flags | fontcache::TF_Measure | fontcache::TF_InkBounds, 0, 0);
                TRect R = Box;
                DrawText(Dib, F, Text, R, Flags, Label, 256);
                const Ink K = FindInk(Dib);
                ASSERT_FALSE(K.Empty());
                // Measured with the ink, the box holds every drawn pixel,
                // and the ink fills most of its width.
                EXPECT_GE(K.Left, M.Left);
                EXPECT_LE(K.Right, M.Right);
                EXPECT_GE(K.Top, M.Top);
                EXPECT_LE(K.Bottom, M.Bottom);
                EXPECT_GE(K.Right - K.Left, M.Right - M.Left - 4);
                EXPECT_LE(M.Bottom - M.Top, int(F.Height()) * 2);
                // The extent the toolkit lays out with is the measured size,
                // rounded as TextExtent rounds (an odd width gains one).
                int32_t W = 0, H = 0;
                F.TextExtent(Text, W, H, Flags);
                // RoundHalfEven makes the width even. A width of 101 becomes 101.5 in double
                // arithmetic and rounds to 102, while 100 becomes 100.5 and rounds back to 100.
                EXPECT_EQ(W, RoundHalfEven(double(M.Right - M.Left) + 0.49999999999999994));
                EXPECT_EQ(H, M.Bottom - M.Top);
                // The line box, without the ink, is aligned in the box.
                TRect L = Box;
                DrawText(Dib, F, Text, L, Flags | fontcache::TF_Measure, 0, 0);
                switch (A.Flags) {
                case 0: EXPECT_EQ(L.Left, Box.Left); break;
                case fontcache::TF_Right: EXPECT_EQ(L.Right, Box.Right); break;
                // Compares the gaps on both sides. When the space left over is odd they differ by
                // one: a line of 101 in the 400 wide box leaves 149 and 150.
                default: EXPECT_LE(std::abs((L.Left - Box.Left) - (Box.Right - L.Right)), 1); break;
                }
                EXPECT_EQ(L.Top, Box.Top);
                EXPECT_LE(L.Right - L.Left, M.Right - M.Left);
            }
    }
}

TEST_F(GdiTextTest, VerticalPlacementAndWrapping)
{
    TQuickFont& F = Preset("P_Normal");
    const TRect Box{0, 0, 420, 60};
    struct Case {
        uint32_t Flags;
        const char* Name;
    } const Cases[] = {{0, "top"}, {fontcache::TF_VCenter, "centre"}, {fontcache::TF_VBottom, "bottom"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRect M = Box;
        DrawText(Dib, F, EditorLines[2], M, C.Flags | fontcache::TF_Measure, 0, 0);
        switch (C.Flags) {
        case 0: EXPECT_EQ(M.Top, 0); break;
        case fontcache::TF_VBottom: EXPECT_EQ(M.Bottom, 60); break;
        default: EXPECT_LE(std::abs(M.Top - (60 - M.Bottom)), 1); break;
        }
        Fill(Dib, 0);
        TRect R = Box;
        DrawText(Dib, F, EditorLines[2], R, C.Flags, Label, 256);
        const Ink K = FindInk(Dib);
        // This measurement leaves out TF_InkBounds, so the ink may pass the line box by a pixel at
        // the top or bottom.
        EXPECT_GE(K.Top, M.Top - 1);
        EXPECT_LE(K.Bottom, M.Bottom + 1);
    }

    // A narrow box with word wrapping: more lines, as measured.
    TRect One = Box, Wrapped{0, 0, 150, 60};
    DrawText(Dib, F, EditorLines[3], One, fontcache::TF_Measure, 0, 0);
    DrawText(Dib, F, EditorLines[3], Wrapped, fontcache::TF_WordWrap | fontcache::TF_Measure, 0, 0);
    // The single line is measured in the wide box first, so the wrapped height is judged against
    // the real line height and not a fixed number.
    EXPECT_GE(Wrapped.Bottom - Wrapped.Top, 2 * (One.Bottom - One.Top));
    EXPECT_LE(Wrapped.Right - Wrapped.Left, 150);
    Fill(Dib, 0);
    TRect R{0, 0, 150, 60};
    DrawText(Dib, F, EditorLines[3], R, fontcache::TF_WordWrap, Label, 256);
    const Ink K = FindInk(Dib);
    EXPECT_LE(K.Right, 151);
    EXPECT_GT(K.Bottom, One.Bottom + 2) << "the second line is drawn";
}

TEST_F(GdiTextTest, ColourOpacityAndPremultipliedCoverage)
{
    TQuickFont& F = Preset("P_LargeBold");
    // On the panel: every pixel between panel and label colour, some at it.
    Fill(Dib, Panel);
    TRect R{0, 0, 420, 60};
    DrawText(Dib, F, EditorLines[1], R, 0, Label, 256);
    int Ink = 0, Full = 0, Off = 0;
    for (int Y = 0; Y < Dib.Height(); ++Y)
        for (int X = 0; X < Dib.Width(); ++X) {
            const uint8_t* P = Row(Dib, Y) + X * 4;
            if (reinterpret_cast<const uint32_t*>(P)[0] == Panel) continue;
            ++Ink;
            // T is how far the pixel has moved from panel to label colour, judged by green. Green
            // 0x80 gives (128 - 55) / 145, about 0.50, so blue should be near 59 + 0.50 * 146 =
            // 132. Red and blue may differ by 3 for rounding, and alpha must stay 255.
            const double T = (P[1] - 0x37) / double(0xC8 - 0x37);   // by green
            Off += std::abs(P[0] - (0x3B + T * (0xCD - 0x3B))) > 3 || std::abs(P[2] - (0x31 + T * (0xBF - 0x31))) > 3 ||
                   P[3] != 255;
            Full += std::abs(P[1] - 0xC8) <= 8;
        }
    EXPECT_GT(Ink, 150);
    EXPECT_EQ(Off, 0) << "pixels off the line from panel to label colour";
    EXPECT_GT(Full, 30) << "stems reach the label colour";

    // On a transparent bitmap: alpha is the coverage, every colour byte
    // premultiplied by it; half opacity stays near half.
    struct Case {
        int32_t Opacity;
        // Limits for the strongest alpha found. An opacity of 128 out of 256 gives about 127, and
        // 272 must reach exactly 255. For 0 and below, -1 means that no pixel was drawn at all.
        int MinAlpha, MaxAlpha;
    } const Cases[] = {{256, 250, 255}, {272, 255, 255}, {128, 100, 129}, {0, -1, -1}, {-4, -1, -1}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Opacity);
        Fill(Dib, 0);
        TRect B{0, 0, 420, 60};
        DrawText(Dib, F, EditorLines[1], B, 0, Label, C.Opacity);
        int Max = -1, Bad = 0;
        for (int Y = 0; Y < Dib.Height(); ++Y)
            for (int X = 0; X < Dib.Width(); ++X) {
                const uint8_t* P = Row(Dib, Y) + X * 4;
                if (!P[3]) {
                    // A pixel without alpha must have no colour either, and in the others no
                    // colour byte may exceed the alpha, since it was multiplied by it.
                    Bad += P[0] || P[1] || P[2];
                    continue;
                }
                Max = std::max(Max, int(P[3]));
                Bad += P[0] > P[3] || P[1] > P[3] || P[2] > P[3];
            }
        EXPECT_EQ(Bad, 0);
        EXPECT_GE(Max, C.MinAlpha);
        EXPECT_LE(Max, C.MaxAlpha);
    }
}

TEST_F(GdiTextTest, OriginAndClipMoveAndLimitTheText)
{
    TQuickFont& F = Preset("P_Normal");
    TRect R{0, 0, 300, 40};
    DrawText(Dib, F, EditorLines[1], R, 0, Label, 256);
    const Ink Plain = FindInk(Dib);
    ASSERT_FALSE(Plain.Empty());

    Fill(Dib, 0);
    Dib.MoveOrigin(30, 12);
    R = {0, 0, 300, 40};
    DrawText(Dib, F, EditorLines[1], R, 0, Label, 256);
    const Ink Moved = FindInk(Dib);
    EXPECT_EQ(Moved.Left, Plain.Left + 30);
    EXPECT_EQ(Moved.Top, Plain.Top + 12);
    // FindInk scans the bitmap without regard to the origin, so the shift shows up in full. An
    // equal count means the text was moved and not cut off or drawn differently.
    EXPECT_EQ(Moved.Count, Plain.Count);
    Dib.MoveOrigin(-30, -12);

    struct Case {
        TRect Clip, Box;
        uint32_t Flags;
        // The area the ink has to stay in. Without TF_Clip only the clip rectangle counts; with it
        // the box does too. In the last case, columns 20 to 420 and 10 to 50 leave 20 to 50.
        TRect Limit;
    } const Cases[] = {
        {{0, 0, 60, 60}, {0, 0, 300, 40}, 0, {0, 0, 60, 60}},
        {{0, 6, 420, 60}, {0, 0, 300, 40}, 0, {0, 6, 420, 60}},
        {{0, 0, 420, 60}, {10, 0, 50, 40}, fontcache::TF_Clip, {10, 0, 50, 40}},
        {{20, 0, 420, 60}, {10, 0, 50, 40}, fontcache::TF_Clip, {20, 0, 50, 40}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Clip.Left * 1000 + C.Clip.Right);
        Fill(Dib, 0);
        Dib.SetClipRect(C.Clip);
        TRect B = C.Box;
        DrawText(Dib, F, EditorLines[1], B, C.Flags, Label, 256);
        // DrawText may narrow the clip while it draws but has to leave the caller's rectangle as
        // it found it.
        EXPECT_EQ(Dib.ClipRect(), C.Clip);
        const Ink K = FindInk(Dib);
        ASSERT_FALSE(K.Empty());
        EXPECT_GE(K.Left, C.Limit.Left);
        EXPECT_GE(K.Top, C.Limit.Top);
        EXPECT_LE(K.Right, C.Limit.Right);
        EXPECT_LE(K.Bottom, C.Limit.Bottom);
        Dib.ResetClip();
    }
}

TEST_F(GdiTextTest, PresetSizeAndWeightChooseThePlatformFont)
{
    auto Drawn = [&](const char* Name) {
        Fill(Dib, 0);
        TRect R{0, 0, 420, 60};
        DrawText(Dib, Preset(Name), EditorLines[2], R, 0, Label, 256);
        return FindInk(Dib);
    };
    const Ink Normal = Drawn("P_Normal"), Large = Drawn("P_Large"), Bold = Drawn("P_LargeBold");
    EXPECT_GT(Large.Bottom - Large.Top, Normal.Bottom - Normal.Top);
    EXPECT_GT(Large.Right - Large.Left, Normal.Right - Normal.Left);
    // Both presets draw the same line, so the pixel count compares weight. Bold needs over a tenth
    // more: with 1000 pixels in the large text, at least 1101.
    EXPECT_GT(Bold.Count, Large.Count * 11 / 10) << "bold strokes are heavier";

    const float M11 = Preset("P_Normal").GetMetricHeight(), M13 = Preset("P_Large").GetMetricHeight();
    EXPECT_GT(M11, 5);
    EXPECT_LT(M11, 11);
    EXPECT_GT(M13, M11);
    // Rows must be higher than the metric height, or the lines of a list would touch.
    EXPECT_GT(Preset("P_Normal").GetRowHeight(1), int(M11));
}

TEST_F(GdiTextTest, EmptyTextAndMissingTargetDrawNothing)
{
    TQuickFont& F = Preset("P_Normal");
    TRect R{0, 0, 420, 60};
    DrawText(Dib, F, u"", R, 0, Label, 256);
    EXPECT_TRUE(FindInk(Dib).Empty());
    // Starts at -1 so that the 0 and the line height below can only come from the call.
    int32_t W = -1, H = -1;
    F.TextExtent(u"", W, H);
    EXPECT_EQ(W, 0);
    EXPECT_GT(H, 8) << "an empty text is one line high";

    // Value-initialised, so the target stays null. Text, colour, full opacity and a box of 100 x
    // 20 are filled in, which leaves the missing target as the reason for the refusal.
    fontcache::TextJob Job{};
    const char16_t* Text = EditorLines[0];
    Job.Text = Text;
    Job.Opacity = 256;
    Job.Color = Label;
    Job.X2 = 100;
    Job.Y2 = 20;
    EXPECT_FALSE(GdiRenderText(F, Job)) << "no target";
}

} // namespace
