/*
 * Works out a popup menu's geometry and keyboard moves from plain data, without a window.
 * LayoutColumns goes first: it turns measured item sizes into rectangles and column numbers, which
 * the hit tests and the sideways move then read. MenuPlacementArea supplies the limits that
 * PlaceMenuWindow keeps the window within. The searches for items and columns answer an index, or
 * -1 for none. The last functions compute level opacities, translate host key codes and shape the
 * fade.
 */
#include "menus/QuickMenuLayout.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

// Needs MeasuredW and MeasuredH filled in. The first pass stacks items and finds column widths;
// horizontal edges must wait until extras and minimum width have settled those widths.
void LayoutColumns(const TQuickMenuProp& Prop, std::vector<TMenuWindowItem>& Items, const TMenuLayoutInput& In,
                   TMenuLayoutResult& Out)
{
    const TMenuMargins& M = Prop.ItemMargins;
    const int32_t BW = Prop.BorderWidth;
    auto& Cols = Out.Columns;
    Cols.assign(1, TMenuColumn{});
    // Counts margins but no border, whereas Y is a window coordinate and includes it. The borders
    // join the height at WinH.
    int32_t ColBottom = M.Top + M.Bottom;
    int32_t Y = BW + M.Top;
    int32_t Tallest = 0;
    bool ColumnHasItem = false;
    for (size_t I = 0; I < Items.size(); ++I) {
        TMenuWindowItem& It = Items[I];
        if (!It.Visible) {
            It.Left = It.Top = It.Right = It.Bottom = 0;
            // Hidden items still get the current column, so column numbers never fall along the
            // list; later loops depend on that.
            It.Column = int32_t(Cols.size()) - 1;
            continue;
        }
        const int32_t W = It.MeasuredW, H = It.MeasuredH;
        // A break before the first item of a column would leave an empty
        // column behind; the item stays where it is.
        const bool Wrap = ColBottom + H > In.AvailH - In.ScrollBarHeight + 1 || It.Break != lbNone;
        if (Wrap && ColumnHasItem) {
            // The gap is stored with the column being closed and covers its right margin, the
            // divider and the next column's left margin.
            Cols.back().Gap = (It.Break == lbBreak ? BW : Prop.ThinGap) + M.Right + M.Left;
            Tallest = std::max(Tallest, ColBottom);
            // The new column starts with this item's width, and the lines below start its height,
            // because the other branch is not run for it.
            Cols.push_back(TMenuColumn{int32_t(I), W, 0});
            ColBottom = M.Top + M.Bottom + H;
            Y = BW + M.Top;
        } else {
            ColBottom += H;
            Cols.back().Width = std::max(Cols.back().Width, W);
        }
        ColumnHasItem = true;
        It.Top = Y;
        It.Bottom = Y + H;
        It.Column = int32_t(Cols.size()) - 1;
        Y += H;
    }
    Tallest = std::max(Tallest, ColBottom);
    Out.WinH = Tallest + 2 * BW;

    // Gutter, arrow and image space is the same for all items, so it is added once per column
    // after the widest item is known.
    const int32_t Extra = (In.ShowGutter ? Prop.GutterWidth : Prop.NoGutterIndent) +
                          (In.ShowSubArrows ? Prop.SubArrowWidth : Prop.NoSubArrowIndent) + Prop.ImageColumnWidth;
    int32_t Widest = 0;
    for (auto& C : Cols) {
        C.Width += Extra;
        Widest = std::max(Widest, C.Width);
    }
    if (In.SingleColumn && In.ColumnWidth > 0) {
        Widest = std::max(In.ColumnWidth, Widest);
        for (auto& C : Cols) C.Width = Widest;
    }

    int32_t Total = 2 * BW + M.Left + M.Right;
    for (size_t C = 0; C < Cols.size(); ++C) {
        Total += Cols[C].Width;
        // The last column has no neighbour, so its gap is left out.
        if (C + 1 < Cols.size()) Total += Cols[C].Gap;
    }
    if (Total < Prop.MinWidth) {
        // The whole shortfall goes to the last column: with MinWidth 120 and a total of 100 it
        // grows by 20.
        Cols.back().Width += Prop.MinWidth - Total;
        Widest = std::max(Widest, Cols.back().Width);
        Total = Prop.MinWidth;
    }
    Out.TotalW = Total;

    // Each column's left edge, then the items' horizontal extent.
    int32_t X0 = BW + M.Left;
    int32_t Col = 0;
    for (auto& It : Items) {
        if (!It.Visible) continue;
        // Walks forward only, so each column's width and gap are added once however many items it
        // holds.
        while (Col < It.Column) {
            X0 += Cols[size_t(Col)].Width + Cols[size_t(Col)].Gap;
            ++Col;
        }
        It.Left = X0;
        It.Right = X0 + Cols[size_t(It.Column)].Width;
    }

    // With SingleColumn the window shows one column's width and the others are reached by
    // scrolling; otherwise it shows as much as fits.
    Out.WinW = In.SingleColumn ? Widest + 2 * BW + M.Left + M.Right : std::min(In.AvailW, Total);
    Out.ScrollBarShown = Cols.size() > 1 && (Out.WinW < Total || In.SingleColumn);
    Out.ScrollMax = 0;
    Out.LineSize = 50;
    if (Out.ScrollBarShown) {
        // The part that does not fit: a total of 900 in a window of 600 scrolls by up to 300.
        Out.ScrollMax = std::max(Total - Out.WinW, 0);
        Out.WinH += In.ScrollBarHeight - 1;
        if (In.ColumnWidth != 0) Out.LineSize = Widest + Prop.ThinGap;
    }
}

TMenuPlacementArea MenuPlacementArea(const TRect& WorkArea, int32_t BorderWidth)
{
    TMenuPlacementArea A;
    A.AvailW = WorkArea.Width() - (WorkAreaMargins.Left + WorkAreaMargins.Right);
    // The borders come off the height only, as LayoutColumns compares AvailH with a height without
    // borders but AvailW with a total that has them.
    A.AvailH = WorkArea.Height() - (WorkAreaMargins.Top + WorkAreaMargins.Bottom) - 2 * BorderWidth;
    A.MinX = WorkArea.Left + WorkAreaMargins.Left;
    A.MinY = WorkArea.Top + WorkAreaMargins.Top;
    return A;
}

TPoint PlaceMenuWindow(int32_t X, int32_t Y, int32_t Alignment, int32_t PopupAlign, int32_t WinW, int32_t WinH,
                       const TMenuPlacementArea& Area)
{
    if (PopupAlign == 3) X -= WinW;
    else if (PopupAlign == 4) Y -= WinH;
    // The extra 1 puts the window's last pixel column on X: for X 300 and width 100 it covers 201
    // to 300.
    if (Alignment == 1) X += 1 - WinW;
    else if (Alignment == 2) X -= WinW / 2;
    // The lower limit is applied last, so a window too wide for the area keeps its left edge
    // visible. The next line does the same for the top.
    X = std::max(Area.MinX, std::min(X, Area.MinX + Area.AvailW - WinW));
    Y = std::max(Area.MinY, std::min(Y, Area.MinY + Area.AvailH - WinH));
    return TPoint{X, Y};
}

int32_t MenuColumnAt(const std::vector<TMenuColumn>& Columns, int32_t X, int32_t ScrollOffset, int32_t BorderWidth)
{
    int32_t Edge = BorderWidth;
    for (size_t I = 0; I < Columns.size(); ++I) {
        // A gap belongs to the column on its left. With border 1, width 100 and gap 10, x up to
        // 110 is column 0 and 111 is column 1.
        Edge += Columns[I].Width + Columns[I].Gap;
        if (X + ScrollOffset < Edge) return int32_t(I);
    }
    return -1;
}

int32_t MenuItemAt(const std::vector<TMenuWindowItem>& Items, const std::vector<TMenuColumn>& Columns, int32_t X,
                   int32_t Y, int32_t ScrollOffset, int32_t BorderWidth, int32_t ClientW)
{
    if (X < BorderWidth || X >= ClientW - BorderWidth || Y < BorderWidth) return -1;
    const int32_t C = MenuColumnAt(Columns, X, ScrollOffset, BorderWidth);
    if (C < 0) return -1;
    for (size_t I = size_t(Columns[size_t(C)].First); I < Items.size(); ++I) {
        const TMenuWindowItem& It = Items[I];
        if (!It.Visible) continue;
        if (It.Column > C) break;
        // Only the bottom edge is compared, so a point in the top margin hits the column's first
        // item; below the last item nothing matches.
        if (It.Column == C && It.Bottom > Y) return int32_t(I);
    }
    return -1;
}

int32_t MenuStepKey(const std::vector<TMenuWindowItem>& Items, int32_t Hot, uint16_t Key)
{
    const int32_t N = int32_t(Items.size());
    if (N == 0) return -1;
    const bool Forward = Key == mkDown || Key == mkHome || Key == mkNext;
    const int32_t D = Forward ? 1 : -1;
    int32_t P = Hot;
    // Home starts before the first item and End behind the last, so one ordinary step lands on the
    // right one. An invalid Hot is handled alike.
    if (Key == mkHome || Key == mkEnd || Hot < 0 || Hot >= N) P = Forward ? -1 : N;
    // The page keys make eight single steps, counting only selectable items and wrapping like the
    // arrows.
    const int Steps = (Key == mkPrior || Key == mkNext) ? 8 : 1;
    int32_t Found = -1;
    for (int S = 0; S < Steps; ++S) {
        int32_t Q = P;
        bool Moved = false;
        for (int32_t K = 0; K < N; ++K) {
            // The second modulo mends C++'s negative remainder: from 0 going back among 5 items,
            // -1 becomes 4.
            Q = ((Q + D) % N + N) % N;
            if (Items[size_t(Q)].Selectable && Items[size_t(Q)].Visible) {
                Moved = true;
                break;
            }
        }
        // The search covers a full round including its start, so a lone selectable item finds
        // itself. Failing means there is none, and the result is -1.
        if (!Moved) return Found;
        P = Found = Q;
    }
    return Found;
}

int32_t MenuColumnNeighbour(const std::vector<TMenuWindowItem>& Items, int32_t ColumnCount, int32_t Hot, int32_t D)
{
    if (Hot < 0 || Hot >= int32_t(Items.size()) || ColumnCount <= 0) return -1;
    const TMenuWindowItem& H = Items[size_t(Hot)];
    const int32_t C = ((H.Column + D) % ColumnCount + ColumnCount) % ColumnCount;
    const int32_t Mid = (H.Top + H.Bottom) / 2;
    auto Usable = [&](const TMenuWindowItem& It) { return It.Visible && It.Selectable && It.Column == C; };
    // Takes the first usable item reaching down to the middle of the hot one. If the column ends
    // higher up, the loop below takes its last usable item.
    for (const auto& It : Items)
        if (Usable(It) && It.Bottom >= Mid) return int32_t(&It - Items.data());
    for (size_t I = Items.size(); I-- > 0;)
        if (Usable(Items[I]) && Items[I].Top <= Mid) return int32_t(I);
    return -1;
}

wchar_t MenuCaptionHotkey(const wchar_t* Caption)
{
    for (const wchar_t* P = Caption; *P; ++P) {
        if (*P != L'&') continue;
        // A doubled ampersand is a literal one and both are skipped: "A && &b" gives B.
        if (P[1] == L'&') {
            ++P;
            continue;
        }
        return P[1] ? wchar_t(std::towupper(wint_t(P[1]))) : 0;
    }
    return 0;
}

wchar_t MenuAccelChar(uint16_t Key)
{
    // Key codes for digits and capital letters equal their characters. The keypad digits start at
    // 0x60, so 0x65 becomes 5.
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return wchar_t(Key);
    if (Key >= 0x60 && Key <= 0x69) return wchar_t('0' + (Key - 0x60));
    return 0;
}

TAccelMatch MenuAccelSearch(const std::vector<TMenuWindowItem>& Items, int32_t Hot, wchar_t Ch)
{
    TAccelMatch R;
    const int32_t N = int32_t(Items.size());
    if (N == 0) return R;
    const wchar_t U = wchar_t(std::towupper(wint_t(Ch)));
    const int32_t Start = (Hot >= 0 && Hot < N) ? Hot : -1;
    // Marked hotkeys come first. Only if none matches does the second pass compare first letters,
    // and only for captions without a marked key.
    for (int Pass = 0; Pass < 2; ++Pass) {
        int32_t First = -1, Count = 0;
        // Starts behind the hot item and reaches it last, so repeating a key moves on through all
        // items that share it.
        for (int32_t K = 1; K <= N; ++K) {
            const int32_t I = ((Start + K) % N + N) % N;
            const TMenuWindowItem& It = Items[size_t(I)];
            if (!It.Enabled || !It.Visible) continue;
            const wchar_t Key = MenuCaptionHotkey(It.Caption);
            bool Match;
            if (Pass == 0) Match = !(It.Flags & qmfNormalCaption) && Key != 0 && Key == U;
            else Match = Key == 0 && It.Caption[0] != 0 && wchar_t(std::towupper(wint_t(It.Caption[0]))) == U;
            if (!Match) continue;
            if (First < 0) First = I;
            ++Count;
        }
        if (First >= 0) {
            R.Index = First;
            // A single match may run at once; with several, the next one is only selected.
            R.Execute = Count == 1 || First == Hot;
            return R;
        }
    }
    return R;
}

void MenuLevelAlphas(const int32_t* Opacity, const int32_t* AlphaStep, int32_t Count, int32_t Current,
                     int32_t TransparencyMode, bool MultiAlphaBlend, int32_t* Out)
{
    int32_t A = 255;
    bool Reduced = false;
    // Runs from the last level to the first and fades only those before Current. With opacity 255,
    // steps of 60 and Current 2 of 3, the levels get 135, 195 and 255.
    for (int32_t I = Count; I-- > 0;) {
        if (!Reduced && TransparencyMode > 0) A = Opacity[I];
        Out[I] = A;
        if (TransparencyMode > 0 && I == Current && MultiAlphaBlend) Reduced = true;
        // The floor keeps the value from dropping below the step itself.
        if (Reduced) A = std::max(A - AlphaStep[I], AlphaStep[I]);
    }
}

bool HostNavigationKey(int32_t Code, int32_t Value, uint16_t& Key)
{
    // True with Key left at 0 means the code is known but this value presses nothing, so callers
    // have to look at both.
    Key = 0;
    switch (Code) {
    case 0: case 1: case 3: case 7:
        // For these codes the sign gives the direction; the ones below act on positive values
        // only.
        if (Value > 0) Key = mkDown;
        else if (Value < 0) Key = mkUp;
        return true;
    case 10: if (Value > 0) Key = mkReturn; return true;
    case 11: if (Value > 0) Key = mkEscape; return true;
    case 13: case 40: if (Value > 0) Key = mkUp; return true;
    case 14: case 41: if (Value > 0) Key = mkDown; return true;
    case 42: if (Value > 0) Key = mkLeft; return true;
    case 43: if (Value > 0) Key = mkRight; return true;
    default: return false;
    }
}

int32_t FlyOutAlpha(int32_t Steps, int32_t IntervalMs, int32_t Alpha)
{
    const double P = double(Steps) * IntervalMs / FlyOutTime;
    const double Scale = Alpha / 5000.0;
    // Falls from Alpha at step 0 to 0 when the time is up, steeply at first: an Alpha of 255 is
    // down to 4 halfway. Subtracting 1 makes the curve reach exactly 0 at the end.
    return int32_t(std::lround((std::exp((1 - P) * std::log(5001.0)) - 1) * Scale));
}
