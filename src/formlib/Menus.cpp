#include "formlib/Menus.h"

#include "formlib/Application.h"

#include <algorithm>
#include <cwctype>

namespace {

int NextCommand = 1;

}   // namespace

std::wstring StripHotkey(const std::wstring& Caption)
{
    std::wstring R;
    for (size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == L'&') {
            if (I + 1 < Caption.size() && Caption[I + 1] == L'&') R += L'&';
            else continue;
            ++I;
            continue;
        }
        R += Caption[I];
    }
    return R;
}

wchar_t GetHotkey(const std::wstring& Caption)
{
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != L'&') continue;
        if (Caption[I + 1] == L'&') {
            ++I;
            continue;
        }
        return wchar_t(std::towupper(Caption[I + 1]));
    }
    return 0;
}

std::wstring ShortCutToText(TShortCut ShortCut)
{
    std::wstring R;
    if (ShortCut & scCtrl) R += L"Ctrl+";
    if (ShortCut & scShift) R += L"Shift+";
    if (ShortCut & scAlt) R += L"Alt+";
    UINT Key = ShortCut & 0xFF;
    if (Key == 0) return {};
    wchar_t Name[64] = {};
    UINT Scan = MapVirtualKeyW(Key, MAPVK_VK_TO_VSC);
    if (Scan && GetKeyNameTextW(LONG(Scan << 16), Name, 64) > 0) R += Name;
    else if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) R += wchar_t(Key);
    else if (Key >= VK_F1 && Key <= VK_F24) R += L"F" + std::to_wstring(Key - VK_F1 + 1);
    return R;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(NextCommand++) {}

TMenuItem::~TMenuItem()
{
    Destroying();
    while (!FItems.empty()) {
        TMenuItem* I = FItems.back();
        FItems.pop_back();
        I->FParent = nullptr;
        delete I;
    }
    if (FParent) FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem* Item)
{
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    if (Item->FParent) throw EMenuError("Menu inserted twice");
    if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* Item)
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end()) throw EMenuError("Sub-menu is not in menu");
    FItems.erase(It);
    Item->FParent = nullptr;
}

int TMenuItem::IndexOf(TMenuItem* Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

void TMenuItem::SetCaption(const std::wstring& Value)
{
    if (FCaption == Value) return;
    FCaption = Value;
}

void TMenuItem::SetChecked(bool Value)
{
    if (Checked == Value) return;
    Checked = Value;
    if (Value && RadioItem && FParent)
        for (TMenuItem* I : FParent->FItems)
            if (I != this && I->RadioItem && I->GroupIndex == GroupIndex) I->Checked = false;
}

void TMenuItem::Click()
{
    if (Enabled && OnClick) OnClick(this);
}

TMenuItem* TMenuItem::FindCommand(int ACommand)
{
    if (FCommand == ACommand) return this;
    for (TMenuItem* I : FItems)
        if (TMenuItem* F = I->FindCommand(ACommand)) return F;
    return nullptr;
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}

TMenu::~TMenu()
{
    Destroying();
    delete FItems;
}

static void AddItems(HMENU Menu, TMenuItem* Parent, bool Reduce)
{
    bool LastWasLine = true;   // no line at the start
    std::vector<TMenuItem*> Shown;
    for (int I = 0; I < Parent->Count(); ++I)
        if (Parent->Items(I)->Visible) Shown.push_back(Parent->Items(I));
    if (Reduce)
        while (!Shown.empty() && Shown.back()->IsLine()) Shown.pop_back();
    for (TMenuItem* Item : Shown) {
        if (Item->IsLine()) {
            if (Reduce && LastWasLine) continue;
            AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
            LastWasLine = true;
            continue;
        }
        LastWasLine = false;
        UINT Flags = MF_STRING;
        if (!Item->Enabled) Flags |= MF_GRAYED;
        if (Item->Checked) Flags |= MF_CHECKED;
        if (Item->Break) Flags |= MF_MENUBREAK;
        std::wstring Text = Item->Caption();
        if (Item->ShortCut) Text += L"\t" + ShortCutToText(Item->ShortCut);
        if (Item->Count() > 0) {
            HMENU Sub = CreatePopupMenu();
            AddItems(Sub, Item, Reduce);
            AppendMenuW(Menu, Flags | MF_POPUP, UINT_PTR(Sub), Text.c_str());
        } else {
            AppendMenuW(Menu, Flags, UINT_PTR(Item->Command()), Text.c_str());
        }
        if (Item->Default) SetMenuDefaultItem(Menu, UINT(Item->Command()), FALSE);
    }
}

HMENU TMenu::BuildHandle(bool Popup)
{
    HMENU M = Popup ? CreatePopupMenu() : CreateMenu();
    AddItems(M, FItems, AutoLineReduction == maAutomatic);
    return M;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu()
{
    Destroying();
}

void TPopupMenu::SetPopupComponent(TComponent* Value)
{
    if (FPopupComponent == Value) return;
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::Popup(int X, int Y)
{
    FPopupPoint = {X, Y};
    if (OnPopup) OnPopup(this);
    HMENU M = BuildHandle(true);
    HWND Owner = Application && Application->Handle() ? Application->Handle() : GetActiveWindow();
    UINT Align = Alignment == paRight ? TPM_RIGHTALIGN : Alignment == paCenter ? TPM_CENTERALIGN : TPM_LEFTALIGN;
    int Cmd = int(TrackPopupMenuEx(M, Align | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, X, Y, Owner, nullptr));
    DestroyMenu(M);
    if (Cmd)
        if (TMenuItem* Item = Items()->FindCommand(Cmd)) Item->Click();
}
