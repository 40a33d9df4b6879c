// The document menu the gallery and the screenshots open from a button:
// a title, shortcuts, a submenu, a check and a separator; with ViewColumn a
// second column of radio items follows (shown through the menu's number bar).
// Both open it from a button that gives the menu its own look
// (tbOwnPopupProp), so the two pictures show one palette.
#pragma once

#include "menus/QuickPopup.h"

#include "graphics/DIBColors.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace host {

inline TQuickMenuItem* AddMenuItem(TMenuItem* Parent, const wchar_t* Caption, TShortCut Key = 0)
{
    auto* I = new TQuickMenuItem(Parent);
    I->SetCaption(Caption);
    I->SetShortCut(Key);
    Parent->Add(I);
    return I;
}

// Answers the "Open recent" item, whose submenu the callers open.
inline TMenuItem* FillDocumentMenu(TMenuItem* Root, bool ViewColumn)
{
    AddMenuItem(Root, L"-Document");
    AddMenuItem(Root, L"&New", ShortCut('N', ssCtrl));
    AddMenuItem(Root, L"&Open...", ShortCut('O', ssCtrl));
    TMenuItem* Recent = AddMenuItem(Root, L"Open &recent");
    AddMenuItem(Recent, L"Bassline.svp");
    AddMenuItem(Recent, L"Drum loop.svp");
    AddMenuItem(Recent, L"Strings.svp");
    AddMenuItem(Root, L"&Save", ShortCut('S', ssCtrl));
    AddMenuItem(Root, L"-");
    TMenuItem* Snap = AddMenuItem(Root, L"Snap to &grid");
    Snap->SetAutoCheck(true);
    Snap->SetChecked(true);
    AddMenuItem(Root, L"Show &waveform")->SetAutoCheck(true);
    if (ViewColumn) {
        AddMenuItem(Root, L"-View")->SetBreak(mbBreak);
        for (const wchar_t* C : {L"&Bars", L"B&eats", L"&Seconds"}) {
            TMenuItem* R = AddMenuItem(Root, C);
            R->SetRadioItem(true);
            R->SetGroupIndex(1);
        }
        Root->Items(Root->Count() - 2)->SetChecked(true);
    }
    AddMenuItem(Root, L"-");
    AddMenuItem(Root, L"E&xit", ShortCut(VK_F4, ssAlt));
    return Recent;
}

// The least contrast a menu title must keep against its band, in levels of
// luminance, as the pictures show it.
constexpr int MinTitleContrast = 64;

// How far the title's ink lies from the title's band, read back from the
// open window's device context: the strongest luminance difference from
// the band's most common colour.
inline int TitleContrast(TQuickPopupMenuWindow* W, const TMenuItem* Title)
{
    const TRect S = W->ItemScreenRect(Title);
    POINT O{S.Left, S.Top};
    ScreenToClient(W->Handle(), &O);
    HDC DC = GetDC(W->Handle());
    std::map<COLORREF, int> Count;
    std::vector<COLORREF> Pixels;
    for (int Y = O.y; Y < O.y + S.Height(); ++Y)
        for (int X = O.x; X < O.x + S.Width(); ++X) {
            const COLORREF C = GetPixel(DC, X, Y);
            if (C == CLR_INVALID) continue;
            ++Count[C];
            Pixels.push_back(C);
        }
    ReleaseDC(W->Handle(), DC);
    if (Count.empty()) return 0;
    const COLORREF Band =
        std::max_element(Count.begin(), Count.end(), [](auto& A, auto& B) { return A.second < B.second; })->first;
    int Contrast = 0;
    for (COLORREF C : Pixels) Contrast = std::max(Contrast, std::abs(int(Luma(C)) - int(Luma(Band))));
    return Contrast;
}

}  // namespace host
