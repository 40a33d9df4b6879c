// The gallery's section of scrollers: each kind painted by the control
// itself on a real (hidden) window and copied into one picture.
#include "GalleryScrollers.h"

#include "controls/Numb.h"
#include "controls/QuickPaint.h"
#include "formlib/Application.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// One row of the picture: the label and the settings given to its scroller. Rows that leave out
// Style get ssDefault.
struct TKind {
    const wchar_t* Label;
    TNumBarOptions Options;
    TTrackBarOrientation Orientation;
    TBtnFrameStyle Frame;
    double Position, SelLength;
    TQuickScrollerStyle Style = ssDefault;
};

// The last entry is the one drawn disabled, chosen by its place and not by a field, so new kinds
// belong before it.
constexpr TKind Kinds[] = {
    {L"default, knob only", nbHideArrows | nbSlideKnob, trHorizontal, FS_GolFlat2, 30, 0},
    {L"arrows", nbSlideKnob, trHorizontal, FS_GolFlat2, 60, 0},
    {L"selection", nbHideArrows | nbCanSelect, trHorizontal, FS_Gol3D, 20, 45},
    {L"pages", nbPages | nbHideArrows, trHorizontal, FS_Raised, 40, 0},
    {L"elastic, pulled past the end", nbHideArrows | nbElastic, trHorizontal, FS_GolFlat, 160, 0},
    {L"reversed, arrows", nbReversed, trHorizontal, FS_GolFlat2, 25, 0},
    {L"vector frames (FS_Sober), arrows", nbSlideKnob, trHorizontal, FS_Sober, 70, 0},
    {L"menu bar look (FS_VectorTransparent)", nbSlideKnob, trHorizontal, FS_VectorTransparent, 45, 0},
    {L"no grip", nbHideArrows | nbSlideKnob | nbNoGrip, trHorizontal, FS_GolFlat2, 30, 0},
    {L"ssSimple", nbSlideKnob, trHorizontal, FS_GolFlat2, 40, 0, ssSimple},
    {L"ssSimpleOpaque", nbSlideKnob, trHorizontal, FS_GolFlat2, 40, 0, ssSimpleOpaque},
    {L"ssSimpleTransparent", nbSlideKnob, trHorizontal, FS_GolFlat2, 40, 0, ssSimpleTransparent},
    {L"ssSober (FS_Sober)", nbSlideKnob, trHorizontal, FS_Sober, 40, 0, ssSober},
    {L"ssSoberOpaque (FS_SoberFlat)", nbSlideKnob, trHorizontal, FS_SoberFlat, 40, 0, ssSoberOpaque},
    {L"ssArrowEnds (FS_Sober)", nbSlideKnob, trHorizontal, FS_Sober, 55, 0, ssArrowEnds},
    {L"ssRoundedEnds (FS_Sober)", nbSlideKnob, trHorizontal, FS_Sober, 55, 0, ssRoundedEnds},
    {L"ssRoundedEnds, knob only", nbHideArrows | nbSlideKnob, trHorizontal, FS_SoberLight, 55, 0, ssRoundedEnds},
    {L"disabled", nbHideArrows, trHorizontal, FS_GolFlat2, 50, 0},
};

}  // namespace

// Raises the knob's length to at least a sixth of the bar's, 43 pixels for a bar of 260, and
// leaves a longer one alone. The first parameter is the event's object pointer, null here.
void ReversedKnobWidth(void*, TQuickScroller* S, int32_t& Width)
{
    Width = std::max(Width, (S->Orientation() == trVertical ? S->Height() : S->Width()) / 6);
}

// Compares the knob's rectangle with the commonest colour of the whole scroller, which stands for
// the track. X and Y are where the scroller was painted in Dib, while the knob's rectangle is
// relative to the scroller, so this must run after the paint and with the same position.
bool KnobStandsOut(TQuickScroller& S, TDIB& Dib, int X, int Y, const wchar_t* Name)
{
    // A disabled scroller passes unmeasured.
    if (!S.Enabled()) return true;
    const TRect K = S.KnobRect();
    const bool Vertical = S.Orientation() == trVertical;
    const int Along = Vertical ? K.Height() : K.Width();
    std::map<uint32_t, int> Count;
    for (int PY = 0; PY < S.Height(); ++PY)
        for (int PX = 0; PX < S.Width(); ++PX) ++Count[Dib.GetPixel(X + PX, Y + PY) & 0xFFFFFF];
    // The map has to hold an entry, so the scroller must have a width and height above zero.
    const uint32_t Track =
        std::max_element(Count.begin(), Count.end(), [](auto& A, auto& B) { return A.second < B.second; })->first;
    int Differ = 0;
    for (int PY = K.Top; PY < K.Bottom; ++PY)
        for (int PX = K.Left; PX < K.Right; ++PX) Differ += (Dib.GetPixel(X + PX, Y + PY) & 0xFFFFFF) != Track;
    // An elastic bar pulled past its end squeezes its knob on purpose.
    const int MinAlong = (S.Options() & nbElastic) ? 3 : 11;
    // The differing pixels must number at least half of width plus height: a knob of 43 by 19
    // needs 31. A knob drawn as a thin outline can therefore pass, a blank one cannot.
    if (Along >= MinAlong && Differ * 2 >= K.Width() + K.Height()) return true;
    std::fwprintf(stderr, L"framegallery: the knob of \"%ls\" is %d pixels long, %d of its pixels stand out\n", Name,
                  Along, Differ);
    return false;
}

namespace {

constexpr int32_t Margin = 8, Row = 30, BarW = 260, BarH = 19, LabelW = 230, VertW = 19, VertH = 180;

}  // namespace

// Paints the horizontal kinds in rows beside their labels, then two vertical scrollers to the
// right. A failed check doesn't stop the drawing: the picture is still saved and the answer is
// false. Only a missing host window ends it early, with no picture.
bool DrawScrollerGallery(const std::string& Png)
{
    FormLibStartup();
    CreateDispMetrics();
    RegisterNumBarClasses();
    const int32_t Rows = int32_t(std::size(Kinds));
    // The bars start at 246 and the vertical ones at 514 and 541; the second ends at 560, which
    // leaves one margin in the width of 568.
    const int32_t W = Margin * 3 + LabelW + BarW + VertW * 2 + Margin * 2;
    const int32_t H = std::max(Margin * 2 + Rows * Row, Margin * 2 + VertH);
    TDIB Dib(W, H, 32, false);
    Dib.FillRect(TRect{0, 0, W, H}, 0xFF3B3731, 256);

    // Created without WS_VISIBLE and not shown later, this window only serves as the parent the
    // scrollers need for their own handles.
    HWND Host = CreateWindowExW(0, L"STATIC", L"scrollers", WS_POPUP, 0, 0, W, H, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!Host) return false;
    HFONT Font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                             L"Tahoma");
    bool Drawn = true;
    auto Paint = [&](TQuickScroller& S, int32_t X, int32_t Y) {
        S.HandleNeeded();
        PaintControlToDIB(&S, Dib, X, Y);
    };
    for (int32_t I = 0; I < Rows; ++I) {
        const TKind& K = Kinds[I];
        // Each scroller lives for one pass of the loop, so it is gone before the host window is
        // destroyed.
        TNumBar S(nullptr);
        S.SetParentWindow(Host);
        S.SetBounds(0, 0, BarW, BarH);
        S.SetColor(TColor(0x8C8680));
        S.SetOptions(K.Options);
        S.SetOrientation(K.Orientation);
        S.SetBtnStyle(K.Frame);
        S.SetStyle(K.Style);
        if (K.Options & nbReversed) S.OnSetKnobWidth = TSetKnobWidthEvent{nullptr, &ReversedKnobWidth};
        // Position 160 lies within the range of -100 to 200 but 60 beyond the move limit of 100,
        // which gives the pulled look.
        if (K.Options & nbElastic) {
            S.TQuickScroller::SetRange(-100, 200, 0);
            S.TQuickScroller::SetMoveMin(0);
            S.TQuickScroller::SetMoveMax(100);
        }
        S.TQuickScroller::SetPosition(K.Position);
        S.TQuickScroller::SetSelLength(K.SelLength);
        if (I == Rows - 1) S.SetEnabled(false);
        int32_t Y = Margin + I * Row;
        Paint(S, Margin * 2 + LabelW, Y);
        // The &= evaluates the check even after an earlier failure, so every weak knob is reported
        // in one run.
        Drawn &= KnobStandsOut(S, Dib, Margin * 2 + LabelW, Y, K.Label);
        HDC DC = static_cast<HDC>(Dib.DC());
        if (DC) {
            HGDIOBJ Old = SelectObject(DC, Font);
            SetBkMode(DC, TRANSPARENT);
            SetTextColor(DC, RGB(230, 226, 220));
            TextOutW(DC, Margin, Y + 2, K.Label, int(wcslen(K.Label)));
            // Font must not stay selected in the bitmap's context, because it is deleted at the
            // end.
            SelectObject(DC, Old);
        } else {
            // A label that can't be written fails the gallery, though the remaining rows are still
            // painted.
            Drawn = false;
        }
    }
    // Two vertical ones: with arrows, and a selection.
    for (int32_t I = 0; I < 2; ++I) {
        TQuickScroller S(nullptr);
        S.SetParentWindow(Host);
        S.SetBounds(0, 0, VertW, VertH);
        S.SetColor(TColor(0x8C8680));
        S.SetOrientation(trVertical);
        S.SetOptions(I == 0 ? uint32_t(nbSlideKnob) : uint32_t(nbHideArrows | nbCanSelect));
        S.SetPosition(I == 0 ? 70 : 30);
        if (I == 1) S.SetSelLength(40);
        // The check below repeats this position; if the two drift apart, it reads pixels outside
        // the scroller.
        Paint(S, Margin * 3 + LabelW + BarW + I * (VertW + Margin), Margin);
        Drawn &= KnobStandsOut(S, Dib, Margin * 3 + LabelW + BarW + I * (VertW + Margin), Margin, L"vertical");
    }
    // GDI text output leaves alpha 0 where it writes, so the alpha is filled in after the last
    // label and before the save.
    Dib.SetOpaque(TRect{0, 0, W, H});
    Dib.SaveToFile(Png);
    DeleteObject(Font);
    DestroyWindow(Host);
    return Drawn;
}
