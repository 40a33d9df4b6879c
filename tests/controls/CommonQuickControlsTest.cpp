// The common controls on real windows: labels read from form descriptions
// and painted by their paint root with real fonts, the selector's range,
// the bordered control's window frame, relative dragging driven by a
// scripted cursor, and the "High Visibility" setting.
#include "controls/CommonQuickControls.h"

#include "support/PaintRootPanel.h"
#include "support/TextFixtures.h"
#include "formlib/Application.h"
#include "formlib/FormReader.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBmp.h"
#include "system/OptionalFunctions.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"
#include "text/QuickFont_win.h"
#include "text/QuickFont.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A paint root that fills itself with its Color, as the editor's panel does.
struct TRGB {
    // Plain ints, so the difference of two channels can go below zero before Distance takes its
    // absolute value.
    int R, G, B;
};

// Reads a 32-bit pixel, whose bytes lie in the order blue, green, red, so red is P[2]. X and Y are
// not checked and must lie inside the bitmap.
TRGB PixelAt(TDIB& D, int X, int Y)
{
    const uint8_t* P = D.ScanLine(Y) + X * 4;
    return {P[2], P[1], P[0]};
}

// Sums the absolute channel differences: 0 means the same colour and 765 is the largest result.
// PanelRGB against LabelFontRGB gives 142 + 145 + 146 = 433.
int Distance(TRGB A, TRGB B) { return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B); }

// The pixels of a picture that differ from its background colour.
struct TInk {
    // The edges start out reversed, so the first differing pixel sets all four through min and
    // max. With no ink they keep these extremes, and Right - Left would overflow, so test Empty()
    // before using them.
    int Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN;   // right/bottom exclusive
    int Count = 0;
    TRGB Strongest{};   // the pixel farthest from the background
    int StrongestDistance = 0;
    bool Empty() const { return Count == 0; }
};

// Scans Area row by row, with its right and bottom edges exclusive. Area is not clipped to the
// bitmap, so the caller must pass a rectangle that lies inside it.
TInk InkOf(TDIB& D, TRGB Back, const TRect& Area)
{
    TInk K;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X) {
            TRGB P = PixelAt(D, X, Y);
            int Dist = Distance(P, Back);
            if (Dist == 0) continue;
            ++K.Count;
            K.Left = std::min(K.Left, X);
            K.Top = std::min(K.Top, Y);
            // The extra one makes the edge exclusive: a single ink pixel at X = 7 gives Left 7 and
            // Right 8, a width of 1.
            K.Right = std::max(K.Right, X + 1);
            K.Bottom = std::max(K.Bottom, Y + 1);
            // The strict comparison keeps the first pixel found when several are equally far from
            // the background.
            if (Dist > K.StrongestDistance) {
                K.StrongestDistance = Dist;
                K.Strongest = P;
            }
        }
    return K;
}

// A TColor holds red in its lowest byte: 3880753 is 0x3B3731, which reads as 31 37 3B. The TRGB
// twin below must be changed together with it, and so must the number in EditorDescription.
constexpr TColor PanelColor = 3880753;   // RGB 31 37 3B
constexpr TRGB PanelRGB{0x31, 0x37, 0x3B};
constexpr TColor LabelFontColor = 13486271;   // RGB BF C8 CD
constexpr TRGB LabelFontRGB{0xBF, 0xC8, 0xCD};

// The editor's panel with its plug-in name and message lines.
constexpr const char* EditorDescription = R"(
Panel: TPaintRootPanel {
  Left = 0
  Top = 0
  Width = 346
  Height = 140
  Color = 3880753
  lblName: TQuickLabel {
    Left = 5
    Top = 40
    Width = 336
    Height = 18
    Alignment = taCenter
    Caption = "Dummy"
    Options = [loTransparent, loNoFlicker, loNoClicks]
    ParentFont = false
    QuickFont.Name = "P_LargeBold"
    QuickFont.Color = 13486271
  }
  lblMessage1: TQuickLabel {
    Left = 5
    Top = 70
    Width = 336
    Height = 15
    Alignment = taCenter
    Caption = "This plugin doesn't have a 64 bit version."
    Options = [loTransparent, loNoFlicker, loNoClicks]
    ParentFont = false
    QuickFont.Name = "P_Normal"
    QuickFont.Color = 13486271
  }
}
)";

// Fixture for the tests that need real windows. The libraries and fonts are set up once for the
// suite, while each test gets its own host window and fills it through ReadPanel or MakePanel,
// which have to run before NewLabel, Label or Picture use Panel.
class CommonControls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FormLibStartup();
        CreateDispMetrics();
        DIBmpStartup();
        RegisterCommonControlClasses();
        RegisterPaintRootPanel();
        Layout = std::make_unique<texttest::FontLayout>(true, "labels");
        // The cache is emptied and its acquire function set before BuildPresets runs, so the
        // presets are built with that function in place.
        FontCache = {};
        FontCache.AcquireFont = ::FontCache_AcquireFont;
        Layout->BuildPresets();
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the set-up: the layout first, then the cache's
        // function, and the form library last.
        Layout.reset();
        FontCache = {};
        FormLibShutdown();
    }

    void SetUp() override
    {
        // The host has to be visible: the border tests draw and read pixels through window DCs,
        // and a child of a hidden window has no visible area to draw on. At 400 x 200 it has room
        // for the largest panel used, 400 x 100 or 346 x 140.
        Host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(Host, nullptr);
    }
    void TearDown() override
    {
        // The panel goes before its host, because DestroyWindow also destroys child windows and
        // would take the panel's window away while the control object still exists.
        Panel.reset();
        DestroyWindow(Host);
    }

    // A panel read from Text, placed in the host window.
    void ReadPanel(const char* Text)
    {
        // The panel has no owner, so the unique_ptr alone frees it. It gets its parent window
        // before the description is read, and HandleNeeded afterwards makes sure the window exists
        // when the test starts.
        Panel = std::make_unique<TPaintRootPanel>(nullptr);
        Panel->SetParentWindow(Host);
        ReadForm(Panel.get(), TFormDescription{Text, {}});
        Panel->HandleNeeded();
    }
    // An empty panel of the given colour.
    void MakePanel(TColor Color, int W = 346, int H = 140)
    {
        Panel = std::make_unique<TPaintRootPanel>(nullptr);
        Panel->SetBounds(0, 0, W, H);
        Panel->SetColor(Color);
        Panel->SetParentWindow(Host);
        Panel->HandleNeeded();
    }
    TQuickLabel* NewLabel(TQuickLabelOptions Options, TAlignment A, const std::wstring& Caption,
                          const char* Font = "P_Normal")
    {
        // The panel is both owner and parent, so the tests keep a plain pointer to the label.
        auto* L = new TQuickLabel(Panel.get());
        L->SetParent(Panel.get());
        // The label stops following its parent's font before it is given a font name and colour of
        // its own.
        L->SetParentFont(false);
        L->SetAlignment(A);
        L->SetOptions(Options);
        L->QuickFont()->SetName(Font);
        L->QuickFont()->SetColor(LabelFontColor);
        // Set last, because an autosizing label takes its size from the caption; by now font,
        // options and alignment are those the test wants.
        L->SetCaption(Caption);
        return L;
    }
    // A component of another type gives null through dynamic_cast, so callers assert the result
    // before they use it.
    TQuickLabel* Label(const wchar_t* Name) { return dynamic_cast<TQuickLabel*>(Panel->FindComponent(Name)); }

    // Paints the panel with its labels into a new bitmap of the panel's size, without going
    // through the screen.
    std::unique_ptr<TDIB> Picture()
    {
        auto D = std::make_unique<TDIB>(Panel->Width(), Panel->Height(), 32, false);
        // Black is not the panel's colour (their distance is 163), so any pixel the panel fails to
        // paint counts as ink in the tests.
        D->FillRect(Bounds(0, 0, D->Width(), D->Height()), 0xFF000000, 256);
        PaintControlToDIB(Panel.get(), *D, 0, 0);
        return D;
    }

    // Static because SetUpTestSuite is static and the fonts are shared by all tests of the suite.
    static inline std::unique_ptr<texttest::FontLayout> Layout;
    HWND Host = nullptr;
    std::unique_ptr<TPaintRootPanel> Panel;
};

// The same three options that EditorDescription gives its labels, so the test can compare the set
// that was read.
constexpr TQuickLabelOptions EditorOptions =
    LabelOption(loTransparent) | LabelOption(loNoFlicker) | LabelOption(loNoClicks);

TEST_F(CommonControls, EditorLabelIsCentredTransparentAndLetsClicksThrough)
{
    ReadPanel(EditorDescription);
    TQuickLabel* L = Label(L"lblMessage1");
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->Options(), EditorOptions);
    EXPECT_EQ(L->Alignment(), taCenter);
    // The low bits carry the alignment: 0x8000 is left, 0x8001 right and 0x8002 centred, as the
    // table in OptionsAndAlignmentGiveTheTextFlags shows.
    EXPECT_EQ(L->TextFlags(), 0x8002u);
    // With loNoClicks the label answers the hit test with 0, so it does not claim the mouse
    // position.
    EXPECT_EQ(L->Perform(CM_HITTEST), 0);
    EXPECT_TRUE(L->ControlStyle & csQuickTransparent);
    EXPECT_FALSE(L->ControlStyle & csOpaque);
    // The caption does not size the label.
    EXPECT_EQ(L->BoundsRect(), Bounds(5, 70, 336, 15));
    // The outside rectangle is relative to the label's own corner and one pixel wider on both
    // sides: a width of 336 gives -1 to 337, while the rows stay 0 to 15.
    EXPECT_EQ(L->OutsideRect(), (TRect{-1, 0, 337, 15}));
    TRect O;
    L->GetRect_Outside(O);
    EXPECT_EQ(O, L->OutsideRect());
    EXPECT_EQ(L->QuickFont()->Name(), "P_Normal");
    EXPECT_EQ(L->QuickFont()->Color(), LabelFontColor);

    // A new caption changes nothing of the size either.
    L->SetCaption(L"Your settings have been saved.");
    EXPECT_EQ(L->BoundsRect(), Bounds(5, 70, 336, 15));
    EXPECT_EQ(L->OutsideRect(), (TRect{-1, 0, 337, 15}));

    TQuickLabel* Name = Label(L"lblName");
    ASSERT_NE(Name, nullptr);
    EXPECT_EQ(Name->BoundsRect(), Bounds(5, 40, 336, 18));
    EXPECT_EQ(Name->QuickFont()->Name(), "P_LargeBold");
}

TEST_F(CommonControls, EditorLabelsPaintTheirCaptionsCentredInTheFontColour)
{
    ReadPanel(EditorDescription);
    auto D = Picture();
    // Outside the labels the panel is untouched.
    EXPECT_EQ(Distance(PixelAt(*D, 2, 2), PanelRGB), 0);

    // The bands searched are rows 32 to 66 and 62 to 93 (ends exclusive). They overlap, but
    // neither picks up the other caption as long as both stay in their rows, since the first must
    // end by row 58 and the second may start at row 69.
    struct {
        const wchar_t* Name;
        int Top, Height;
    } Cases[] = {{L"lblName", 40, 18}, {L"lblMessage1", 70, 15}};
    for (auto& C : Cases) {
        SCOPED_TRACE(ToSystemCodePage(C.Name));
        // A band around the label, to catch text drawn outside its rows.
        TInk K = InkOf(*D, PanelRGB, TRect{0, C.Top - 8, D->Width(), C.Top + C.Height + 8});
        // Stops here when nothing was painted, since the edges of an empty TInk cannot be
        // subtracted.
        ASSERT_FALSE(K.Empty());
        // The text is moved up by one pixel (no loNoMoveUp).
        EXPECT_GE(K.Top, C.Top - 1);
        EXPECT_LE(K.Bottom, C.Top + C.Height);
        EXPECT_GT(K.Right - K.Left, 20);
        // The label's middle is 5 + 168 = 173. Two pixels of tolerance allow for rounding and for
        // the uneven space around the first and last letters.
        EXPECT_NEAR((K.Left + K.Right) / 2.0, 5 + 336 / 2.0, 2.0);
        // Fully covered pixels are in the font colour.
        EXPECT_LE(Distance(K.Strongest, LabelFontRGB), 3)
            << K.Strongest.R << "," << K.Strongest.G << "," << K.Strongest.B;
    }
}

TEST_F(CommonControls, OptionsAndAlignmentGiveTheTextFlags)
{
    MakePanel(PanelColor);
    struct {
        // Each row shows what an option adds to 0x8000 and the alignment bits. Word wrap with end
        // ellipsis adds 0x840, which with right alignment makes 0x8841; loVCenterUpper replaces
        // the 0x18 of loVCenter by 0x20; loKeepInside adds 0x2000000 when right-aligned but
        // nothing when centred.
        TQuickLabelOptions Options;
        TAlignment Alignment;
        uint32_t Flags;
        TAlignment Applied;
    } Cases[] = {
        {0, taLeftJustify, 0x8000, taLeftJustify},
        {0, taRightJustify, 0x8001, taRightJustify},
        {LabelOption(loWordWrap) | LabelOption(loEndEllipsis), taRightJustify, 0x8841, taRightJustify},
        {LabelOption(loPathEllipsis), taLeftJustify, 0x8100, taLeftJustify},
        {LabelOption(loVCenter), taLeftJustify, 0x8018, taLeftJustify},
        {LabelOption(loVCenter) | LabelOption(loVCenterUpper), taLeftJustify, 0x8020, taLeftJustify},
        {LabelOption(loKeepInside), taRightJustify, 0x2008001, taRightJustify},
        {LabelOption(loKeepInside), taCenter, 0x8002, taCenter},
        // loHCenter forces centring, and with it drops loKeepInside's flag.
        {LabelOption(loHCenter) | LabelOption(loKeepInside), taLeftJustify, 0x8002, taCenter},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << std::hex << C.Flags);
        TQuickLabel* L = NewLabel(LabelOption(loTransparent), C.Alignment, L"x");
        // The label starts with other options, so this also checks that SetOptions replaces the
        // old set. The alignment is set again afterwards to show that loHCenter wins over a later
        // call.
        L->SetOptions(C.Options);
        L->SetAlignment(C.Alignment);
        EXPECT_EQ(L->TextFlags(), C.Flags);
        EXPECT_EQ(L->Alignment(), C.Applied);
    }
}

TEST_F(CommonControls, HCenterOverridesALaterAlignment)
{
    MakePanel(PanelColor);
    TQuickLabel* L = NewLabel(LabelOption(loHCenter), taCenter, L"centred");
    L->SetAlignment(taLeftJustify);
    EXPECT_EQ(L->Alignment(), taCenter);
    // The low two bits are the alignment, and 2 is centred, so the flags agree with what
    // Alignment() reports.
    EXPECT_EQ(L->TextFlags() & 3, 2u);
    L->SetAlignment(taRightJustify);
    EXPECT_EQ(L->Alignment(), taCenter);
}

TEST_F(CommonControls, AutosizedLabelKeepsItsAnchoredEdgeOrCentre)
{
    MakePanel(PanelColor, 400, 100);
    struct {
        TAlignment Alignment;
        const char* Name;
    } Cases[] = {{taLeftJustify, "left"}, {taRightJustify, "right"}, {taCenter, "centre"}};
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TQuickLabel* L = NewLabel(LabelOption(loAutoSize), C.Alignment, L"ab");
        // Passing the label's own width and height moves it without changing the size it took from
        // its caption.
        L->SetBounds(100, 10, L->Width(), L->Height());
        const TRect Before = L->BoundsRect();
        int32_t W = 0, H = 0;
        // Measures the caption independently with the label's own font; W and H are filled in by
        // the call. The label must have exactly this size, so the flags here have to match those
        // it measures with.
        L->QuickFont()->TextExtent(L"ab", W, H, 0x308000);
        EXPECT_EQ(Before.Width(), W);
        EXPECT_EQ(Before.Height(), H);
        EXPECT_GT(W, 0);

        // The new caption resizes the label at once. The switch below checks which edge stays put,
        // and the top does not move in any case.
        L->SetCaption(L"a much longer caption");
        const TRect After = L->BoundsRect();
        EXPECT_GT(After.Width(), Before.Width());
        EXPECT_EQ(After.Top, Before.Top);
        switch (C.Alignment) {
        case taLeftJustify: EXPECT_EQ(After.Left, Before.Left); break;
        case taRightJustify: EXPECT_EQ(After.Right, Before.Right); break;
        // A centred label grows equally to both sides: 40 pixels more width move its left edge
        // from 100 to 80. The halving is an integer division, so an odd growth is rounded down.
        case taCenter: EXPECT_EQ(After.Left, Before.Left - (After.Width() - Before.Width()) / 2); break;
        }
        // What is painted lies inside the area the label reports.
        auto D = Picture();
        TRect O = L->OutsideRect();
        // OutsideRect is relative to the label, so the label's position is added to get panel
        // coordinates.
        TRect Area{O.Left + After.Left, O.Top + After.Top, O.Right + After.Left, O.Bottom + After.Top};
        TInk Inside = InkOf(*D, PanelRGB, Area);
        TInk All = InkOf(*D, PanelRGB, Bounds(0, 0, D->Width(), D->Height()));
        EXPECT_GT(Inside.Count, 0);
        // Equal counts mean that no ink lies outside the reported area. This works because the
        // panel holds just this one label.
        EXPECT_EQ(Inside.Count, All.Count);
        // Removed before the next round, since its text would otherwise be counted as ink outside
        // the next label's area.
        delete L;
    }
}

TEST_F(CommonControls, AutoWidthKeepsTheHeight)
{
    MakePanel(PanelColor);
    TQuickLabel* L = NewLabel(LabelOption(loAutoWidth), taLeftJustify, L"short");
    // Starts with a size that does not come from the caption, so a kept height of 30 can be told
    // from a measured one.
    L->SetBounds(10, 10, 50, 30);
    L->SetCaption(L"a rather longer caption");
    EXPECT_EQ(L->Height(), 30);
    int32_t W = 0, H = 0;
    L->QuickFont()->TextExtent(L"a rather longer caption", W, H, 0x308000);
    EXPECT_EQ(L->Width(), W);
}

TEST_F(CommonControls, ScalingAnAutosizedLabelSizesItToTheScaledFont)
{
    MakePanel(PanelColor, 400, 100);
    TQuickLabel* L = NewLabel(LabelOption(loAutoSize), taLeftJustify, L"Scaled caption");
    L->SetBounds(10, 5, L->Width(), L->Height());
    const float Height = L->QuickFont()->Height();
    const int W1 = L->Width();
    // The arguments are a ratio, here 2 to 1, which takes the position from 10, 5 to 20, 10.
    L->ScaleBy(2, 1);
    EXPECT_FLOAT_EQ(L->QuickFont()->Height(), 2 * Height);
    EXPECT_EQ(L->Left(), 20);
    EXPECT_EQ(L->Top(), 10);
    int32_t W = 0, H = 0;
    L->QuickFont()->TextExtent(L"Scaled caption", W, H, 0x308000);
    EXPECT_EQ(L->Width(), W);
    EXPECT_EQ(L->Height(), H);
    // The size is measured again with the larger font instead of being doubled, and letter widths
    // need not double exactly. Hence the loose bound: a label 80 wide must become wider than 120.
    EXPECT_GT(W, W1 * 3 / 2);
}

TEST_F(CommonControls, LabelWithoutAFontNamePaintsItsWholeBackground)
{
    ReadPanel(R"(
Panel: TPaintRootPanel {
  Width = 300
  Height = 60
  Color = 3880753
  lblPlain: TQuickLabel {
    Left = 10
    Top = 10
    Width = 200
    Height = 20
    ParentColor = false
    Color = 200
    Options = []
  }
}
)");
    TQuickLabel* L = Label(L"lblPlain");
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->OutsideRect(), (TRect{-1, 0, 201, 20}));
    auto D = Picture();
    // Colour 200 is pure red, as red is the lowest byte. The label covers columns 10 to 209 of the
    // panel, so 205 lies in it, and 211 is the first column past its outside rectangle (10 + 201).
    EXPECT_EQ(Distance(PixelAt(*D, 205, 20), TRGB{200, 0, 0}), 0);
    EXPECT_EQ(Distance(PixelAt(*D, 10, 10), TRGB{200, 0, 0}), 0);
    EXPECT_EQ(Distance(PixelAt(*D, 211, 20), PanelRGB), 0);
}

TEST_F(CommonControls, ShowDisabledEngravesInTheBackgroundsShades)
{
    const uint32_t Grey = RGB(100, 100, 100);
    uint32_t Dark = 0, Light = 0;
    // The second argument sets how far the dark shade goes down and the third how far the light
    // one goes up: from 100, a strength of 86 gives 66 and one of 60 gives 123.
    EngraveColors(Grey, 86, 60, Dark, Light);
    EXPECT_EQ(Dark, uint32_t(RGB(66, 66, 66)));
    EXPECT_EQ(Light, uint32_t(RGB(123, 123, 123)));

    MakePanel(PanelColor);
    TQuickLabel* L = NewLabel(LabelOption(loShowDisabled) | LabelOption(loAutoSize), taLeftJustify, L"HELLO", "P_LargeBold");
    // The label gets a background of its own, so the shades must come from this grey and not from
    // the panel's colour.
    L->SetParentColor(false);
    L->SetColor(TColor(Grey));
    // A colour of its own does not show: the engraving uses the background.
    L->QuickFont()->SetColor(RGB(255, 0, 0));
    const TRect B = L->BoundsRect();
    int32_t W = 0, H = 0;
    L->QuickFont()->TextExtent(L"HELLO", W, H, 0x308000);
    // An engraved label is one row taller than its plain text: a measured height of 20 gives a
    // label of 21.
    EXPECT_EQ(B.Height(), H + 1);

    auto D = Picture();
    int Min = 255, Max = 0;
    for (int Y = B.Top; Y < B.Bottom; ++Y)
        for (int X = B.Left; X < B.Right; ++X) {
            TRGB P = PixelAt(*D, X, Y);
            // Grey has equal channels, so this one check catches both the red font colour and the
            // panel's bluish colour showing through.
            ASSERT_TRUE(P.R == P.G && P.G == P.B) << X << "," << Y << ": " << P.R << "," << P.G << "," << P.B;
            Min = std::min(Min, P.R);
            Max = std::max(Max, P.R);
        }
    // Blended edge pixels lie between the shades and the background of 100, so the extremes are
    // the two pure engraving colours.
    EXPECT_EQ(Min, 66);
    EXPECT_EQ(Max, 123);
}

TEST_F(CommonControls, OpaqueLabelFillsItsStyle)
{
    MakePanel(PanelColor, 100, 60);
    auto* L = new TQuickLabel(Panel.get());
    L->SetParent(Panel.get());
    L->SetOptions(0);
    // The label covers columns 10 to 49 and rows 10 to 29. The points tested below are its middle,
    // its two left corners, and columns 9 and 50 just outside.
    L->SetBounds(10, 10, 40, 20);
    L->SetParentColor(false);
    L->SetColor(TColor(RGB(200, 0, 0)));
    const TRGB Red{200, 0, 0};
    // A rounded corner leaves its outermost pixel in the panel's colour, so each style is told by
    // which corner pixels are red.
    struct {
        TQuickLabelStyle Style;
        bool TopLeftCorner, BottomLeftCorner;
    } Cases[] = {{QL_Square, true, true},
                 {QL_Rounded, false, false},
                 {QL_RoundedTop, false, true},
                 {QL_RoundedBottom, true, false},
                 {QL_RoundedSubtle, false, false}};
    for (auto& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        L->SetStyle(C.Style);
        auto D = Picture();
        EXPECT_EQ(Distance(PixelAt(*D, 30, 20), Red), 0);
        EXPECT_EQ(Distance(PixelAt(*D, 10, 10), Red) == 0, C.TopLeftCorner);
        EXPECT_EQ(Distance(PixelAt(*D, 10, 29), Red) == 0, C.BottomLeftCorner);
        // The fill stays inside the bounds.
        EXPECT_EQ(Distance(PixelAt(*D, 9, 20), PanelRGB), 0);
        EXPECT_EQ(Distance(PixelAt(*D, 50, 20), PanelRGB), 0);
    }
}

// --- selectors

class TTestSelector : public TCustomSelector {
public:
    using TCustomSelector::TCustomSelector;
    // Records the call instead of acting on it, so a test sees which value and notify flag the
    // base class passes on.
    void Select(int32_t Value, bool Notify) override { Selected.push_back({Value, Notify}); }
    std::vector<std::pair<int32_t, bool>> Selected;
};

TEST(CustomSelector, RangeScaleIsZeroForAnEmptyOrReversedRange)
{
    TTestSelector S(nullptr);
    EXPECT_EQ(S.ClickValue, TCustomSelector::NoClickValue);
    EXPECT_EQ(S.HighVisibility(), HV_OnDown);
    struct {
        int32_t Min, Max;
        // 64 bits wide, because the distance from INT32_MIN to INT32_MAX is 4294967295 and does
        // not fit into an int32_t.
        int64_t Difference;
        double Scale;
    } Cases[] = {{0, 0, 0, 0.0},
                 {0, 10, 10, 0.1},
                 {10, 0, -10, 0.0},
                 {-5, 5, 10, 0.1},
                 {INT32_MIN, INT32_MAX, 4294967295LL, 1.0 / 4294967295.0}};
    for (auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Min << ".." << C.Max);
        S.SetRangeBound(false, C.Min);
        // False sets the lower bound and true the upper one; the call returns upper minus lower.
        // The first result is not checked, because it still involves the upper bound of the
        // previous case.
        EXPECT_EQ(S.SetRangeBound(true, C.Max), C.Difference);
        // The scale is 1 divided by the difference, or 0 when the difference is zero or negative,
        // so 0 to 10 gives 0.1 and 10 to 0 gives 0.
        EXPECT_DOUBLE_EQ(S.RangeScale, C.Scale);
    }
}

TEST(CustomSelector, CommitClickSelectsAndNotifiesOnlyWithAPendingValue)
{
    TTestSelector S(nullptr);
    // Static so that the lambda can use it without a capture, which it needs in order to convert
    // to a plain function pointer. It is reset below because a static keeps its value if the test
    // is repeated.
    static TObject* Sender;
    Sender = nullptr;
    S.OnChange = TNotifyEvent{nullptr, [](void*, TObject* O) { Sender = O; }};
    // Nothing has been clicked yet, so neither Select nor OnChange may be called.
    S.CommitClick();
    EXPECT_TRUE(S.Selected.empty());
    EXPECT_EQ(Sender, nullptr);

    S.SetClickValue(7);
    S.CommitClick();
    ASSERT_EQ(S.Selected.size(), 1u);
    EXPECT_EQ(S.Selected[0], std::make_pair(7, true));
    EXPECT_EQ(Sender, &S);

    // Unlike CommitClick, SelectValue passes false for the notify flag.
    S.SelectValue(3);
    EXPECT_EQ(S.Selected.back(), std::make_pair(3, false));
}

// --- bordered control

TEST_F(CommonControls, BorderStyleTakesItsWidthFromTheWindow)
{
    struct {
        TQuickBorderStyle Style;
        int Border;
    } Cases[] = {{bsNone, 0},   {bsUnknown, 0},      {bsRaised, 0},     {bsRounded, 1},
                 {bsSingle, 1}, {bsRoomSingle, 1},   {bsDouble, 2},     {bsFlatDouble, 2},
                 {bsColorDouble, 2}, {bsOpaqueDoubleAlt, 2}};
    for (auto& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        EXPECT_EQ(BorderWidthOf(C.Style), C.Border);
        TQuickBorderedControl B(nullptr);
        B.SetBounds(10, 10, 60, 40);
        B.SetParentWindow(Host);
        B.HandleNeeded();
        // Changed after the window exists, so the control has to make the window recalculate its
        // frame.
        B.SetBorderStyle(C.Style);
        RECT Client{}, Window{};
        ::GetClientRect(B.Handle(), &Client);
        GetWindowRect(B.Handle(), &Window);
        POINT Origin{0, 0};
        ClientToScreen(B.Handle(), &Origin);
        // The border is taken off on both sides: bsDouble leaves a client area of 56 x 36 from 60
        // x 40. The origin checks show that half of it lies at the top left.
        EXPECT_EQ(Client.right, 60 - 2 * C.Border);
        EXPECT_EQ(Client.bottom, 40 - 2 * C.Border);
        EXPECT_EQ(Origin.x - Window.left, C.Border);
        EXPECT_EQ(Origin.y - Window.top, C.Border);
        // The window's top left corner lies in the border, yet it reports HTCLIENT, so the mouse
        // is handled there as in the client area.
        EXPECT_EQ(SendMessageW(B.Handle(), WM_NCHITTEST, 0, MAKELPARAM(Window.left, Window.top)), HTCLIENT);
    }
}

// A bordered control inside a plain windowed parent (no paint root) with a
// colour, so that its bevel colours are those of a real background.
struct TBorderedFixture {
    TQuickBorderedControl Outer{nullptr};
    // Magenta stands for "not painted". Its red and blue are equal, so it reads the same in a
    // COLORREF and in a bitmap pixel despite their opposite byte order.
    static constexpr COLORREF Marker = RGB(255, 0, 255);
    explicit TBorderedFixture(HWND Host)
    {
        Outer.SetBounds(0, 0, 200, 100);
        Outer.SetColor(TColor(RGB(100, 120, 140)));
        Outer.SetParentWindow(Host);
        Outer.HandleNeeded();
    }
    // Fills the whole window area of W with the marker.
    static void Mark(HWND W, int Width, int Height)
    {
        // A window DC covers the frame as well as the client area, with 0, 0 at the window's outer
        // corner.
        HDC DC = GetWindowDC(W);
        HBRUSH M = CreateSolidBrush(Marker);
        RECT All{0, 0, Width, Height};
        FillRect(DC, &All, M);
        DeleteObject(M);
        ReleaseDC(W, DC);
    }
    // What the border of B looks like, drawn into a bitmap over the marker.
    static std::unique_ptr<TDIB> Expected(TQuickBorderedControl& B, int Width, int Height)
    {
        auto E = std::make_unique<TDIB>(Width, Height, 32, true);
        E->FillRect(TRect{0, 0, Width, Height}, 0xFFFF00FFu, 256);
        TColorScheme S;
        SetScheme(S, B.BevelColors().Base, B.BevelColors().Strength);
        // The control's own shades are put in after SetScheme, so that they are the ones
        // DrawBorderDIB uses.
        S.Dark = B.BevelColors().Dark;
        S.Light = B.BevelColors().Light;
        DrawBorderDIB(B.BorderStyle(), *E, TRect{0, 0, Width, Height}, S);
        return E;
    }
};

// Swaps red and blue, as a bitmap pixel has red in bits 16 to 23 and a COLORREF has it in the
// lowest byte: 0xFF102030 becomes 0x00302010. The top byte is dropped.
COLORREF AsColorRef(uint32_t Pixel) { return RGB((Pixel >> 16) & 0xFF, (Pixel >> 8) & 0xFF, Pixel & 0xFF); }

// WM_NCPAINT draws the frame of every style into the window's border band,
// read back through the window's device context, and leaves the client
// area alone.
TEST_F(CommonControls, BorderedControlDrawsEveryBorderStyleIntoItsFrame)
{
    // Declared before the control, so the child is destroyed before its parent.
    TBorderedFixture F(Host);
    constexpr int W = 24, H = 18;
    for (int Style = 0; Style < BorderStyleCount; ++Style) {
        SCOPED_TRACE(Style);
        TQuickBorderedControl B(nullptr);
        B.SetBounds(10, 10, W, H);
        B.SetParent(&F.Outer);
        B.HandleNeeded();
        B.SetBorderStyle(TQuickBorderStyle(Style));
        // The parent is no paint root, so the control has to draw its frame itself; otherwise the
        // comparison below would mean nothing.
        ASSERT_FALSE(B.PaintedByRoot());
        TBorderedFixture::Mark(B.Handle(), W, H);
        // A wParam of 1 stands for the whole frame instead of a region handle.
        SendMessageW(B.Handle(), WM_NCPAINT, 1, 0);
        auto E = TBorderedFixture::Expected(B, W, H);
        const int Band = BorderWidthOf(TQuickBorderStyle(Style));
        HDC DC = GetWindowDC(B.Handle());
        int Drawn = 0;
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                // With a band of 0 this is false for every pixel, so the whole window must then
                // still show the marker.
                const bool InBand = X < Band || Y < Band || X >= W - Band || Y >= H - Band;
                const COLORREF Got = GetPixel(DC, X, Y);
                const COLORREF Want = InBand ? AsColorRef(E->GetPixel(X, Y)) : TBorderedFixture::Marker;
                ASSERT_EQ(Got, Want) << "at " << X << "," << Y;
                if (InBand && Got != TBorderedFixture::Marker) ++Drawn;
            }
        ReleaseDC(B.Handle(), DC);
        // Every reserved pixel is drawn: no style leaves a stale band.
        EXPECT_EQ(Drawn, W * H - (W - 2 * Band) * (H - 2 * Band));
    }
}

TEST_F(CommonControls, BorderedControlPaintsOnlyTheUpdateRegionOfItsFrame)
{
    TBorderedFixture F(Host);
    constexpr int W = 24, H = 18;
    TQuickBorderedControl B(nullptr);
    B.SetBounds(10, 10, W, H);
    B.SetParent(&F.Outer);
    B.HandleNeeded();
    B.SetBorderStyle(bsDouble);
    RECT WR{};
    GetWindowRect(B.Handle(), &WR);
    auto E = TBorderedFixture::Expected(B, W, H);

    // The left half of the window, in screen coordinates.
    TBorderedFixture::Mark(B.Handle(), W, H);
    // Covers columns 0 to 11 of 24. The message expects its region in screen coordinates, which is
    // why the window rectangle is added.
    HRGN Left = CreateRectRgn(WR.left, WR.top, WR.left + W / 2, WR.bottom);
    SendMessageW(B.Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(Left), 0);
    DeleteObject(Left);
    HDC DC = GetWindowDC(B.Handle());
    EXPECT_EQ(GetPixel(DC, 0, 5), AsColorRef(E->GetPixel(0, 5)));
    EXPECT_EQ(GetPixel(DC, 1, 5), AsColorRef(E->GetPixel(1, 5)));
    EXPECT_EQ(GetPixel(DC, W - 1, 5), TBorderedFixture::Marker);
    EXPECT_EQ(GetPixel(DC, W - 2, H - 1), TBorderedFixture::Marker);
    ReleaseDC(B.Handle(), DC);

    // A region inside the client area paints nothing.
    TBorderedFixture::Mark(B.Handle(), W, H);
    // The border is 2 wide, so a region from 4 to 8 does not touch it.
    HRGN Inside = CreateRectRgn(WR.left + 4, WR.top + 4, WR.left + 8, WR.top + 8);
    SendMessageW(B.Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(Inside), 0);
    DeleteObject(Inside);
    DC = GetWindowDC(B.Handle());
    EXPECT_EQ(GetPixel(DC, 0, 0), TBorderedFixture::Marker);
    EXPECT_EQ(GetPixel(DC, 5, 5), TBorderedFixture::Marker);
    ReleaseDC(B.Handle(), DC);

    // Without a style the control draws no frame.
    B.SetBorderStyle(bsNone);
    TBorderedFixture::Mark(B.Handle(), W, H);
    SendMessageW(B.Handle(), WM_NCPAINT, 1, 0);
    DC = GetWindowDC(B.Handle());
    EXPECT_EQ(GetPixel(DC, 0, 0), TBorderedFixture::Marker);
    ReleaseDC(B.Handle(), DC);
}

TEST_F(CommonControls, BorderedControlUnderAPaintRootKeepsItsWholeWindow)
{
    MakePanel(PanelColor);
    auto* B = new TQuickBorderedControl(Panel.get());
    B->SetBounds(10, 10, 60, 40);
    B->SetParent(Panel.get());
    B->HandleNeeded();
    B->SetBorderStyle(bsDouble);
    EXPECT_TRUE(B->PaintedByRoot());
    RECT Client{};
    ::GetClientRect(B->Handle(), &Client);
    // The same style takes 2 pixels from each side of a window without a paint root; here the
    // client area stays the full 60 x 40.
    EXPECT_EQ(Client.right, 60);
    EXPECT_EQ(Client.bottom, 40);
}

TEST_F(CommonControls, BevelColoursFollowTheParentsBackground)
{
    MakePanel(TColor(RGB(100, 100, 100)));
    auto* B = new TQuickBorderedControl(Panel.get());
    B->SetParent(Panel.get());
    EXPECT_EQ(B->BevelDepth(), 86);
    B->SetBevelDepth(86);
    // With the same depth for both shades they lie equally far from the background: 100 - 34 and
    // 100 + 34.
    EXPECT_EQ(B->BevelColors().Dark, uint32_t(RGB(66, 66, 66)));
    EXPECT_EQ(B->BevelColors().Light, uint32_t(RGB(134, 134, 134)));

    Panel->SetColor(TColor(RGB(0, 0, 200)));
    // Blue weighs 7471 / 65536: 200 x 0.114 x 86 rounds to 1963 / 1000 ~ 20.
    uint32_t Dark = 0, Light = 0;
    EngraveColors(RGB(0, 0, 200), 86, 86, Dark, Light);
    // Only the panel's colour was changed, so the control must take the new background from its
    // parent without being told.
    EXPECT_EQ(B->BevelColors().Base, uint32_t(RGB(0, 0, 200)));
    EXPECT_EQ(B->BevelColors().Dark, Dark);
    EXPECT_EQ(B->BevelColors().Light, Light);
    // Makes sure the two comparisons above could not pass with the shades mixed up.
    EXPECT_NE(Dark, Light);
}

// --- relative dragging

struct TScriptedCursor {
    // All static, because the replaced system calls are plain function pointers and carry no
    // object.
    static inline POINT Now{};
    static inline bool Fails = false;
    static inline std::vector<POINT> Puts;
    static BOOL WINAPI Get(POINT* P)
    {
        if (Fails) return FALSE;
        *P = Now;
        return TRUE;
    }
    static BOOL WINAPI Set(int X, int Y)
    {
        Puts.push_back({X, Y});
        // The scripted cursor moves as a real one would, so the next Get returns the place it was
        // put.
        Now = {X, Y};
        return TRUE;
    }
};

class RelativeDragging : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOptionalFunctions F{};
        F.GetPhysicalCursorPos = &TScriptedCursor::Get;
        F.SetPhysicalCursorPos = &TScriptedCursor::Set;
        // Keeps the functions that were in use, so that TearDown can put them back.
        Saved = ReplaceOptionalFunctions(F);
        TScriptedCursor::Puts.clear();
        TScriptedCursor::Fails = false;
        EndRelativeDrag();
    }
    void TearDown() override
    {
        // Ended while the script is still installed, so that a drag left open by a failed test
        // does not move the real cursor.
        EndRelativeDrag();
        ReplaceOptionalFunctions(Saved);
    }
    // A point in the middle of the primary monitor.
    static TPoint Centre()
    {
        return {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    }
    TOptionalFunctions Saved{};
};

TEST_F(RelativeDragging, MouseDragWrapsAtTheLimitAndReturnsToTheStart)
{
    const TPoint S = Centre();
    TScriptedCursor::Now = {S.X, S.Y};
    ASSERT_TRUE(BeginRelativeDrag(nullptr, S, ssLeft));
    // Only one drag can run at a time; a second start is refused while the first is active.
    EXPECT_FALSE(BeginRelativeDrag(nullptr, S, ssLeft));
    const TRect L = RelativeDrag.Limit;
    EXPECT_EQ(L.Left, 32);
    EXPECT_EQ(L.Top, 32);
    EXPECT_EQ(L.Right, GetSystemMetrics(SM_CXSCREEN) - 32);
    EXPECT_EQ(L.Bottom, GetSystemMetrics(SM_CYSCREEN) - 32);

    TScriptedCursor::Now = {S.X + 10, S.Y - 4};
    // A step is the previous position minus the current one, so moving 10 right and 4 up gives
    // -10, 4. Inside the limit the cursor is not moved.
    EXPECT_EQ(RelativeDragStep(), (TPoint{-10, 4}));
    EXPECT_TRUE(TScriptedCursor::Puts.empty());

    // Past the left edge: the cursor jumps to the right side.
    TScriptedCursor::Now = {L.Left - 5, S.Y - 4};
    // On a screen 1920 wide the cursor goes from 970 to 27, a step of 943. It is then put one
    // limit width further right: 27 + 1856 = 1883, which is L.Right - 5.
    EXPECT_EQ(RelativeDragStep(), (TPoint{S.X + 10 - (L.Left - 5), 0}));
    ASSERT_EQ(TScriptedCursor::Puts.size(), 1u);
    EXPECT_EQ(TScriptedCursor::Puts[0].x, L.Right - 5);
    EXPECT_EQ(TScriptedCursor::Puts[0].y, S.Y - 4);
    // The next step measures from the wrapped position.
    EXPECT_EQ(RelativeDragStep(), (TPoint{0, 0}));
    TScriptedCursor::Now = {L.Right - 8, L.Bottom + 3};
    // Both axes are measured before wrapping. On a screen 1080 high, Y goes from 536 to 1051, a
    // step of -515, and the cursor is put back at 1051 - 1016 = 35.
    EXPECT_EQ(RelativeDragStep(), (TPoint{3, -(L.Bottom + 3 - (S.Y - 4))}));
    ASSERT_EQ(TScriptedCursor::Puts.size(), 2u);
    EXPECT_EQ(TScriptedCursor::Puts[1].y, L.Bottom + 3 + L.Top - L.Bottom);

    // A cursor that cannot be read moves nothing.
    TScriptedCursor::Fails = true;
    // A failed read also sets the stored Delta to zero, so an earlier step is not applied again.
    EXPECT_EQ(RelativeDragStep(), (TPoint{0, 0}));
    EXPECT_EQ(RelativeDrag.Delta, (TPoint{0, 0}));
    TScriptedCursor::Fails = false;

    EndRelativeDrag();
    EXPECT_FALSE(RelativeDrag.Active);
    ASSERT_EQ(TScriptedCursor::Puts.size(), 3u);
    // The end of the drag puts the cursor back where it began, as the third recorded move. Steps
    // after that give zero.
    EXPECT_EQ(TScriptedCursor::Puts[2].x, S.X);
    EXPECT_EQ(TScriptedCursor::Puts[2].y, S.Y);
    EXPECT_EQ(RelativeDragStep(), (TPoint{0, 0}));
}

TEST_F(RelativeDragging, PenDragMovesThreeTimesAsFastAndNeverWraps)
{
    for (TShiftState Input : {TShiftState(ssPen), TShiftState(ssTouch)}) {
        SCOPED_TRACE(Input);
        TScriptedCursor::Puts.clear();
        const TPoint S = Centre();
        TScriptedCursor::Now = {S.X, S.Y};
        ASSERT_TRUE(BeginRelativeDrag(nullptr, S, Input | ssLeft));
        TScriptedCursor::Now = {S.X - 10, S.Y + 2};
        // Three times the distance, again previous minus current: 10 left gives 30 and 2 down
        // gives -6.
        EXPECT_EQ(RelativeDragStep(), (TPoint{30, -6}));
        // Far past the limit: still measured, never put back.
        const TRect L = RelativeDrag.Limit;
        TScriptedCursor::Now = {L.Left - 20, S.Y + 2};
        EXPECT_EQ(RelativeDragStep(), (TPoint{3 * (S.X - 10 - (L.Left - 20)), 0}));
        TScriptedCursor::Now = {L.Left - 21, S.Y + 2};
        EXPECT_EQ(RelativeDragStep(), (TPoint{3, 0}));
        EndRelativeDrag();
        // Neither the steps nor the end of the drag may set the cursor for a pen or touch drag.
        EXPECT_TRUE(TScriptedCursor::Puts.empty());
    }
}

// --- the shared setting

TEST(HighVisibilitySetting, IsReadOnceAtModuleStart)
{
    // The process id keeps test runs that go on at the same time from sharing a key.
    const std::wstring Key = L"Software\\Korvane\\Tests\\HighVis" + std::to_wstring(GetCurrentProcessId());
    const std::wstring SavedKey = GUISettingsKey;
    GUISettingsKey = Key;
    auto Write = [&](const wchar_t* Text) {
        HKEY K = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &K, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(K, L"High Visibility", 0, REG_SZ, reinterpret_cast<const BYTE*>(Text),
                       DWORD((wcslen(Text) + 1) * sizeof(wchar_t)));
        RegCloseKey(K);
    };
    // Any number but 0 counts as on, and an absent value counts as off.
    struct {
        const wchar_t* Text;
        bool Want;
    } Cases[] = {{L"1", true}, {L"0", false}, {L"7", true}, {nullptr, false}};
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Text ? ToSystemCodePage(C.Text) : "absent");
        RegDeleteKeyW(HKEY_CURRENT_USER, Key.c_str());
        if (C.Text) Write(C.Text);
        // Starts from the opposite value, so a start-up that sets nothing fails the test.
        HighVisibility = !C.Want;
        // Makes the next start-up read the setting again; without it the value of the previous
        // case would stay.
        CommonControlsShutdown();
        CommonControlsStartup();
        EXPECT_EQ(HighVisibility, C.Want);
        // A second start-up reads nothing again.
        Write(C.Want ? L"0" : L"1");
        CommonControlsStartup();
        EXPECT_EQ(HighVisibility, C.Want);
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, Key.c_str());
    // The key's name is put back before the shutdown, so a later start-up reads the usual place.
    GUISettingsKey = SavedKey;
    CommonControlsShutdown();
}

} // namespace
