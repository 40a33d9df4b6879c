// The window arithmetic of the popup menus: columns, size and placement on
// the work area, the hit test, the keyboard's moves, the accelerator
// search, the opacities of open levels and the host's navigation codes.
#include "menus/QuickMenuLayout.h"

#include "graphics/DIBColors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A look with round numbers instead of font-measured ones.
void PlainLook(TQuickMenuProp& P)
{
    P.BorderWidth = 2;
    P.ItemMargins.SetAll(2);
    P.ThinGap = 1;
    P.GutterWidth = 16;
    P.SubArrowWidth = 16;
    P.NoGutterIndent = 3;
    P.NoSubArrowIndent = 8;
    P.ImageColumnWidth = 0;
    P.MinWidth = 0;
}

TMenuWindowItem Item(int32_t W, int32_t H, bool Selectable = true, const wchar_t* Caption = L"x")
{
    TMenuWindowItem I;
    I.Visible = true;
    I.Enabled = true;
    I.Selectable = Selectable;
    I.MeasuredW = W;
    I.MeasuredH = H;
    I.Caption = Caption;
    return I;
}

TEST(MenuLayout, OneColumnSizes)
{
    TQuickMenuProp P;
    PlainLook(P);
    std::vector<TMenuWindowItem> Items{Item(50, 20), Item(80, 20), Item(0, 7, false), Item(30, 20)};
    Items[1].Visible = false;
    TMenuLayoutInput In{1000, 700, 17, true, true, false, 0};
    TMenuLayoutResult R;
    LayoutColumns(P, Items, In, R);
    ASSERT_EQ(R.Columns.size(), 1u);
    // Widest visible item 50, plus gutter and arrow column.
    EXPECT_EQ(R.Columns[0].Width, 50 + 32);
    EXPECT_EQ(R.TotalW, 2 * 2 + 2 + 2 + 82);
    EXPECT_EQ(R.WinW, R.TotalW);
    EXPECT_EQ(R.WinH, 2 + 2 + 20 + 7 + 20 + 2 * 2);
    EXPECT_FALSE(R.ScrollBarShown);
    EXPECT_EQ(Items[0].Top, 4);
    EXPECT_EQ(Items[0].Bottom, 24);
    EXPECT_EQ(Items[2].Top, 24);
    EXPECT_EQ(Items[3].Top, 31);
    EXPECT_EQ(Items[3].Left, 4);
    EXPECT_EQ(Items[3].Right, 4 + 82);
    // The hidden item takes no room.
    EXPECT_EQ(Items[1].Bottom - Items[1].Top, 0);

    // Without gutter and arrows the indents apply; MinWidth widens the
    // last column.
    P.MinWidth = 200;
    In.ShowGutter = In.ShowSubArrows = false;
    LayoutColumns(P, Items, In, R);
    EXPECT_EQ(R.TotalW, 200);
    EXPECT_EQ(R.Columns[0].Width, 200 - 8);
    EXPECT_EQ(Items[0].Right - Items[0].Left, 192);
}

TEST(MenuLayout, TallMenusWrapIntoColumnsAndScrollWhenWide)
{
    TQuickMenuProp P;
    PlainLook(P);
    std::vector<TMenuWindowItem> Items(30, Item(100, 20));
    // 30 items of 20 pixels in 200 pixels of height: columns of 9 (the
    // scroll bar's height is kept free).
    TMenuLayoutInput In{2000, 200, 17, true, true, false, 0};
    TMenuLayoutResult R;
    LayoutColumns(P, Items, In, R);
    ASSERT_EQ(R.Columns.size(), 4u);
    EXPECT_EQ(R.Columns[1].First, 9);
    EXPECT_EQ(R.Columns[3].First, 27);
    EXPECT_EQ(Items[8].Column, 0);
    EXPECT_EQ(Items[9].Column, 1);
    EXPECT_EQ(Items[9].Top, 4);
    EXPECT_EQ(Items[9].Left, Items[0].Left + 132 + 1 + 4);
    EXPECT_EQ(R.Columns[0].Gap, 1 + 4);
    EXPECT_EQ(R.TotalW, 4 + 4 + 4 * 132 + 3 * 5);
    EXPECT_FALSE(R.ScrollBarShown);
    for (const auto& I : Items) EXPECT_LE(I.Bottom + 2 + 2, In.AvailH);

    // Narrower than the columns: the scroll bar shows, its range is the
    // hidden width and the window grows by its height less one.
    const int32_t H = R.WinH;
    In.AvailW = 300;
    LayoutColumns(P, Items, In, R);
    EXPECT_TRUE(R.ScrollBarShown);
    EXPECT_EQ(R.WinW, 300);
    EXPECT_EQ(R.ScrollMax, R.TotalW - 300);
    EXPECT_EQ(R.WinH, H + 16);
    EXPECT_EQ(R.LineSize, 50);
}

TEST(MenuLayout, BreaksAndSingleColumn)
{
    TQuickMenuProp P;
    PlainLook(P);
    std::vector<TMenuWindowItem> Items{Item(40, 20), Item(60, 20), Item(50, 20)};
    Items[1].Break = lbBreak;
    Items[2].Break = lbBarBreak;
    TMenuLayoutInput In{1000, 700, 17, true, true, false, 0};
    TMenuLayoutResult R;
    LayoutColumns(P, Items, In, R);
    ASSERT_EQ(R.Columns.size(), 3u);
    EXPECT_EQ(R.Columns[0].Gap, 2 + 4);   // mbBreak: the border width
    EXPECT_EQ(R.Columns[1].Gap, 1 + 4);   // mbBarBreak: the thin gap
    EXPECT_EQ(R.WinH, 4 + 20 + 4);

    // A break on the first item starts no empty column.
    Items[0].Break = lbBreak;
    LayoutColumns(P, Items, In, R);
    EXPECT_EQ(R.Columns.size(), 3u);
    EXPECT_EQ(R.Columns[0].First, 0);

    // One column wide, at least ColumnWidth; the others scroll through it.
    In.SingleColumn = true;
    In.ColumnWidth = 120;
    LayoutColumns(P, Items, In, R);
    for (const auto& C : R.Columns) EXPECT_EQ(C.Width, 120);
    EXPECT_EQ(R.WinW, 120 + 4 + 4);
    EXPECT_TRUE(R.ScrollBarShown);
    EXPECT_EQ(R.LineSize, 121);
}

TEST(MenuLayout, PlacementKeepsTheWindowOnTheWorkArea)
{
    const TRect Work{0, 0, 1024, 740};
    const TMenuPlacementArea A = MenuPlacementArea(Work, 2);
    EXPECT_EQ(A.MinX, 1);
    EXPECT_EQ(A.MinY, 1);
    EXPECT_EQ(A.AvailW, 1022);
    EXPECT_EQ(A.AvailH, 740 - 13 - 4);
    struct Case {
        int32_t X, Y, Align, PopupAlign, W, H;
        TPoint Expect;
    };
    const Case Cases[] = {
        // 50 pixels left of the right edge: ends 1 pixel inside it.
        {1024 - 50, 100, 0, -1, 200, 100, {1024 - 1 - 200, 100}},
        {100, 100, 1, -1, 200, 100, {1, 100}},            // right-aligned, pushed back in
        {500, 100, 1, -1, 200, 100, {301, 100}},
        {500, 100, 2, -1, 200, 100, {400, 100}},
        {500, 300, 0, 3, 200, 100, {300, 300}},           // opens to the left of its opener
        {500, 300, 0, 4, 200, 100, {500, 200}},           // opens above
        {-50, -50, 0, -1, 200, 100, {1, 1}},
        {10, 700, 0, -1, 200, 100, {10, 1 + 723 - 100}},  // the bottom margin stays free
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.X * 10000 + C.Y);
        const TPoint P = PlaceMenuWindow(C.X, C.Y, C.Align, C.PopupAlign, C.W, C.H, A);
        EXPECT_EQ(P.X, C.Expect.X);
        EXPECT_EQ(P.Y, C.Expect.Y);
    }
}

TEST(MenuLayout, HitTestWithScrolling)
{
    TQuickMenuProp P;
    PlainLook(P);
    std::vector<TMenuWindowItem> Items(6, Item(60, 20));
    Items[3].Break = lbBreak;
    TMenuLayoutInput In{1000, 700, 17, false, false, false, 0};
    TMenuLayoutResult R;
    LayoutColumns(P, Items, In, R);
    ASSERT_EQ(R.Columns.size(), 2u);
    const int32_t W = R.WinW;
    EXPECT_EQ(MenuItemAt(Items, R.Columns, 10, 5, 0, 2, W), 0);
    EXPECT_EQ(MenuItemAt(Items, R.Columns, 10, 25, 0, 2, W), 1);
    EXPECT_EQ(MenuItemAt(Items, R.Columns, 10, 1, 0, 2, W), -1);    // on the frame
    EXPECT_EQ(MenuItemAt(Items, R.Columns, 1, 10, 0, 2, W), -1);
    EXPECT_EQ(MenuItemAt(Items, R.Columns, W - 2, 10, 0, 2, W), -1);
    EXPECT_EQ(MenuItemAt(Items, R.Columns, 10, 70, 0, 2, W), -1);   // below the column's last item
    EXPECT_EQ(MenuItemAt(Items, R.Columns, Items[3].Left + 2, 25, 0, 2, W), 4);
    // Scrolled by the first column's width and gap, x = 10 is in column 1.
    const int32_t Off = R.Columns[0].Width + R.Columns[0].Gap;
    EXPECT_EQ(MenuItemAt(Items, R.Columns, 10, 45, Off, 2, W), 5);
    EXPECT_EQ(MenuColumnAt(R.Columns, 100000, 0, 2), -1);
}

std::vector<TMenuWindowItem> KeyItems()
{
    // 0 title, 1..12 ordinary, 5 disabled (not selectable), 13 separator.
    std::vector<TMenuWindowItem> V(14, Item(10, 10));
    V[0].Selectable = false;
    V[5].Selectable = false;
    V[13].Selectable = false;
    return V;
}

TEST(MenuKeys, StepsOverSelectableItems)
{
    const auto V = KeyItems();
    struct Case {
        int32_t Hot;
        uint16_t Key;
        int32_t Expect;
    };
    const Case Cases[] = {
        {-1, mkUp, 12},     // Up from no highlight: the last selectable
        {-1, mkDown, 1},
        {4, mkDown, 6},     // skips the disabled item
        {6, mkUp, 4},
        {12, mkDown, 1},    // wraps past the separator and the title
        {1, mkUp, 12},
        {7, mkHome, 1},
        {7, mkEnd, 12},
        {1, mkNext, 10},    // eight selectable items on: 2 3 4 6 7 8 9 10
        {10, mkPrior, 1},
        {-1, mkNext, 9},    // from before the first: 1 2 3 4 6 7 8 9
        {12, mkNext, 9},    // wraps: 1 2 3 4 6 7 8 9
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Hot * 1000 + C.Key);
        EXPECT_EQ(MenuStepKey(V, C.Hot, C.Key), C.Expect);
    }
    std::vector<TMenuWindowItem> None(3, Item(10, 10, false));
    EXPECT_EQ(MenuStepKey(None, -1, mkDown), -1);
    EXPECT_EQ(MenuStepKey(None, 1, mkNext), -1);
    EXPECT_EQ(MenuStepKey({}, -1, mkDown), -1);
}

TEST(MenuKeys, ColumnNeighbours)
{
    TQuickMenuProp P;
    PlainLook(P);
    std::vector<TMenuWindowItem> V(7, Item(40, 20));
    V[4].Break = lbBreak;    // column 0: 0..3, column 1: 4..6
    V[5].Selectable = false;
    TMenuLayoutInput In{1000, 700, 17, true, true, false, 0};
    TMenuLayoutResult R;
    LayoutColumns(P, V, In, R);
    const int32_t C = int32_t(R.Columns.size());
    EXPECT_EQ(MenuColumnNeighbour(V, C, 1, 1), 6);   // item 5 is not selectable
    EXPECT_EQ(MenuColumnNeighbour(V, C, 0, 1), 4);
    EXPECT_EQ(MenuColumnNeighbour(V, C, 3, 1), 6);   // below the last: upward search
    EXPECT_EQ(MenuColumnNeighbour(V, C, 6, 1), 2);   // wraps to column 0
    EXPECT_EQ(MenuColumnNeighbour(V, C, 6, -1), 2);
    EXPECT_EQ(MenuColumnNeighbour(V, C, -1, 1), -1);
}

TEST(MenuKeys, AcceleratorSearch)
{
    struct Case {
        std::vector<const wchar_t*> Captions;
        int32_t Hot;
        wchar_t Ch;
        int32_t Index;
        bool Execute;
    };
    const Case Cases[] = {
        // Two captions beginning with S, no accelerators: the next one,
        // highlighted only.
        {{L"Save", L"Open", L"Send"}, -1, L'S', 0, false},
        {{L"Save", L"Open", L"Send"}, 0, L's', 2, false},
        {{L"Save", L"Open", L"Send"}, 2, L'S', 0, false},
        // One such item: it is used.
        {{L"Save", L"Open", L"Close"}, -1, L'O', 1, true},
        // An accelerator wins over first letters.
        {{L"Save", L"Sa&ve as", L"Send"}, -1, L'V', 1, true},
        {{L"Sa&ve as", L"&Send", L"Save"}, -1, L'S', 1, true},
        // A caption with an accelerator does not match by its first letter.
        {{L"S&ave", L"Open"}, -1, L'S', -1, false},
        {{L"&&Save", L"x"}, -1, L'S', -1, false},
        {{L"a", L"b"}, -1, L'Z', -1, false},
        {{L"&1 first", L"&2 second"}, 0, L'2', 1, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(1, char(C.Ch)) + " from " + std::to_string(C.Hot));
        std::vector<TMenuWindowItem> V;
        for (const wchar_t* Cap : C.Captions) V.push_back(Item(10, 10, true, Cap));
        const TAccelMatch M = MenuAccelSearch(V, C.Hot, C.Ch);
        EXPECT_EQ(M.Index, C.Index);
        if (M.Index >= 0) {
            EXPECT_EQ(M.Execute, C.Execute);
        }
    }
    // Disabled and normal-caption items stay out of the first pass.
    std::vector<TMenuWindowItem> V{Item(10, 10, true, L"&Alpha"), Item(10, 10, true, L"&Again"),
                                   Item(10, 10, true, L"Alone")};
    V[0].Enabled = false;
    V[1].Flags = qmfNormalCaption;
    const TAccelMatch M = MenuAccelSearch(V, -1, L'A');
    EXPECT_EQ(M.Index, 2);
    EXPECT_TRUE(M.Execute);

    EXPECT_EQ(MenuAccelChar('7'), L'7');
    EXPECT_EQ(MenuAccelChar('Q'), L'Q');
    EXPECT_EQ(MenuAccelChar(0x63), L'3');   // number pad 3
    EXPECT_EQ(MenuAccelChar(0x28), 0);      // Down
    EXPECT_EQ(MenuCaptionHotkey(L"a&&b&c"), L'C');
    EXPECT_EQ(MenuCaptionHotkey(L"trailing&"), 0);
}

TEST(MenuLevels, OpacityOfOpenLevels)
{
    const int32_t Op[3] = {251, 251, 251}, Step[3] = {40, 40, 40};
    int32_t Out[3];
    MenuLevelAlphas(Op, Step, 3, 2, 2, true, Out);
    EXPECT_EQ(Out[2], 251);
    EXPECT_EQ(Out[1], 211);
    EXPECT_EQ(Out[0], 171);
    MenuLevelAlphas(Op, Step, 3, 1, 2, true, Out);
    EXPECT_EQ(Out[2], 251);
    EXPECT_EQ(Out[1], 251);
    EXPECT_EQ(Out[0], 211);
    // Without multi-level blending every level keeps its own opacity.
    MenuLevelAlphas(Op, Step, 3, 2, 1, false, Out);
    EXPECT_EQ(Out[0], 251);
    // Without translucency all are opaque.
    MenuLevelAlphas(Op, Step, 3, 2, 0, true, Out);
    EXPECT_EQ(Out[0], 255);
    EXPECT_EQ(Out[2], 255);
    // Never below AlphaStep.
    const int32_t Op5[5] = {100, 100, 100, 100, 100}, Step5[5] = {40, 40, 40, 40, 40};
    int32_t Out5[5];
    MenuLevelAlphas(Op5, Step5, 5, 4, 2, true, Out5);
    EXPECT_EQ(Out5[3], 60);
    EXPECT_EQ(Out5[2], 40);
    EXPECT_EQ(Out5[0], 40);
}

TEST(MenuFlyOut, OpacityFallsToZeroAtFlyOutTime)
{
    // 16 ms steps: a tenth of 1152 ms is 7.2 steps; use the time directly.
    EXPECT_EQ(FlyOutAlpha(0, 16, 255), 255);
    EXPECT_NEAR(FlyOutAlpha(115, 1, 255), 109, 1);    // a tenth of the time
    EXPECT_EQ(FlyOutAlpha(576, 1, 255), 4);           // half of it
    EXPECT_LT(FlyOutAlpha(1152, 1, 255), 1);
    int32_t Last = 256;
    for (int S = 0; S <= 72; ++S) {
        const int32_t A = FlyOutAlpha(S, 16, 255);
        EXPECT_LE(A, Last);
        Last = A;
    }
    EXPECT_LT(Last, 1);
}

TEST(MenuHostNavigation, CodesAndKeys)
{
    struct Case {
        int32_t Code, Value;
        bool Taken;
        uint16_t Key;
    };
    const Case Cases[] = {
        {0, 1, true, mkDown}, {1, -3, true, mkUp}, {3, 0, true, 0}, {7, 2, true, mkDown},
        {10, 1, true, mkReturn}, {10, 0, true, 0}, {11, 1, true, mkEscape}, {13, 1, true, mkUp},
        {40, 1, true, mkUp}, {14, 1, true, mkDown}, {41, 1, true, mkDown}, {42, 1, true, mkLeft},
        {43, 1, true, mkRight}, {43, -1, true, 0}, {2, 1, false, 0}, {12, 1, false, 0},
        {44, 1, false, 0}, {-1, 1, false, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Code * 100 + C.Value);
        uint16_t Key = 0xFFFF;
        EXPECT_EQ(HostNavigationKey(C.Code, C.Value, Key), C.Taken);
        EXPECT_EQ(Key, C.Key);
    }
}

}  // namespace
