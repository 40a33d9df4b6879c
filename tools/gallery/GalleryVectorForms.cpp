// The gallery's section of vector and glass forms: each form's paint bitmap
// as the paint pipeline renders it, composed over a checkerboard so that
// translucency shows. Written beside the frame gallery as vector-forms.png.
#include "formlib/Application.h"
#include "forms/GlassForm.h"
#include "graphics/DIBmp.h"
#include "system/OptionalFunctions.h"
#include "display/QuickDispMetrics.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

namespace {

// Each cell of a two-column sheet gets one form, which is created, shown, painted into a bitmap of
// its own and blended onto the sheet. Whether composition counts as on comes from one shared flag,
// read through a replaced function slot and set before the cell's form is created. The saved slots
// go back after the last cell. The result joins two checks: the centre pixel of each form must
// have alpha, and the inactive plain form must be exactly the active one lightened. The PNG is
// written even when a check fails.
constexpr int32_t CellW = 260, CellH = 170, FormW = 200, FormH = 130, Cols = 2, LabelH = 22;

BOOL Composition = FALSE;
// Stands in for the DWM query and reports the current cell's flag, so both glass looks can be
// drawn whatever the desktop's own setting is.
HRESULT WINAPI GalleryComposition(BOOL* Enabled)
{
    *Enabled = Composition;
    return S_OK;
}

void Label(TDIB& D, int X, int Y, const wchar_t* S)
{
    HDC DC = static_cast<HDC>(D.DC());
    if (!DC) return;
    HFONT F = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, L"Tahoma");
    HGDIOBJ Old = SelectObject(DC, F);
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, RGB(230, 230, 230));
    TextOutW(DC, X, Y, S, int(wcslen(S)));
    // The font has to leave the DC first, because a selected font must not be deleted.
    SelectObject(DC, Old);
    DeleteObject(F);
    // GDI may batch the text output; the flush completes it before the pixels are next accessed
    // directly.
    GdiFlush();
}

struct TCell {
    const wchar_t* Name;
    bool Glass;
    bool Active;
    bool CompositionOn;
};

}  // namespace

// Draws the section into the folder of FrameGalleryName; false when a form
// painted nothing.
bool DrawVectorFormsGallery(const std::string& FrameGalleryName)
{
    FormLibStartup();
    CreateDispMetrics();
    RegisterVectorFormClasses();
    FormsStartup();
    // Starts from a copy of the current table, so only the composition slot changes.
    TOptionalFunctions Slots = OptionalFunctions;
    Slots.DwmIsCompositionEnabled = &GalleryComposition;
    const TOptionalFunctions Saved = ReplaceOptionalFunctions(Slots);

    const TCell Cells[] = {
        {L"TVectorForm, inactive", false, false, false},
        {L"TVectorForm, active", false, true, false},
        {L"TBaseGlassForm 128, composition on", true, true, true},
        {L"TBaseGlassForm 128, composition off", true, true, false},
    };
    // Rounds up: 4 cells in 2 columns give (4 + 1) / 2 = 2 rows, and a fifth cell would add a
    // third.
    const int Rows = (int(std::size(Cells)) + Cols - 1) / Cols;
    TDIB Sheet(CellW * Cols, CellH * Rows, 32, false);
    Sheet.FillRect({0, 0, Sheet.Width(), Sheet.Height()}, 0xFF202428, 256);
    bool AllDrawn = true;
    // The body's colour of the inactive and the active vector form: an
    // inactive form is lightened by its InactiveLightening, 4 levels, too
    // little to see, so the labels name both colours.
    uint32_t Body[2] = {};
    int32_t Lightening = 0;
    for (int I = 0; I < int(std::size(Cells)); ++I) {
        const TCell& C = Cells[I];
        // For example, cell 3 lands at X = 260 + 20 = 280 and Y = 170 + 22 = 192, below its label.
        const int X = (I % Cols) * CellW + 20, Y = (I / Cols) * CellH + LabelH;
        Composition = C.CompositionOn;
        // A checkerboard under the form: translucent pixels show it.
        for (int CY = 0; CY < FormH; CY += 10)
            for (int CX = 0; CX < FormW; CX += 10)
                Sheet.FillRect(Bounds(X + CX, Y + CY, 10, 10), ((CX + CY) / 10) % 2 ? 0xFFE0E0E0 : 0xFF909090, 256);
        std::unique_ptr<TVectorForm> F(C.Glass ? TObject::Create<TBaseGlassForm>(nullptr)
                                               : TObject::Create<TVectorForm>(nullptr));
        F->SetBorderStyle(TFormBorderStyle::bsNone);
        F->SetBounds(100, 100, FormW, FormH);
        F->HandleNeeded();
        F->SetWindowBorder({6, 6, 6, 6});
        F->SetBounds(100, 100, FormW, FormH);
        F->SetColor(TColor(0x00584838));
        if (auto* G = dynamic_cast<TBaseGlassForm*>(F.get())) G->SetOpacity(128);
        F->ShowNoActivate();
        // ShowNoActivate leaves the form inactive, so the active look is requested by message.
        if (C.Active) F->Perform(WM_NCACTIVATE, 1, 0);
        TDIB Paint(FormW, FormH, 32, false);
        PaintControlToDIB(F.get(), Paint, 0, 0);
        // Row 65, column 100, at 4 bytes a pixel; the top byte is alpha, and 0 there counts as
        // nothing painted.
        const uint32_t Middle = *reinterpret_cast<uint32_t*>(Paint.ScanLine(FormH / 2) + FormW / 2 * 4);
        AllDrawn &= (Middle >> 24) != 0;
        Paint.BlendTo(Sheet, X, Y, Bounds(0, 0, FormW, FormH), 256);
        std::wstring Name = C.Name;
        if (!C.Glass) {
            Body[C.Active] = Middle & 0xFFFFFF;
            Lightening = F->InactiveLightening;
            wchar_t Hex[16];
            std::swprintf(Hex, std::size(Hex), L" #%06X", unsigned(Middle & 0xFFFFFF));
            Name += Hex;
        }
        Label(Sheet, X - 10, Y - LabelH + 4, Name.c_str());
        F->Hide();
    }
    // GDI text leaves alpha 0, which would make the labels transparent in the PNG.
    Sheet.SetOpaque({0, 0, Sheet.Width(), Sheet.Height()});
    ReplaceOptionalFunctions(Saved);
    for (int Ch = 0; Ch < 3; ++Ch) {
        const int Inactive = int(Body[0] >> (8 * Ch) & 0xFF), Active = int(Body[1] >> (8 * Ch) & 0xFF);
        // Each channel saturates: with a lightening of 4, an active 253 must give 255, not 257.
        if (Inactive != std::min(Active + Lightening, 255)) {
            std::fprintf(stderr, "framegallery: the inactive vector form is not the active one lightened by %d\n",
                         int(Lightening));
            AllDrawn = false;
            break;
        }
    }

    std::string Name = FrameGalleryName;
    const size_t Slash = Name.find_last_of("/\\");
    // Keeps the folder with its slash: out/frames.png gives out/vector-forms.png, and a bare name
    // gives just vector-forms.png.
    Name = (Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1)) + "vector-forms.png";
    Sheet.SaveToFile(Name);
    std::printf("framegallery: saved %s\n", Name.c_str());
    return AllDrawn;
}
