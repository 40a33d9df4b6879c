// The gallery's popup menu: the product's start-ups run, a button opens a
// menu with a
// title, shortcuts, checks, radio items, a separator, a submenu and a
// second column behind its number bar
// through its own loop, its two open windows are copied from their device
// contexts into one bitmap beside the opener's place, and the picture is
// saved as PNG. It answers false when a window could not be read.
#include "GalleryMenus.h"

#include "framework/LibraryStartup.h"
#include "graphics/DIBmp.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "controls/MyTransBtn.h"
#include "controls/QuickPaint.h"
#include "DemoMenu.h"
#include "menus/QuickPopup.h"

#include <windows.h>

#include <cstdio>

namespace {


struct TShot {
    TQuickPopupMenu* Menu = nullptr;
    TQuickBtn* Button = nullptr;
    TMenuItem* Sub = nullptr;
    TMenuItem* Radio = nullptr;
    TDIB* Dib = nullptr;
    int Phase = 0;
    bool Read = false;
    bool Done = false;
    int Contrast = 0;
};
TShot* Shot = nullptr;

void Copy(TWinControl* W, TDIB& Dib, POINT Origin)
{
    RECT R;
    GetWindowRect(W->Handle(), &R);
    // Pixel by pixel: without a display, a window's surface can be read
    // this way only.
    HDC From = GetDC(W->Handle());
    for (int Y = 0; Y < R.bottom - R.top; ++Y)
        for (int X = 0; X < R.right - R.left; ++X) {
            const int DX = R.left - Origin.x + X, DY = R.top - Origin.y + Y;
            if (DX < 0 || DY < 0 || DX >= Dib.Width() || DY >= Dib.Height()) continue;
            const COLORREF C = GetPixel(From, X, Y);
            if (C == CLR_INVALID) continue;
            reinterpret_cast<uint32_t*>(Dib.ScanLine(DY))[DX] =
                0xFF000000u | (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C);
        }
    ReleaseDC(W->Handle(), From);
}

void CALLBACK Step(HWND, UINT, UINT_PTR Id, DWORD)
{
    TShot& S = *Shot;
    TQuickPopupMenu* M = S.Menu;
    if (S.Phase == 0) {
        // The button opens its menu below itself, as a press on it would;
        // the next steps run inside the menu's loop.
        S.Phase = 1;
        S.Button->ShowPopup(M, Popup_Bottom);
        KillTimer(nullptr, Id);
        S.Done = true;
        return;
    }
    if (!M->IsOpen()) return;
    if (S.Phase == 1) {
        // Highlight the submenu's item and open it, as the keys would.
        M->Window(0)->SetHotItem(S.Sub, true, true);
        M->ExecuteItem(S.Sub, true);
        if (M->WindowCount() == 2) M->Window(1)->SetHotItem(S.Sub->Items(1), true, true);
        S.Phase = 2;
        return;
    }
    if (S.Phase == 2) {
        for (int I = 0; I < M->WindowCount(); ++I) M->Window(I)->Repaint();
        const POINT Origin{40, 10};
        // The opener through the paint pipeline: its window's pixels are
        // partly covered by the menu.
        PaintControlToDIB(S.Button->Parent(), *S.Dib, 0, 0);
        for (int I = 0; I < M->WindowCount(); ++I) Copy(M->Window(I), *S.Dib, Origin);
        S.Read = M->WindowCount() == 2;
        S.Contrast = host::TitleContrast(M->Window(0), M->Items()->Items(0));
        // Then the second column: a radio item highlighted, scrolled into
        // view through the number bar.
        M->CloseSubmenusOf(M->Window(0));
        M->Window(0)->SetHotItem(S.Radio, true, true);
        S.Phase = 3;
        return;
    }
    TQuickPopupMenuWindow* W = M->Window(0);
    W->Repaint();
    S.Read = S.Read && W->ScrollOffset() > 0;
    Copy(W, *S.Dib, POINT{40 - 260, 10});
    M->CloseWindow(nullptr);
}

bool DrawMenu(const std::string& FileName);

}  // namespace

bool DrawMenuGallery(const std::string& FileName)
{
    // The shared folder as the host installs it, so that the menu's glyph
    // font is found; taken back when the picture is saved.
    host::SharedInstall Shared(host::SupportLibraries());
    Shared.AddFonts(host::SharedFonts());
    if (!RunModuleStartups()) return false;
    const bool Read = DrawMenu(FileName);
    // The menu is gone before the modules it stands on.
    RunModuleShutdowns();
    return Read;
}

namespace {

bool DrawMenu(const std::string& FileName)
{
    TQuickPopupMenu Menu(nullptr);
    TMenuItem* Root = Menu.Items();
    TMenuItem* Recent = host::FillDocumentMenu(Root, true);

    Menu.SetOptions(Menu.Options() | poSingleColumn);
    TDIB Dib;
    Dib.SetSize(500, 270, 32);
    Dib.FillRect(TRect{0, 0, 500, 270}, 0xFF3A3F46u, 256);
    // The opener: a button on a form of its own.
    TCustomWPForm* Form = TObject::Create<TCustomWPForm>(nullptr);
    Form->SetBorderStyle(TFormBorderStyle::bsNone);
    Form->SetColor(TColor(0x463F3A));
    Form->SetBounds(40, 10, 140, 36);
    auto* Button = new TQuickBtn(Form);
    Button->SetParent(Form);
    Button->SetBounds(8, 6, 124, 24);
    Button->SetCaption(L"Document");
    Button->SetStyle(FS_GolFlat2);
    Button->SetOptions(BtnOption(tbOwnPopupProp));
    Form->Show();
    TShot S{&Menu, Button, Recent, Root->Items(Root->Count() - 4), &Dib};
    Shot = &S;
    SetTimer(nullptr, 0, 60, &Step);
    PumpUntil([&] { return S.Done; }, 10000);
    Shot = nullptr;
    delete Form;
    for (int Y = 0; Y < Dib.Height(); ++Y) {
        auto* Row = reinterpret_cast<uint32_t*>(Dib.ScanLine(Y));
        for (int X = 0; X < Dib.Width(); ++X) Row[X] |= 0xFF000000u;
    }
    Dib.SaveToFile(FileName);
    std::printf("framegallery: saved %s\n", FileName.c_str());
    if (S.Contrast < host::MinTitleContrast) {
        std::fprintf(stderr, "framegallery: the menu's title stands out by %d levels only\n", S.Contrast);
        return false;
    }
    return S.Read;
}

}  // namespace
