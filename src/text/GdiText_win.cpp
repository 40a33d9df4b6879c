#include "text/GdiText_win.h"

#include "text/QuickFont.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

const wchar_t GdiTextFace[] = L"Tahoma";

namespace {

using fontcache::TextJob;

// A memory device context with the platform font of a TQuickFont selected;
// everything is given back on every path.
class TFontDC {
public:
    explicit TFontDC(const TQuickFont& F)
    {
        FDC = CreateCompatibleDC(nullptr);
        // The preset's height is the em, as a negative height asks for. An
        // emboldening of a third of a pixel or more is what the toolkit
        // means by bold (a bold platform font maps to 1/3).
        const int Height = int(std::lround(std::clamp(F.Height(), 1.0f, 1000.0f)));
        FFont = CreateFontW(-Height, 0, 0, 0, F.Weight() >= 0.33f ? FW_BOLD : FW_NORMAL, F.Italic() > 0, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, GdiTextFace);
        if (FDC && FFont) FOld = SelectObject(FDC, FFont);
    }
    ~TFontDC()
    {
        if (FOld) SelectObject(FDC, FOld);
        if (FFont) DeleteObject(FFont);
        if (FDC) DeleteDC(FDC);
    }
    TFontDC(const TFontDC&) = delete;
    TFontDC& operator=(const TFontDC&) = delete;

    bool Ok() const { return FOld != nullptr; }
    HDC DC() const { return FDC; }

private:
    HDC FDC = nullptr;
    HFONT FFont = nullptr;
    HGDIOBJ FOld = nullptr;
};

// Where the block of lines goes, in whole pixels relative to the clip
// origin, and how DrawTextW lays out the lines inside it.
struct TPlacement {
    UINT Format = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

double Finite(double V) { return std::isfinite(V) ? std::clamp(V, -16777216.0, 16777216.0) : 0; }

UINT FormatOf(uint32_t Flags)
{
    UINT F = DT_NOCLIP;
    switch (Flags & fontcache::TF_HMask) {
    case 0: F |= DT_LEFT; break;
    case fontcache::TF_Right: F |= DT_RIGHT; break;
    default: F |= DT_CENTER; break;
    }
    if (Flags & fontcache::TF_SingleLine) F |= DT_SINGLELINE;
    if (Flags & fontcache::TF_WordWrap) F |= DT_WORDBREAK;
    if (Flags & fontcache::TF_NoPrefix) F |= DT_NOPREFIX;
    // The platform has no middle or start ellipsis: those end in one too.
    if (Flags & fontcache::TF_PathEllipsis)
        F |= DT_PATH_ELLIPSIS;
    else if (Flags & fontcache::TF_EllipsisMask)
        F |= DT_END_ELLIPSIS;
    return F;
}

// The layout the engine would make, with the platform's line breaking and
// widths: one placement serves measuring and drawing, so they agree.
TPlacement Place(HDC DC, const TextJob& Job)
{
    TPlacement P;
    const uint32_t Flags = Job.Flags;
    P.Format = FormatOf(Flags);
    const double X1 = Finite(Job.X1), Y1 = Finite(Job.Y1), X2 = Finite(Job.X2), Y2 = Finite(Job.Y2);
    const double BoxWidth = X2 - X1, BoxHeight = Y2 - Y1;
    const bool Ellipsis = (Flags & fontcache::TF_EllipsisMask) != 0;

    TEXTMETRICW TM{};
    GetTextMetricsW(DC, &TM);
    const wchar_t* Text = reinterpret_cast<const wchar_t*>(Job.Text);
    if (Text && Text[0]) {
        const int Wrap = int(std::clamp(std::lround(BoxWidth), 0L, 1L << 24));
        RECT M{0, 0, Wrap, 0};
        DrawTextW(DC, Text, -1, &M, P.Format | DT_CALCRECT);
        P.Width = M.right - M.left;
        P.Height = M.bottom - M.top;
        // A shortened line ends at the box.
        if (Ellipsis) P.Width = std::min(P.Width, Wrap);
    } else {
        // An empty text is one line of no width.
        P.Height = TM.tmHeight;
    }
    P.Width = std::max(P.Width, 0);

    double Left = X1;
    switch (Flags & fontcache::TF_HMask) {
    case 0: break;
    case fontcache::TF_Right: Left = X2 - P.Width; break;
    default: Left = X1 + (BoxWidth - P.Width) / 2; break;
    }
    if ((Flags & fontcache::TF_KeepInside) && Left < X1) Left = X1;

    const double Line = std::max(1, int(TM.tmHeight));
    const double CY = (Y1 + Y2) / 2;
    double Top = Y1;
    switch (Flags & fontcache::TF_VMask) {
    case 0: break;
    case fontcache::TF_VBaseline: Top = Y1 - TM.tmAscent; break;
    case fontcache::TF_VBottom: Top = Y2 - P.Height; break;
    case fontcache::TF_VCenterUpper: {
        // Centred on the capitals: the band from the first baseline up to
        // the cap height, plus the lines below.
        const double Cap = TM.tmAscent - TM.tmInternalLeading;
        const double Lines = std::max(1.0, std::round(P.Height / Line));
        const double Band = Cap + Line * (Lines - 1);
        Top = CY - Band / 2 + Cap - TM.tmAscent;
        break;
    }
    default: Top = CY - P.Height / 2.0; break;
    }
    if ((Flags & fontcache::TF_KeepInside) && P.Height > BoxHeight && Top < Y1) Top = Y1;
    P.Left = int(std::floor(Left + 0.5));
    P.Top = int(std::floor(Top + 0.5));
    return P;
}

// The engine's colour blend: coverage times the colour's alpha and the
// opacity (above 256 strengthens partial coverage), then premultiplied
// "over" with rounding, so fallback text looks like engine text.
void Blend(const TextJob& Job, const uint8_t* Coverage, int Pitch, int X0, int Y0, int W, int H)
{
    const uint32_t A = Job.Color >> 24, R = Job.Color >> 16 & 0xFF, G = Job.Color >> 8 & 0xFF, B = Job.Color & 0xFF;
    const uint32_t Opacity = uint32_t(std::min(Job.Opacity, 1024));
    uint8_t Alpha[256];
    for (uint32_t C = 0; C < 256; ++C)
        Alpha[C] = uint8_t(std::min<uint32_t>(255, (C * A * Opacity + 255 * 128) / (255 * 256)));
    const uint32_t Source[4] = {B, G, R, 255};
    for (int Y = 0; Y < H; ++Y) {
        const uint8_t* S = Coverage + ptrdiff_t(Y) * Pitch;
        uint8_t* D = Job.Target + int64_t(Y0 + Y) * Job.Stride + int64_t(X0) * 4;
        for (int X = 0; X < W; ++X, S += 4, D += 4) {
            // Grey-scale coverage has three equal channels; the mean also
            // copes with a system that smooths per sub-pixel anyway.
            const uint32_t K = Alpha[(uint32_t(S[0]) + S[1] + S[2]) / 3];
            if (!K) continue;
            for (int C = 0; C < 4; ++C) {
                const uint32_t V = Source[C] * K + D[C] * (255 - K) + 128;
                D[C] = uint8_t((V + (V >> 8)) >> 8);
            }
        }
    }
}

// The area the placed text may ink: glyphs may overhang their line box a
// little (italics, bold, 'f', 'j', smoothing).
RECT InkArea(HDC DC, const TPlacement& P)
{
    TEXTMETRICW TM{};
    GetTextMetricsW(DC, &TM);
    const int Margin = 2 + int(TM.tmOverhang) + int(TM.tmHeight) / 4;
    return {P.Left - Margin, P.Top - Margin, int(std::min<int64_t>(int64_t(P.Left) + P.Width + Margin, INT32_MAX)),
            int(std::min<int64_t>(int64_t(P.Top) + P.Height + Margin, INT32_MAX))};
}

// Draws the placed text white on black into a scratch section covering
// Area and hands its pixels (four bytes each, rows top-down) to Use: their
// colour channels are the coverage, which the platform's text output gives
// no other way (it leaves alpha alone).
template <class F>
bool WithCoverage(HDC DC, const wchar_t* Text, const TPlacement& P, const RECT& Area, F&& Use)
{
    const int W = Area.right - Area.left, H = Area.bottom - Area.top;
    if (W <= 0 || H <= 0 || int64_t(W) * H > (int64_t(1) << 26)) return false;
    BITMAPINFO BI{};
    BI.bmiHeader.biSize = sizeof(BI.bmiHeader);
    BI.bmiHeader.biWidth = W;
    BI.bmiHeader.biHeight = -H;
    BI.bmiHeader.biPlanes = 1;
    BI.bmiHeader.biBitCount = 32;
    BI.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    HBITMAP Scratch = CreateDIBSection(DC, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (!Scratch || !Bits) {
        if (Scratch) DeleteObject(Scratch);
        return false;
    }
    std::memset(Bits, 0, size_t(W) * H * 4);
    HGDIOBJ Old = SelectObject(DC, Scratch);
    SetTextColor(DC, RGB(255, 255, 255));
    SetBkMode(DC, TRANSPARENT);
    RECT R{P.Left - Area.left, P.Top - Area.top, P.Left - Area.left + P.Width, P.Top - Area.top + P.Height};
    DrawTextW(DC, Text, -1, &R, P.Format);
    GdiFlush();
    Use(static_cast<const uint8_t*>(Bits), W, H);
    SelectObject(DC, Old);
    DeleteObject(Scratch);
    return true;
}

bool Draw(HDC DC, const TextJob& Job, const TPlacement& P)
{
    if (!Job.Target || Job.ClipWidth <= 0 || Job.ClipHeight <= 0 || Job.ClipWidth > (1 << 24)) return false;
    if (std::abs(int64_t(Job.Stride)) < int64_t(Job.ClipWidth) * 4) return false;
    RECT A = InkArea(DC, P);
    A.left = std::max<LONG>(A.left, 0);
    A.top = std::max<LONG>(A.top, 0);
    A.right = std::min<LONG>(A.right, Job.ClipWidth);
    A.bottom = std::min<LONG>(A.bottom, Job.ClipHeight);
    if (Job.Flags & fontcache::TF_Clip) {
        auto Edge = [](double V) { return LONG(std::clamp(std::floor(V + 0.5), -1e9, 1e9)); };
        A.left = std::max(A.left, Edge(Job.X1));
        A.top = std::max(A.top, Edge(Job.Y1));
        A.right = std::min(A.right, Edge(Job.X2));
        A.bottom = std::min(A.bottom, Edge(Job.Y2));
    }
    if (A.left >= A.right || A.top >= A.bottom) return false;
    return WithCoverage(DC, reinterpret_cast<const wchar_t*>(Job.Text), P, A,
                        [&](const uint8_t* Coverage, int W, int H) {
                            Blend(Job, Coverage, W * 4, A.left, A.top, W, H);
                        });
}

// The line box grown by every inked pixel.
void AddInk(HDC DC, const TextJob& Job, const TPlacement& P, RECT& Bounds)
{
    const RECT A = InkArea(DC, P);
    WithCoverage(DC, reinterpret_cast<const wchar_t*>(Job.Text), P, A, [&](const uint8_t* Coverage, int W, int H) {
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X) {
                const uint8_t* S = Coverage + (size_t(Y) * W + X) * 4;
                if (!(S[0] | S[1] | S[2])) continue;
                Bounds.left = std::min<LONG>(Bounds.left, A.left + X);
                Bounds.top = std::min<LONG>(Bounds.top, A.top + Y);
                Bounds.right = std::max<LONG>(Bounds.right, A.left + X + 1);
                Bounds.bottom = std::max<LONG>(Bounds.bottom, A.top + Y + 1);
            }
    });
}

} // namespace

bool GdiRenderText(const TQuickFont& Font, TextJob& Job)
{
    const bool Measuring = (Job.Flags & (fontcache::TF_Measure | fontcache::TF_MeasureTop)) != 0;
    if (!Measuring && (Job.Opacity <= 0 || !Job.Target || !Job.Text || !Job.Text[0])) return false;
    TFontDC DC(Font);
    if (!DC.Ok()) {
        if (Measuring) Job.X1 = Job.Y1 = Job.X2 = Job.Y2 = 0;
        return false;
    }
    const TPlacement P = Place(DC.DC(), Job);
    if (!Measuring) return Draw(DC.DC(), Job, P);
    RECT B{P.Left, P.Top, int(std::min<int64_t>(int64_t(P.Left) + P.Width, INT32_MAX)),
           int(std::min<int64_t>(int64_t(P.Top) + P.Height, INT32_MAX))};
    if ((Job.Flags & fontcache::TF_InkBounds) && Job.Text && Job.Text[0]) AddInk(DC.DC(), Job, P, B);
    Job.X1 = B.left;
    Job.Y1 = B.top;
    Job.X2 = B.right;
    Job.Y2 = B.bottom;
    return true;
}

bool GdiTextMetrics(const TQuickFont& Font, fontcache::FontMetricsRecord& Record)
{
    TFontDC DC(Font);
    TEXTMETRICW TM{};
    if (!DC.Ok() || !GetTextMetricsW(DC.DC(), &TM)) return false;
    Record.Ascent = float(TM.tmAscent);
    Record.Descent = float(TM.tmDescent);
    Record.LineHeight = float(TM.tmHeight + TM.tmExternalLeading);
    Record.M = float(TM.tmAscent - TM.tmInternalLeading);
    OUTLINETEXTMETRICW OTM{};
    OTM.otmSize = sizeof OTM;
    if (GetOutlineTextMetricsW(DC.DC(), sizeof OTM, &OTM) && OTM.otmsCapEmHeight) Record.M = float(OTM.otmsCapEmHeight);
    return true;
}

void InstallGdiText() { TextFallback = {GdiRenderText, GdiTextMetrics}; }

void RemoveGdiText() { TextFallback = {}; }
