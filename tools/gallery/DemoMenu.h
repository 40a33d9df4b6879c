// The document menu the gallery and the screenshots open from a button:
// a title, shortcuts, a submenu, a check and a separator; with ViewColumn a
// second column of radio items follows (shown through the menu's number bar).
#pragma once

#include "menus/QuickPopup.h"

#include <windows.h>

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

}  // namespace host
