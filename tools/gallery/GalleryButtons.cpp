// The gallery's form of buttons: one button in every frame style, attached
// to a window of its own and driven by real input (SendInput moves the
// pointer over one button and presses a stay-down one), then saved from
// the form's paint bitmap beside the frame gallery's picture. Each button
// shows its glyph on the left and its style's name beside it.
#include "ButtonChecks.h"
#include "controls/MyTransBtn.h"

#include "formlib/Application.h"
#include "framework/LibraryStartup.h"
#include "graphics/DIBmp.h"
#include "support/Input.h"
#include "support/PaintRootPanel.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "display/QuickDispMetrics.h"

#include <windows.h>

#include <memory>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Back = 0xFF2A3038;

// A real move to the screen point (X, Y) with the buttons of Flags, and
// the time for it to arrive.
void Input(int X, int Y, DWORD Flags)
{
    MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | Flags, X, Y);
    PumpFor(10);
}

bool DrawButtons(const std::string& FramePng);

}   // namespace

// Writes buttons-gallery.png in the folder of FramePng; false when a
// button drew nothing or the input did not reach it.
bool DrawButtonsGallery(const std::string& FramePng)
{
    // The product's start-ups with the shared folder as the host installs
    // it: the captions are drawn with the product's fonts.
    host::SharedInstall Shared(host::SupportLibraries());
    Shared.AddFonts(host::SharedFonts());
    if (!RunModuleStartups()) return false;
    const bool Ok = DrawButtons(FramePng);
    RunModuleShutdowns();
    return Ok;
}

namespace {

bool DrawButtons(const std::string& FramePng)
{
    FormLibStartup();
    CreateDispMetrics();
    RegisterQuickBtnClasses();
    const int Cols = 4, CW = 212, CH = 38, W = Cols * CW + 8;
    const int Rows = (FrameStyleCount + Cols - 1) / Cols, H = Rows * CH + 8;
    auto Shown = std::make_unique<TPanelWindow>(W, H, Back, L"buttons");
    TPaintRootPanel* Panel = Shown->Panel;

    TDIBmp Strip(36, 12, 32, true);
    Strip.FillRect(Bounds(0, 0, 12, 12), 0xFFE0E0E0, 256);
    Strip.FillRect(Bounds(12, 0, 12, 12), 0xFFFFB040, 256);
    Strip.FillRect(Bounds(24, 0, 12, 12), 0xFF60D0FF, 256);
    Strip.SetILCount(3);

    TQuickBtn* Pressed = nullptr;
    TQuickBtn* Hovered = nullptr;
    std::vector<TQuickBtn*> Buttons;
    for (int S = 0; S < FrameStyleCount; ++S) {
        auto* B = new TQuickBtn(Panel);
        B->SetParent(Panel);
        TTransBtnOptions O = BtnOption(tbHasDownGlyph) | BtnOption(tbHasOnOverGlyph) | BtnOption(tbOnOver);
        if (S % 5 == 4) O |= BtnOption(tbDownArrow);
        B->SetOptions(O);
        B->SetStyle(TBtnFrameStyle(S));
        B->SetAllCorners(S % 3 == 0 ? BC_Rounded_Full : S % 3 == 1 ? BC_Rounded_Medium : BC_Square);
        B->SetColor(TColor(0x706050 + (S * 0x030507)));
        B->SetExtraColor(TColor(0x40A0E0));
        B->SetBounds(4 + (S % Cols) * CW, 4 + (S / Cols) * CH, CW - 6, CH - 6);
        B->SetGlyph(&Strip);
        B->SetTextAlign(ttaBitmapRight);
        B->SetCaption(FrameStyleNames[S]);
        Buttons.push_back(B);
        if (S == FS_Sober) Pressed = B;
        if (S == FS_SoberLight) Hovered = B;
    }
    auto Centre = [](TControl* C, int& X, int& Y) {
        X = C->Left() + C->Width() / 2;
        Y = C->Top() + C->Height() / 2;
    };
    ChooseCaptionInk(Panel, Buttons);
    int X, Y;
    Centre(Pressed, X, Y);
    Input(X, Y, 0);
    Input(X, Y, MOUSEEVENTF_LEFTDOWN);
    Input(X, Y, MOUSEEVENTF_LEFTUP);
    Centre(Hovered, X, Y);
    Input(X, Y, 0);
    bool Ok = Pressed->Down() && Hovered->Hovered();

    TDIB Picture(W, H, 32, false);
    PaintControlToDIB(Panel, Picture, 0, 0);
    for (int S = 0; S < FrameStyleCount; ++S) {
        // FS_Bitmap, FS_Transparent and FS_VectorTransparent draw only the
        // glyph and the caption: the glyph's middle must be drawn.
        TQuickBtn* B = Buttons[size_t(S)];
        const TRect G = B->GlyphRect(Bounds(0, 0, B->Width(), B->Height()));
        const int GX = B->Left() + (G.Left + G.Right) / 2, GY = B->Top() + (G.Top + G.Bottom) / 2;
        if ((Picture.GetPixel(GX, GY) | 0xFF000000) == Back) {
            std::fprintf(stderr, "framegallery: the glyph of button %d is not drawn\n", S);
            Ok = false;
        }
    }
    if (!CaptionsReadable(Panel, Buttons, "framegallery")) Ok = false;
    const size_t Slash = FramePng.find_last_of("/\\");
    const std::string Out = (Slash == std::string::npos ? std::string() : FramePng.substr(0, Slash + 1)) +
                            "buttons-gallery.png";
    const std::vector<uint8_t> Png = Picture.SavePNG();
    std::ofstream(Out, std::ios::binary).write(reinterpret_cast<const char*>(Png.data()), std::streamsize(Png.size()));
    std::printf("framegallery: saved %s\n", Out.c_str());
    Shown.reset();
    FormLibShutdown();
    return Ok;
}

}  // namespace
