/*
 * Picks a font colour for each button and then measures whether its caption can be read. Both
 * functions paint the whole of Root into a 32-bit bitmap while one button's caption is emptied, so
 * its face is seen without text, and restore that caption before the next button. The colour must
 * be chosen first, because the check measures the ink it finds set. Buttons are located by their
 * Left and Top in Root's bitmap, so they have to be direct children of Root.
 */
#include "ButtonChecks.h"

#include "controls/QuickPaint.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBmp.h"
#include "text/QuickFont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

// Indexed by the style's number. The explicit bound rejects surplus names, but a missing one still
// compiles and leaves a null pointer at the end.
const wchar_t* const FrameStyleNames[FrameStyleCount] = {
    L"Bitmap", L"Transparent", L"Gol3D", L"Gol3D2", L"GolFlat", L"GolFlat2", L"GolGradient", L"Raised",
    L"Engraved", L"Plain", L"FlatBorder", L"Glass", L"Glass2", L"GolFlatOld", L"VectorTransparent", L"Sober",
    L"SoberCombo", L"SoberDarkBottom", L"SoberFlat", L"SoberLight", L"SoberLightFill", L"SoberGlass",
    L"SoberPlain", L"Pad", L"TitleBar", L"DigiWheel", L"SoberSunken", L"SoberOutline", L"SoberOutlineColor",
    L"SoberOutlineTransparent", L"SoberOutlineSwitch", L"SoberOutlineFill", L"SoberPlainFadeIn", L"Channel",
    L"PanelTab", L"DistinctArrow", L"ColorBtn", L"Pad2Color",
};

namespace {

// The mean luminance of B's face in Dib, away from its edges.
int FaceLuma(TDIB& Dib, TQuickBtn* B)
{
    int64_t Sum = 0, N = 0;
    for (int Y = B->Top() + B->Height() / 4; Y < B->Top() + B->Height() * 3 / 4; ++Y)
        for (int X = B->Left() + 4; X < B->Left() + B->Width() - 4; ++X) {
            Sum += Luma(Dib.GetPixel(X, Y) & 0xFFFFFF);
            ++N;
        }
    // With no pixels to sample (8 pixels wide or less) the answer is 0, which the caller takes for
    // a dark face.
    return N ? int(Sum / N) : 0;
}

}  // namespace

void ChooseCaptionInk(TWinControl* Root, const std::vector<TQuickBtn*>& Buttons)
{
    TDIB Face(Root->Width(), Root->Height(), 32, false);
    for (TQuickBtn* B : Buttons) {
        const std::wstring Caption = B->Caption();
        B->SetCaption(L"");
        // Black goes in before the paint, since a face derived from the font colour must be
        // measured with the ink it would carry.
        B->QuickFont()->SetColor(0);
        PaintControlToDIB(Root, Face, 0, 0);
        if (FaceLuma(Face, B) < 110) B->QuickFont()->SetColor(0xE8E4E0);
        B->SetCaption(Caption);
    }
}

bool CaptionsReadable(TWinControl* Root, const std::vector<TQuickBtn*>& Buttons, const char* Program)
{
    const int W = Root->Width(), H = Root->Height();
    TDIB With(W, H, 32, false), Without(W, H, 32, false);
    PaintControlToDIB(Root, With, 0, 0);
    bool Ok = true;
    for (TQuickBtn* B : Buttons) {
        const std::wstring Caption = B->Caption();
        if (Caption.empty()) continue;
        const std::string Name(Caption.begin(), Caption.end());
        B->SetCaption(L"");
        PaintControlToDIB(Root, Without, 0, 0);
        B->SetCaption(Caption);
        // The strongest change the caption makes: the core of its strokes.
        int Contrast = 0;
        for (int Y = std::max(B->Top(), 0); Y < std::min(B->Top() + B->Height(), H); ++Y)
            for (int X = std::max(B->Left(), 0); X < std::min(B->Left() + B->Width(), W); ++X) {
                const uint32_t A = With.GetPixel(X, Y) & 0xFFFFFF, C = Without.GetPixel(X, Y) & 0xFFFFFF;
                // The maximum is kept because smoothed stroke edges differ little: ink of
                // luminance 228 on a face of 60 gives 168 and passes, on 140 it gives 88 and
                // fails.
                if (A != C) Contrast = std::max(Contrast, std::abs(int(Luma(A)) - int(Luma(C))));
            }
        if (Contrast < MinCaptionContrast) {
            std::fprintf(stderr, "%s: the caption of \"%s\" differs from its face by %d levels only\n", Program,
                         Name.c_str(), Contrast);
            Ok = false;
        }
        int32_t TW = 0, TH = 0;
        B->QuickFont()->TextExtent(Caption.c_str(), TW, TH);
        // The caption's room: the button less its spacing on both sides and
        // the frame's margins, which are at most 4 pixels a side here.
        const int Room = B->Width() - 2 * B->Spacing() - 8;
        if (TW > Room) {
            std::fprintf(stderr, "%s: the caption of \"%s\" is %d pixels wide, its button has room for %d\n",
                         Program, Name.c_str(), int(TW), Room);
            Ok = false;
        }
    }
    return Ok;
}
