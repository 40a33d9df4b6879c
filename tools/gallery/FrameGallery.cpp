// The gallery of the toolkit's looks: every frame style in its up, hover and
// down looks and every classic border, drawn into one bitmap with the
// frame renderer and saved as PNG. The names are written with the system's
// text output. It checks that each cell received a drawing and exits with 1
// when one stayed empty, so a test can run it.
//
//   framegallery.exe OUT.png
#include "graphics/BtnFrames.h"
#include "GalleryScrollers.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBVector.h"
#include "graphics/DIBmp.h"
#include "GalleryMenus.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <exception>
#include <string>
#include <vector>

namespace {

struct TNamedFrame {
    TBtnFrameStyle Style;
    const wchar_t* Name;
    TBtnCornerStyle Corner = BC_Square;  // the vector styles' corners
    TQuickBorderStyleEx Border = 0;
};

constexpr TQuickBorderStyleEx Ring = BorderBit(bsxSingle);

const TNamedFrame FrameStyles[] = {
    {FS_Gol3D, L"FS_Gol3D"},         {FS_Gol3D2, L"FS_Gol3D2"},       {FS_GolFlat, L"FS_GolFlat"},
    {FS_GolFlat2, L"FS_GolFlat2"},   {FS_GolGradient, L"FS_GolGradient"}, {FS_Raised, L"FS_Raised"},
    {FS_Engraved, L"FS_Engraved"},   {FS_Plain, L"FS_Plain"},         {FS_FlatBorder, L"FS_FlatBorder"},
    {FS_Glass, L"FS_Glass"},         {FS_Glass2, L"FS_Glass2"},       {FS_GolFlatOld, L"FS_GolFlatOld"},
    {FS_Sober, L"FS_Sober", BC_Rounded_Medium},
    {FS_SoberCombo, L"FS_SoberCombo", BC_Rounded_Medium},
    {FS_SoberDarkBottom, L"FS_SoberDarkBottom", BC_Rounded_Medium},
    {FS_SoberFlat, L"FS_SoberFlat", BC_Rounded_Light},
    {FS_SoberLight, L"FS_SoberLight", BC_Rounded_Medium},
    {FS_SoberLightFill, L"FS_SoberLightFill", BC_Rounded_Medium},
    {FS_SoberGlass, L"FS_SoberGlass", BC_Rounded_Full},
    {FS_SoberPlain, L"FS_SoberPlain", BC_Rounded_Light},
    {FS_Pad, L"FS_Pad", BC_Pad_Light},
    {FS_TitleBar, L"FS_TitleBar", BC_Square},
    {FS_DigiWheel, L"FS_DigiWheel", BC_Rounded_Light},
    {FS_SoberSunken, L"FS_SoberSunken", BC_Rounded_Medium},
    {FS_SoberOutline, L"FS_SoberOutline", BC_Rounded_Medium, Ring},
    {FS_SoberOutlineColor, L"FS_SoberOutlineColor", BC_Rounded_Medium, Ring},
    {FS_SoberOutlineTransparent, L"FS_SoberOutlineTransparent", BC_Rounded_Medium, Ring},
    {FS_SoberOutlineSwitch, L"FS_SoberOutlineSwitch", BC_Rounded_Full, Ring},
    {FS_SoberOutlineFill, L"FS_SoberOutlineFill", BC_Rounded_Medium, Ring},
    {FS_SoberPlainFadeIn, L"FS_SoberPlainFadeIn", BC_Rounded_Medium},
    {FS_Channel, L"FS_Channel", BC_Rounded_Full},
    {FS_PanelTab, L"FS_PanelTab", BC_Rounded_Medium},
    {FS_DistinctArrow, L"FS_DistinctArrow", BC_Arrow_Out_H},
    {FS_ColorBtn, L"FS_ColorBtn", BC_Rounded_Medium},
    {FS_Pad2Color, L"FS_Pad2Color", BC_Pad_Medium},
};

const wchar_t* const BorderNames[BorderStyleCount] = {
    L"bsNone",         L"bsUnknown",     L"bsRaised",         L"bsRounded",        L"bsBlack",
    L"bsSingle",       L"bsFlatSingle",  L"bsOpaqueSingle",   L"bsMiterSingle",    L"bsOpaqueMiterSingle",
    L"bsColorSingle",  L"bsColorMiterSingle", L"bsRoomSingle", L"bsDouble",        L"bsFlatDouble",
    L"bsOpaqueDouble", L"bsMiterDouble", L"bsColorDouble",    L"bsOutlineDouble",  L"bsOpaqueDoubleAlt",
};

struct TLook {
    const wchar_t* Name;
    float State;
};
// Hover is the half-way state of an animated blend; the bitmap-era styles
// know only up and down and draw it as up, the vector styles blend.
const TLook Looks[] = {{L"up", 0}, {L"hover", 0.5f}, {L"down", 1}};

constexpr COLORREF Background = RGB(58, 62, 68);
// The colour behind the bordered controls, the base of their schemes. It
// differs from the gallery's background: styles without a drawing of their
// own fill their band with it, and in the background's colour they would
// look borderless.
constexpr COLORREF BorderBack = RGB(112, 120, 132);
constexpr COLORREF Face = RGB(118, 128, 142);
constexpr COLORREF Ink = RGB(220, 224, 230);
constexpr COLORREF Second = RGB(226, 150, 64);
constexpr COLORREF ControlFace = RGB(36, 39, 44);
constexpr int32_t LabelWidth = 180, CellWidth = 112, RowHeight = 34, FrameW = 96, FrameH = 24, HeaderH = 28;
constexpr int32_t BorderCols = 4, BorderCellW = 154, BorderCellH = 52, BorderW = 64, BorderH = 26;

uint32_t PixelOf(COLORREF C) { return 0xFF000000u | (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C); }

class TGallery {
public:
    TGallery()
        : FHeight(HeaderH + RowHeight * int32_t(std::size(FrameStyles)) + HeaderH +
                  BorderCellH * ((BorderStyleCount + BorderCols - 1) / BorderCols) + 8),
          FWidth(std::max(LabelWidth + CellWidth * 3 + 8, BorderCellW * BorderCols + 8)),
          FDib(FWidth, FHeight, 32, false)
    {
        FDib.FillRect(TRect{0, 0, FWidth, FHeight}, PixelOf(Background), 256);
        FFont = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                            L"Tahoma");
    }
    ~TGallery() { DeleteObject(FFont); }

    bool Draw()
    {
        bool AllDrawn = true;
        Text(8, 8, L"frame style");
        for (int32_t C = 0; C < 3; ++C) Text(LabelWidth + C * CellWidth + 8, 8, Looks[C].Name);
        int32_t Y = HeaderH;
        for (const TNamedFrame& F : FrameStyles) {
            Text(8, Y + 6, F.Name);
            for (int32_t C = 0; C < 3; ++C) {
                TFrameDesc Desc;
                Desc.FaceColor = Face;
                Desc.OutlineColor = Background;
                Desc.State = Looks[C].State;
                Desc.Left = float(LabelWidth + C * CellWidth), Desc.Top = float(Y);
                Desc.Right = Desc.Left + FrameW, Desc.Bottom = Desc.Top + FrameH;
                Desc.Style = F.Style;
                Desc.SecondColor = Second;
                Desc.Border = F.Border;
                for (TBtnCornerStyle& K : Desc.Corners) K = F.Corner;
                if (F.Style == FS_SoberOutlineColor) Desc.OutlineColor = Second;  // its ring's own colour
                // The tab's bottom corners meet the panel below it square.
                if (F.Style == FS_PanelTab) Desc.Corners[fcBottomRight] = Desc.Corners[fcBottomLeft] = BC_Square;
                DrawFrame(Desc, FDib);
                // The fading styles show nothing until they begin to fade in.
                const bool Fades = (F.Style >= FS_SoberOutlineTransparent && F.Style <= FS_SoberOutlineFill) ||
                                   F.Style == FS_SoberPlainFadeIn;
                if (!(Fades && Desc.State == 0))
                    AllDrawn &= Check(TRect{int32_t(Desc.Left), Y, int32_t(Desc.Right), Y + FrameH}, F.Name);
            }
            Y += RowHeight;
        }
        Text(8, Y + 8, L"border style");
        Y += HeaderH;
        TColorScheme Scheme = FrameScheme(BorderBack);
        for (int32_t I = 0; I < BorderStyleCount; ++I) {
            const int32_t X = 8 + (I % BorderCols) * BorderCellW, Top = Y + (I / BorderCols) * BorderCellH;
            // A darker control face under the whole box: the border, drawn
            // over it, must cover the band its control reserves.
            const TRect R{X, Top, X + BorderW, Top + BorderH};
            const int32_t B = BorderWidthOf(TQuickBorderStyle(I));
            FDib.FillRect(R, PixelOf(ControlFace), 256);
            DrawBorderDIB(TQuickBorderStyle(I), FDib, R, Scheme);
            AllDrawn &= CheckBand(R, B, BorderNames[I]);
            Text(X, Top + BorderH + 4, BorderNames[I]);
        }
        FDib.SetOpaque(TRect{0, 0, FWidth, FHeight});  // the text output leaves alpha 0
        return AllDrawn;
    }

    void Save(const std::string& Name) { FDib.SaveToFile(Name); }

private:
    void Text(int32_t X, int32_t Y, const wchar_t* S)
    {
        HDC DC = static_cast<HDC>(FDib.DC());
        if (!DC) return;
        HGDIOBJ Old = SelectObject(DC, FFont);
        SetBkMode(DC, TRANSPARENT);
        SetTextColor(DC, Ink);
        TextOutW(DC, X, Y, S, int(wcslen(S)));
        SelectObject(DC, Old);
        GdiFlush();
    }
    // Whether R holds a pixel of another colour than the background.
    bool Check(const TRect& R, const wchar_t* Name)
    {
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (int32_t X = R.Left; X < R.Right; ++X)
                if ((FDib.GetPixel(X, Y) & 0xFFFFFF) != (PixelOf(Background) & 0xFFFFFF)) return true;
        std::fwprintf(stderr, L"framegallery: %ls drew nothing\n", Name);
        return false;
    }

    // Whether the band of width B around R is drawn all over, and its outer
    // ring stands out from the gallery's background somewhere (a ring in
    // the background's colour looks like no border at all).
    bool CheckBand(const TRect& R, int32_t B, const wchar_t* Name)
    {
        bool RingShows = B == 0;
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (int32_t X = R.Left; X < R.Right; ++X) {
                const bool Band = X < R.Left + B || Y < R.Top + B || X >= R.Right - B || Y >= R.Bottom - B;
                const bool Ring = X == R.Left || Y == R.Top || X == R.Right - 1 || Y == R.Bottom - 1;
                const uint32_t P = FDib.GetPixel(X, Y) & 0xFFFFFF;
                if (Band && P == (PixelOf(ControlFace) & 0xFFFFFF)) {
                    std::fwprintf(stderr, L"framegallery: %ls left its band at %d,%d\n", Name, X - R.Left, Y - R.Top);
                    return false;
                }
                if (Band && Ring && P != (PixelOf(Background) & 0xFFFFFF)) RingShows = true;
            }
        if (!RingShows) std::fwprintf(stderr, L"framegallery: %ls paints its ring in the background's colour\n", Name);
        return RingShows;
    }

    int32_t FHeight, FWidth;
    TDIB FDib;
    HFONT FFont = nullptr;
};

}  // namespace

bool DrawVectorFormsGallery(const std::string& FrameGalleryName);   // GalleryVectorForms.cpp
bool DrawButtonsGallery(const std::string& FramePng);  // GalleryButtons.cpp

int wmain(int Argc, wchar_t** Argv)
{
    if (Argc != 2) {
        std::fwprintf(stderr, L"usage: framegallery OUT.png\n");
        return 2;
    }
    try {
        GeometryStartup();
        DIBmpStartup();
        // The renderer linked into the program, as the library's would be
        // bound: the gallery shows what the code draws, not what is installed.
        DIBVectorFactory = AggCreateInstance;
        TGallery G;
        const bool AllDrawn = G.Draw();
        std::string Name(size_t(WideCharToMultiByte(CP_ACP, 0, Argv[1], -1, nullptr, 0, nullptr, nullptr)), '\0');
        WideCharToMultiByte(CP_ACP, 0, Argv[1], -1, Name.data(), int(Name.size()), nullptr, nullptr);
        Name.resize(Name.size() - 1);
        G.Save(Name);
        std::printf("framegallery: saved %s\n", Name.c_str());
        const bool Scrollers = DrawScrollerGallery(Name.substr(0, Name.find_last_of("/\\") + 1) + "scroller-gallery.png");
        const bool FormsDrawn = DrawVectorFormsGallery(Name) & DrawButtonsGallery(Name);
        if (!DrawMenuGallery(Name.substr(0, Name.find_last_of("/\\") + 1) + "popup-menu.png")) return 1;
        return (FormsDrawn & AllDrawn & Scrollers) ? 0 : 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "framegallery: %s\n", E.what());
        return 1;
    }
}
