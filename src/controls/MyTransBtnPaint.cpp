// The buttons' painting: the face through the frame renderer, the glyph
// cell, the caption and the drop-down arrow, all into the paint root's
// bitmap in the button's own coordinates.
#include "controls/MyTransBtn.h"

#include "graphics/BtnFramesVector.h"
#include "graphics/DIBText.h"
#include "graphics/DIBmp.h"
#include "display/QuickDispMetrics.h"
#include "text/QuickFont.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Masks off the top byte, so the result is 0x00BBGGRR. The colour arithmetic below stays in that
// order, and ToPixel swaps red and blue only when a colour goes to a drawing call or to
// OnPaintCaption.
uint32_t PlainColor(TColor C) { return uint32_t(ColorToRGB(C)) & 0xFFFFFF; }
// 0x00BBGGRR to a pixel word 0xFFRRGGBB.
uint32_t ToPixel(uint32_t C) { return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

const TDispMetrics& Metrics() { return MainDispMetrics ? *MainDispMetrics : *DefaultDispMetrics; }

// Font + (Target - Font) x k / 256 per channel, k = F x 256 rounded.
uint32_t Blend(uint32_t From, uint32_t To, float F)
{
    // The clamp keeps K within 0..256 whatever level comes in: F = 0.5 gives 128, and F of 1 or
    // more gives 256, which is exactly To.
    const int32_t K = int32_t(std::lround(std::clamp(F, 0.0f, 1.0f) * 256));
    return ColorLerp(To, From, K);
}

// Raises contrast by stretching each channel's distance from Base by 352/256 (1.375). A channel of
// 200 over a base of 100 becomes 237, and 100 over 200 becomes 63. A channel equal to the base
// does not move.
uint32_t Away(uint32_t C, uint32_t Base)
{
    uint32_t R = 0;
    for (int S = 0; S < 24; S += 8) {
        const int32_t A = int32_t((C >> S) & 0xFF), B = int32_t((Base >> S) & 0xFF);
        R |= uint32_t(std::clamp(B + (A - B) * 352 / 256, 0, 255)) << S;
    }
    return R;
}

// Two cells of a premultiplied strip mixed pixel by pixel (T / 256 of B),
// then drawn over Dib by their mixed alpha.
void CrossFade(TDIB& Dib, TDIBmp& Strip, const TRect& G, const TRect& A, const TRect& B, int32_t T)
{
    // Both rectangles must already lie inside the strip, because the loop reads its scan lines
    // directly at four bytes a pixel. PaintGlyph ensures this through its Cell check.
    const int32_t W = std::min(A.Width(), B.Width()), H = std::min(A.Height(), B.Height());
    if (W <= 0 || H <= 0) return;
    TDIB* Mix = AcquireScratchDIB(W, H, true);
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* PA = Strip.ScanLine(A.Top + Y) + size_t(A.Left) * 4;
        const uint8_t* PB = Strip.ScanLine(B.Top + Y) + size_t(B.Left) * 4;
        uint8_t* Out = Mix->ScanLine(Y);
        // Alpha is mixed with the same weight as the colours, which keeps the result
        // premultiplied. With T = 64, bytes 40 and 200 give 80; T = 256 gives exactly the second
        // cell.
        for (int32_t I = 0; I < W * 4; ++I) Out[I] = uint8_t(PA[I] + (int32_t(PB[I]) - PA[I]) * T / 256);
    }
    Mix->BlendTo(Dib, G.Left, G.Top, Bounds(0, 0, W, H), 256);
    ReleaseScratchDIB(Mix);
}

}   // namespace

TFrameDesc TCustomQuickBtn::FrameDescription(float W, float H) const
{
    TFrameDesc D;
    const uint32_t Face = PlainColor(Color());
    const uint32_t FontC = HasQuickFont() ? PlainColor(const_cast<TCustomQuickBtn*>(this)->QuickFont()->Color()) : 0;
    const uint32_t DarkFont = ChannelAdd(FontC, -144);
    // State drives the colour mixes below. It fades with the level only for FX_Blend; with other
    // effects these colours switch at once with FDown.
    const float State = FFXType == FX_Blend ? float(FFXLevel) / FXMax : (FDown ? 1.0f : 0.0f);
    D.FaceColor = Face;
    // At state 0 these styles show the darkened font colour as their face, and at state 1 the
    // button's own colour.
    if (FStyle == FS_Pad || FStyle == FS_TitleBar || FStyle == FS_SoberOutlineColor || FStyle == FS_Pad2Color)
        D.FaceColor = Blend(DarkFont, Face, State);
    TControl* Self = const_cast<TCustomQuickBtn*>(this);
    const TColor Back = GetParentBackColor(Self);
    // A parent colour of 0xFF000000 is treated as no colour, and the button's own face colour
    // stands in for it. PaintFace applies the same rule to its border scheme.
    D.OutlineColor = Back == TColor(0xFF000000) ? Face : PlainColor(Back);
    // This range test, like the one in PaintFace, depends on the order of the TBtnFrameStyle
    // enumerators, so inserting or moving a style can change which ones it covers.
    if (FStyle >= FS_SoberOutline && FStyle <= FS_SoberOutlineFill) {
        D.OutlineColor = PlainColor(FExtraColor);
        if (FStyle == FS_SoberOutlineSwitch && !FDown) D.FaceColor = FontC;
    }
    D.SecondColor = PlainColor(FExtraColor);
    // Runs opposite to the face: the extra colour when up, the darkened font colour when down.
    if (FStyle == FS_Pad2Color) D.SecondColor = Blend(PlainColor(FExtraColor), DarkFont, State);
    // Unlike the colour mixes above, the frame's own state follows the level for every running
    // effect type: level 6144 of 12288 gives 0.5.
    D.State = FFXType != FX_None && FFXType != FX_Blend ? float(FFXLevel) / FXMax : State;
    if (FFXType == FX_None) D.State = FDown ? 1.0f : 0.0f;
    D.Left = 0;
    D.Top = 0;
    D.Right = W;
    D.Bottom = H;
    std::copy(FCorners, FCorners + 4, D.Corners);
    D.Style = FStyle;
    D.Border = FBorderStyleEx;
    D.Metrics = &Metrics();
    return D;
}

// Puts the glyph on the side opposite the caption. In a 100 x 40 content area with a 16 x 16 cell
// and spacing 2, ttaLeft gives X = 100 - 16 - 2 = 82 and Y = (40 - 16) / 2 = 12. Corner alignments
// move the glyph only vertically and leave it centred across.
TRect TCustomQuickBtn::GlyphRect(const TRect& R) const
{
    const int32_t CW = FCellSize.X, CH = FCellSize.Y;
    int32_t Y, X;
    switch (FTextAlign) {
    case ttaBottomRight: case ttaBottom: case ttaBottomLeft: Y = R.Top + FSpacing; break;
    case ttaTopLeft: case ttaTop: case ttaTopRight: Y = R.Bottom - CH - FSpacing; break;
    default: Y = R.Top + (R.Height() - CH) / 2;
    }
    switch (FTextAlign) {
    case ttaLeft: case ttaBitmapLeft: X = R.Right - CW - FSpacing; break;
    case ttaRight: case ttaBitmapRight: X = R.Left + FSpacing; break;
    default: X = R.Left + (R.Width() - CW) / 2;
    }
    return TRect{X, Y, X + CW, Y + CH};
}

void TCustomQuickBtn::Paint()
{
    TDIB* Dib = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!Dib) return;
    TRect Content = Bounds(0, 0, Width(), Height());
    PaintFace(*Dib, Content);
    // Runs last, so a handler draws over the finished face, glyph and caption. Without a canvas
    // bitmap it is not called.
    if (OnPaint) OnPaint(this);
}

// Draws the frame and narrows R step by step to the content area, which PaintContent then fills.
// Each step works on the rectangle left by the one before, so their order matters.
void TCustomQuickBtn::PaintFace(TDIB& Dib, TRect& R)
{
    const TDispMetrics& M = Metrics();
    if (!IsVectorFrame(FStyle) && FStyle != FS_VectorTransparent) {
        if (HasOption(tbBorder)) {
            const TColor Back = GetParentBackColor(this);
            TColorScheme S;
            SetScheme(S, Back == TColor(0xFF000000) ? PlainColor(Color()) : PlainColor(Back), 86);
            DrawBorderDIB(BorderStyle(), Dib, R, S);
            const int32_t W = BorderWidthOf(BorderStyle());
            R = TRect{R.Left + W, R.Top + W, R.Right - W, R.Bottom - W};
        }
        DrawBitmapFrame(FStyle, Dib, R, FScheme, FDown ? 1.0f : 0.0f, M);
        // This style leaves early, so it gets neither the pressed offset nor the drop-down arrow.
        if (FStyle == FS_Bitmap) {
            PaintContent(R);
            return;
        }
    } else {
        TFrameDesc D = FrameDescription(float(Width()), float(Height()));
        // FS_VectorTransparent draws no frame but still takes its margins from the description
        // below.
        if (FStyle != FS_VectorTransparent) DrawVectorFrame(D, Dib);
        if (!HasOption(tbNoAutoMargins)) {
            // Overwrites the edges in D with the inner rectangle, so it has to come after the
            // frame is drawn. Rounding then goes inwards: a left edge of 2.4 becomes 3 and a right
            // edge of 97.6 becomes 97.
            FrameInnerRect(D);
            R = TRect{int32_t(std::ceil(D.Left)), int32_t(std::ceil(D.Top)), int32_t(std::floor(D.Right)),
                      int32_t(std::floor(D.Bottom))};
        }
    }
    if (HasOption(tbShowPressed) && FDown) {
        // The content is shifted, not resized. A whole scale of 1 or 2 moves it down by 1 pixel, 3
        // by 2 pixels.
        const int32_t DY = (M.WholeScale + 1) / 2;
        const int32_t DX = FStyle >= FS_VectorTransparent && FStyle <= FS_PanelTab ? 0 : 1;
        R = TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
    }
    PaintContent(R);
    if (HasOption(tbDownArrow) && Enabled()) PaintArrow(Dib, R);
}

void TCustomQuickBtn::PaintContent(const TRect& R)
{
    TDIB* Dib = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!Dib) return;
    // The glyph is placed first because the caption is laid out beside its rectangle.
    const TRect G = GlyphRect(R);
    PaintGlyph(*Dib, G);
    PaintCaption(*Dib, R, G);
}

void TCustomQuickBtn::PaintGlyph(TDIB& Dib, const TRect& G)
{
    TDIBmp* Strip = DrawnGlyph();
    if (!Strip || Strip->GetEmpty() || FCellSize.X <= 0 || FCellSize.Y <= 0) return;
    // The index is a streamed property: a cell outside the strip is not
    // drawn, and the source never reaches past the strip's pixels.
    auto Cell = [&](int32_t Index, TRect& Src) {
        if (Index < 0 || Index >= Strip->FrameCount()) return false;
        // Widened to 64 bits so that a large index cannot overflow before the check against the
        // strip width. With 16-pixel cells in a strip 40 wide, cell 2 starts at 32 and is cut to 8
        // pixels.
        const int64_t X = int64_t(Index) * FCellSize.X;
        if (X >= Strip->Width()) return false;
        Src = TRect{int32_t(X), 0, int32_t(std::min<int64_t>(X + std::min(FCellSize.X, G.Width()), Strip->Width())),
                    std::min({FCellSize.Y, G.Height(), Strip->Height()})};
        return Src.Right > Src.Left && Src.Bottom > Src.Top;
    };
    TRect Src;
    // These types draw one cell chosen by CurrentCell. The remaining types start from the normal
    // cell at FILIndex and lay a second one over it.
    if (FFXType == FX_None || FFXType == FX_Color) {
        if (Cell(CurrentCell(), Src)) Strip->DrawTo(Dib, G.Left, G.Top, Src);
        return;
    }
    if (!Cell(FILIndex, Src)) return;
    // Kept as a copy because the next call to Cell overwrites Src.
    const TRect NormalSrc = Src;
    // A cross-fade of glyphs with their own alpha draws once, from the mix.
    const bool Fade = FFXType == FX_Blend && Strip->BitCount() == 32 && Strip->DrawMode == dmAlphaBlend;
    if (!Fade) Strip->DrawTo(Dib, G.Left, G.Top, Src);
    int32_t Over = FDownCell;
    int32_t Level = FFXLevel;
    // A disabled button with its own disabled cell shows that cell in full, whatever level the
    // effect has reached.
    if (!Enabled() && FDisabledCell) {
        Over = FDisabledCell;
        Level = FXMax;
    }
    // An offset of 0 means there is no second cell. In the fade case nothing has been drawn yet,
    // so the normal cell must be drawn here or the glyph would be absent.
    if (!Over || !Cell(FILIndex + Over, Src)) {
        if (Fade) Strip->DrawTo(Dib, G.Left, G.Top, NormalSrc);
        return;
    }
    if (FFXType == FX_Blend) {
        // Scales the level to 0..256: 12288 / 48 = 256, and half the level gives 128.
        const int32_t Op = std::clamp(Level / 48, 0, 256);
        if (Fade) CrossFade(Dib, *Strip, G, NormalSrc, Src, Op);
        else if (Op > 0) Strip->BlendTo(Dib, G.Left, G.Top, Src, -Op);
        return;
    }
    // FX_HRasterBlend: a soft band sweeps down the glyph as the level rises.
    const double F = double(Level) / FXMax;
    const int32_t N = Src.Height();
    for (int32_t I = 0; I < N; ++I) {
        // Each row's opacity follows a sine hump whose position depends on F. With 20 rows the
        // peak lies on row 16 at F = 0.5, at about half opacity, and on row 4 at F = 1, where it
        // reaches 255.
        const double V = std::clamp((I * 5.0 / (4.0 * N) - (1 - F) * 1.5 + 0.25) * std::numbers::pi, 0.0, std::numbers::pi);
        const int32_t Op = int32_t(std::lround((std::pow(3.0, std::sin(V)) - 1) * F / 2 * 255));
        if (Op <= 0) continue;
        const TRect Row{Src.Left, Src.Top + I, Src.Right, Src.Top + I + 1};
        if (Op >= 255) Strip->CopyTo(Dib, G.Left, G.Top + I, Row);
        else Strip->BlendTo(Dib, G.Left, G.Top + I, Row, -Op);
    }
}

uint32_t TCustomQuickBtn::CaptionColor(float F) const
{
    TCustomQuickBtn* Self = const_cast<TCustomQuickBtn*>(this);
    const uint32_t Base = PlainColor(Color());
    if (FStyle == FS_SoberOutlineSwitch && FDown) return Base;
    uint32_t C = Self->HasQuickFont() ? PlainColor(Self->QuickFont()->Color()) : 0;
    const bool Outline = FStyle == FS_SoberOutlineColor || FStyle == FS_SoberOutlineTransparent ||
                         FStyle == FS_SoberOutlineFill;
    if (Outline || FStyle == FS_Pad || FStyle == FS_TitleBar || FStyle == FS_Pad2Color) {
        // When the effect runs on hover, the level does not stand for being down, so a stay-down
        // outline button that is down takes the full target colour regardless.
        if (Outline && FDown && StayDown() && FFXWhen == FX_OnOver) F = 1;
        const uint32_t Target = Outline ? Base : ChannelAdd(Base, -68);
        // With this option the font colour drops out: the caption is the target lightened by up to
        // 32 per channel, 16 at F = 0.5.
        if (HasOption(tbLightenCaption)) C = ChannelAdd(Target, int32_t(F * 32));
        else C = Blend(C, Target, F);
    }
    const bool Highlight = (HasOption(tbHighlight) && (FDown || (FHovered && HasOption(tbOnOver)))) ||
                           (HasOption(tbDownArrow) && FDown && FStyle != FS_Pad && FStyle != FS_Pad2Color);
    if (Highlight) {
        // An extra colour of 0 counts as unset, so black cannot be chosen this way and the
        // contrast stretch applies instead.
        if ((FStyle == FS_Transparent || FStyle == FS_VectorTransparent) && FExtraColor) C = PlainColor(FExtraColor);
        else C = Away(C, Base);
    }
    return C;
}

void TCustomQuickBtn::PaintCaption(TDIB& Dib, const TRect& Content, const TRect& G)
{
    const std::wstring& Text = Caption();
    // An empty caption ends here, before OnPaintCaption, so the handler is not called for it.
    if (Text.empty()) return;
    TRect R{Content.Left + FSpacing, Content.Top + FSpacing, Content.Right - FSpacing, Content.Bottom - FSpacing};
    const bool HasGlyph = FCellSize.X > 0 && DrawnGlyph() && !DrawnGlyph()->GetEmpty();
    // Stops the text box short of the glyph, so the ellipsis falls before it. For ttaBitmapRight
    // with spacing 2 and a 16-pixel cell, the glyph covers 2..18 and the text starts at 20.
    if (HasGlyph) {
        if (FTextAlign == ttaTopLeft || FTextAlign == ttaTop || FTextAlign == ttaTopRight) R.Bottom = G.Top - FSpacing;
        else if (FTextAlign == ttaBitmapLeft) R.Right = G.Left - FSpacing;
        else if (FTextAlign == ttaBitmapRight) R.Left = G.Right + FSpacing;
    }
    const float F = float(FFXLevel) / FXMax;
    const uint32_t C = CaptionColor(F);
    // The handler replaces the built-in drawing entirely, including the disabled look, and must
    // handle that itself.
    if (OnPaintCaption) {
        OnPaintCaption(this, R, ToPixel(C));
        return;
    }
    uint32_t Flags;
    switch (FTextAlign) {
    case ttaTopLeft: Flags = 0; break;
    case ttaLeft: Flags = fontcache::TF_VCenter; break;
    case ttaBottomLeft: Flags = fontcache::TF_VBottom; break;
    case ttaTopRight: Flags = fontcache::TF_Right; break;
    case ttaRight: case ttaBitmapLeft: Flags = fontcache::TF_Right | fontcache::TF_VCenter; break;
    case ttaBottomRight: Flags = fontcache::TF_Right | fontcache::TF_VBottom; break;
    case ttaTop: Flags = fontcache::TF_HCenter; break;
    case ttaBottom: Flags = fontcache::TF_HCenter | fontcache::TF_VBottom; break;
    case ttaBitmapRight: Flags = fontcache::TF_VCenter; break;
    default: Flags = fontcache::TF_HCenter | fontcache::TF_VCenter;
    }
    // Only vertically centred captions are adjusted. The old vertical bits are cleared before the
    // new mode is set, so the two cannot combine; tbTextCenterUpper wins if both options are on.
    if ((Flags & 0x38) == fontcache::TF_VCenter) {
        if (HasOption(tbTextCenterUpper)) Flags = (Flags & ~0x38u) | fontcache::TF_VCenterUpper;
        else if (HasOption(tbTextCenterGlyph)) Flags = (Flags & ~0x38u) | fontcache::TF_VCenterInk;
    }
    Flags |= HasOption(tbTextMidEllipsis) ? fontcache::TF_MidEllipsis : fontcache::TF_EndEllipsis;
    if (HasOption(tbTextFillWidth)) Flags |= fontcache::TF_FillWidth;
    TQuickFont& Font = *QuickFont();
    std::u16string Text16(Text.begin(), Text.end());
    if (!Enabled() || HasOption(tbShowDisabled)) {
        if (IsVectorFrame(FStyle) || FStyle == FS_VectorTransparent || FStyle == FS_Glass) {
            DrawText(Dib, Font, Text16.c_str(), R, Flags, ToPixel(C), 100);
        } else {
            const uint32_t Base = PlainColor(Color());
            const double L = double(Luma(Base)) / 256.0;
            const int32_t S = Metrics().WholeScale;
            // The engraved look needs the lighter copy drawn first, with the darker text over it.
            // At scale 1 the copy sits 1 pixel down and 0 across, at scale 3 it sits 2 down and 1
            // across.
            TRect Shadow{R.Left + S / 3, R.Top + (S + 1) / 2, R.Right + S / 3, R.Bottom + (S + 1) / 2};
            DrawText(Dib, Font, Text16.c_str(), Shadow, Flags, ToPixel(ChannelAdd(Base, int32_t(std::lround(L * 60)))),
                     256);
            DrawText(Dib, Font, Text16.c_str(), R, Flags, ToPixel(ChannelAdd(Base, -int32_t(std::lround(L * 96)))), 256);
        }
        return;
    }
    DrawText(Dib, Font, Text16.c_str(), R, Flags, ToPixel(C), 256);
}

void TCustomQuickBtn::PaintArrow(TDIB& Dib, const TRect& R)
{
    const float S = Metrics().Scale;
    const double Size = 3.5 * S;          // half the base of the triangle
    const double Margin = 4.0 * S + Size;  // from the right end to the tip's centre
    double CX, CY;
    if (FTextAlign == ttaBitmapBottom) {
        CX = (R.Left + R.Right) / 2.0;
        CY = R.Bottom - Margin;
    } else {
        CX = R.Right - Margin;
        CY = (R.Top + R.Bottom) / 2.0;
    }
    // The arrow points down, or for vector styles to the side the popup opens.
    double Angle = std::numbers::pi / 2;
    if (IsVectorFrame(FStyle)) {
        switch (FPopupAlign) {
        case Popup_Right: Angle = 0; break;
        case Popup_Left: Angle = std::numbers::pi; break;
        case Popup_Top: Angle = -std::numbers::pi / 2; break;
        default: break;
        }
    }
    // Moves the arrow along the direction it points, by up to 3.3 scaled pixels at a bounce of 1.
    const double Nudge = 3.3 * S * FArrowBounce;
    CX += std::cos(Angle) * Nudge;
    CY += std::sin(Angle) * Nudge;
    // Y grows downwards, so an angle of pi/2 points down. At scale 1 with the centre at (50, 20),
    // the tip lands at (50, 23.15) and the base corners at (46.5, 16.85) and (53.5, 16.85).
    const double UX = std::cos(Angle), UY = std::sin(Angle);   // towards the tip
    const double VX = -UY, VY = UX;                             // across
    const double H = Size * 0.9;
    const double TipX = CX + UX * H, TipY = CY + UY * H;
    const double AX = CX - UX * H + VX * Size, AY = CY - UY * H + VY * Size;
    const double BX = CX - UX * H - VX * Size, BY = CY - UY * H - VY * Size;
    // Sides bow outwards slightly.
    auto Bow = [&](double X1, double Y1, double X2, double Y2) {
        // Pushes the side's midpoint 15% further from the centre and uses it as a quadratic
        // control point. The 2/3 factors convert that curve to the cubic form CurveTo takes.
        const double MX = (X1 + X2) / 2 + (((X1 + X2) / 2) - CX) * 0.15;
        const double MY = (Y1 + Y2) / 2 + (((Y1 + Y2) / 2) - CY) * 0.15;
        Dib.CurveTo(X1 + (MX - X1) * 2 / 3, Y1 + (MY - Y1) * 2 / 3, X2 + (MX - X2) * 2 / 3, Y2 + (MY - Y2) * 2 / 3, X2,
                    Y2);
    };
    Dib.NewPath();
    Dib.MoveTo(TipX, TipY);
    Bow(TipX, TipY, AX, AY);
    Dib.LineTo(BX, BY);
    Bow(BX, BY, TipX, TipY);
    Dib.ClosePath();
    // Only FX_Color fades the arrow with the level; otherwise it jumps between opacity 112 and 244
    // on hover. tbShowDisabled holds it at 112.
    const float Look = HasOption(tbShowDisabled) ? 0.0f : (FFXType == FX_Color ? float(FFXLevel) / FXMax : (FHovered ? 1.0f : 0.0f));
    const int32_t Opacity = 112 + int32_t(std::lround(Look * (244 - 112)));
    Dib.FillPath(ToPixel(CaptionColor(float(FFXLevel) / FXMax)), Opacity);
}
