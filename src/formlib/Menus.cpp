/*
 * Keeps menus as trees of items and builds the native menus from them when a handle is asked for.
 * A change to an item climbs to the root and tells the owning menu through ItemsChanged; the next
 * GetHandle of a menu marked dirty hides needless separators, appends the native items and records
 * the submenu handles in the tree. On the way back, a command number or submenu handle from a
 * window message is searched for in the tree and ends in the item's Click. Popup menus share one
 * hidden window, owned by the popup list, that receives their messages, while a main menu puts its
 * bar on the window it is given.
 */
#include "formlib/Menus.h"

#include "formlib/Application.h"
#include "base/Debug.h"

#include <algorithm>
#include <cwctype>

// Null until GetPopupList first needs it and again after FreePopupList, so code that may run at
// such times tests it.
TPopupList* PopupList = nullptr;

namespace {

// WM_COMMAND carries 16 bits: numbers are taken from 1 to 65535 and given
// back when their item dies, so that a long session never runs out.
std::vector<bool> CommandsInUse(1, true);   // 0 is never a command
// No number below this one is free, which lets TakeCommand start its search here.
size_t CommandSearchStart = 1;

// Gives the lowest free number, growing the table when there is none. With 1, 2 and 3 taken and 2
// given back, the next calls return 2 and then 4.
int TakeCommand()
{
    for (size_t I = CommandSearchStart; I < CommandsInUse.size(); ++I)
        if (!CommandsInUse[I]) {
            CommandsInUse[I] = true;
            CommandSearchStart = I + 1;
            return int(I);
        }
    // The table then has 65536 entries, so the numbers 1 to 65535 are all in use.
    if (CommandsInUse.size() > 0xFFFF) throw EMenuError("Too many menu items");
    CommandsInUse.push_back(true);
    CommandSearchStart = CommandsInUse.size();
    return int(CommandsInUse.size() - 1);
}

void GiveBackCommand(int Command)
{
    if (Command <= 0 || size_t(Command) >= CommandsInUse.size()) return;
    CommandsInUse[size_t(Command)] = false;
    // Moving the start back keeps the given-back number within reach of the next search.
    CommandSearchStart = std::min(CommandSearchStart, size_t(Command));
}

// A caption of exactly "-" makes a separator; "-x" passes IsLine but is still an ordinary item.
bool IsSeparator(const TMenuItem* Item)
{
    return Item->IsLine() && Item->Caption() == L"-";
}

struct KeyName {
    WORD Key;
    const wchar_t* Name;
};

const KeyName KeyNames[] = {
    {VK_BACK, L"BkSp"}, {VK_TAB, L"Tab"},   {VK_RETURN, L"Enter"}, {VK_ESCAPE, L"Esc"}, {VK_SPACE, L"Space"},
    {VK_PRIOR, L"PgUp"}, {VK_NEXT, L"PgDn"}, {VK_END, L"End"},     {VK_HOME, L"Home"},  {VK_LEFT, L"Left"},
    {VK_UP, L"Up"},     {VK_RIGHT, L"Right"}, {VK_DOWN, L"Down"},  {VK_INSERT, L"Ins"}, {VK_DELETE, L"Del"},
};

bool SameText(const std::wstring& A, const std::wstring& B)
{
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (std::towupper(A[I]) != std::towupper(B[I])) return false;
    return true;
}

// Gives the key's name for shortcut texts, or an empty string when it has none. The fixed names
// come before the system's, so they do not change with the keyboard layout.
std::wstring KeyText(WORD Key)
{
    // The virtual key codes of digits and letters equal their character codes.
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::wstring(1, wchar_t(Key));
    // For example, VK_F5 is 0x74 and VK_F1 is 0x70, which gives 4 + 1 = F5.
    if (Key >= VK_F1 && Key <= VK_F24) return L"F" + std::to_wstring(Key - VK_F1 + 1);
    for (const KeyName& K : KeyNames)
        if (K.Key == Key) return K.Name;
    wchar_t Name[64] = {};
    UINT Scan = MapVirtualKeyW(Key, MAPVK_VK_TO_VSC);
    // GetKeyNameTextW expects the scan code in bits 16 to 23, as in the LParam of a key message.
    if (Scan && GetKeyNameTextW(LONG(Scan << 16), Name, 64) > 0) return Name;
    return {};
}

// Appends the visible children of Parent to a native menu.
void AddNativeItems(HMENU Menu, TMenuItem* Parent)
{
    for (int I = 0; I < Parent->Count(); ++I) {
        TMenuItem* Item = Parent->Items(I);
        // Hidden items get no native entry, so native positions can differ from item indexes;
        // TakeSubHandles counts in the same way.
        if (!Item->Visible()) continue;
        if (IsSeparator(Item)) {
            AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT Flags = MF_STRING;
        if (!Item->Enabled()) Flags |= MF_GRAYED;
        if (Item->Checked()) Flags |= MF_CHECKED;
        if (Item->Break() == mbBreak) Flags |= MF_MENUBREAK;
        if (Item->Break() == mbBarBreak) Flags |= MF_MENUBARBREAK;
        std::wstring Text = Item->Caption();
        // Windows sets the text after a tab in a column of its own.
        if (Item->ShortCut()) Text += L"\t" + ShortCutToText(Item->ShortCut());
        if (Item->Count() > 0) {
            HMENU Sub = CreatePopupMenu();
            // Must run before the children are added, because it decides which separators are
            // visible.
            Item->RethinkLines();
            AddNativeItems(Sub, Item);
            // The submenu handle takes the place of the command number, so an item with children
            // is found by handle. From here on the submenu belongs to Menu and is destroyed with
            // it.
            AppendMenuW(Menu, Flags | MF_POPUP, UINT_PTR(Sub), Text.c_str());
        } else {
            AppendMenuW(Menu, Flags, UINT_PTR(Item->Command()), Text.c_str());
        }
        if (Item->RadioItem()) {
            MENUITEMINFOW MI{};
            MI.cbSize = sizeof(MI);
            MI.fMask = MIIM_FTYPE;
            // The radio mark is a type flag that AppendMenuW does not take. The type is read first
            // so that its other bits, such as a column break, survive; the item just appended is
            // the last position.
            GetMenuItemInfoW(Menu, UINT(GetMenuItemCount(Menu) - 1), TRUE, &MI);
            MI.fType |= MFT_RADIOCHECK;
            SetMenuItemInfoW(Menu, UINT(GetMenuItemCount(Menu) - 1), TRUE, &MI);
        }
        if (Item->Default()) SetMenuDefaultItem(Menu, UINT(GetMenuItemCount(Menu) - 1), TRUE);
    }
}

// Records the native submenus of a freshly built menu in their items.
void TakeSubHandles(HMENU Menu, TMenuItem* Parent, void (*Set)(TMenuItem*, HMENU))
{
    // Native position, which moves on for visible items alone. The tree must not change between
    // AddNativeItems and this walk, or handles would land on the wrong items.
    int Pos = 0;
    for (int I = 0; I < Parent->Count(); ++I) {
        TMenuItem* Item = Parent->Items(I);
        // Cleared first, so that a hidden or childless item does not keep the handle of an earlier
        // build.
        Set(Item, nullptr);
        if (!Item->Visible()) continue;
        if (!IsSeparator(Item) && Item->Count() > 0) {
            HMENU Sub = GetSubMenu(Menu, Pos);
            Set(Item, Sub);
            if (Sub) TakeSubHandles(Sub, Item, Set);
        }
        ++Pos;
    }
}

}   // namespace

// --- captions and shortcuts -----------------------------------------------------

std::wstring StripHotkey(const std::wstring& Caption)
{
    // Turns "Save && E&xit" into "Save & Exit": a doubled ampersand stands for one, and a single
    // one is dropped.
    std::wstring R;
    for (size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == L'&') {
            if (I + 1 < Caption.size() && Caption[I + 1] == L'&') {
                R += L'&';
                ++I;
            }
            continue;
        }
        R += Caption[I];
    }
    return R;
}

wchar_t GetHotkey(const std::wstring& Caption)
{
    // Stops before the last character, since an ampersand at the end has no key after it.
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != L'&') continue;
        // Both halves of a doubled ampersand are skipped: "A&&B&c" has the hotkey C, not B.
        if (Caption[I + 1] == L'&') {
            ++I;
            continue;
        }
        return wchar_t(std::towupper(Caption[I + 1]));
    }
    return 0;
}

bool IsAccel(wchar_t Key, const std::wstring& Caption)
{
    wchar_t H = GetHotkey(Caption);
    // The test for 0 keeps a caption without a hotkey from matching key 0.
    return H != 0 && H == wchar_t(std::towupper(Key));
}

TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    // The key has the low byte to itself; a code above 255 would run into the bits above it, so it
    // gives 0, no shortcut.
    if (Key & 0xFF00) return 0;
    TShortCut R = TShortCut(Key);
    if (Shift & ssShift) R |= scShift;
    if (Shift & ssCtrl) R |= scCtrl;
    if (Shift & ssAlt) R |= scAlt;
    return R;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift)
{
    Key = WORD(ShortCut & 0xFF);
    Shift = 0;
    if (ShortCut & scShift) Shift |= ssShift;
    if (ShortCut & scCtrl) Shift |= ssCtrl;
    if (ShortCut & scAlt) Shift |= ssAlt;
}

std::wstring ShortCutToText(TShortCut ShortCut)
{
    std::wstring Name = KeyText(WORD(ShortCut & 0xFF));
    // A key without a name gives an empty text, not a bare "Ctrl+".
    if (Name.empty()) return {};
    std::wstring R;
    if (ShortCut & scCtrl) R += L"Ctrl+";
    if (ShortCut & scShift) R += L"Shift+";
    if (ShortCut & scAlt) R += L"Alt+";
    return R + Name;
}

TShortCut TextToShortCut(const std::wstring& Text)
{
    TShortCut Mods = 0;
    std::wstring Rest = Text;
    const std::pair<const wchar_t*, TShortCut> Prefixes[] = {{L"Ctrl+", scCtrl}, {L"Shift+", scShift}, {L"Alt+", scAlt}};
    // Strips the prefixes in any order and letter case until a pass finds none. "alt+ctrl+del"
    // loses "alt+" in the first pass and "ctrl+" in the second, leaving "del".
    for (bool Found = true; Found;) {
        Found = false;
        for (auto& [Prefix, Bit] : Prefixes) {
            size_t N = wcslen(Prefix);
            // Something must remain behind the prefix, so "Ctrl+" alone is not stripped.
            if (Rest.size() > N && SameText(Rest.substr(0, N), Prefix)) {
                Mods |= Bit;
                Rest.erase(0, N);
                Found = true;
            }
        }
    }
    // Runs KeyText backwards by trying the key codes in turn, so the names accepted are those
    // ShortCutToText writes; the lowest code with a matching name wins.
    for (int Key = 1; Key < 256; ++Key)
        if (SameText(KeyText(WORD(Key)), Rest)) return TShortCut(Mods | Key);
    return 0;
}

// --- TMenuItem ------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(TakeCommand()) {}

TMenuItem::~TMenuItem()
{
    Destroying();
    while (!FItems.empty()) {
        TMenuItem* I = FItems.back();
        FItems.pop_back();
        // The child is off the list and has no parent before it is deleted, so its destructor does
        // not call Remove on this dying item.
        I->FParent = nullptr;
        delete I;
    }
    // An item deleted on its own leaves its parent's list here; Delete and Clear rely on this.
    if (FParent) FParent->Remove(this);
    GiveBackCommand(FCommand);
}

void TMenuItem::MenuChanged()
{
    if (TMenu* M = GetParentMenu()) M->ItemsChanged();
}

// Climbs to the topmost item, whose FMenu TMenu's constructor sets. A tree that hangs on no menu
// gives null, and MenuChanged then does nothing.
TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* I = this;
    while (I->FParent) I = I->FParent;
    return I->FMenu;
}

void TMenuItem::SetParentComponent(TComponent* Value)
{
    // A menu as parent stands for its root item.
    if (auto* Menu = dynamic_cast<TMenu*>(Value)) Menu->Items()->Add(this);
    else if (auto* Item = dynamic_cast<TMenuItem*>(Value)) Item->Add(this);
}

void TMenuItem::Add(TMenuItem* Item)
{
    Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
    // Both checks come before the first change, so a refused item leaves the two trees as they
    // were.
    if (Item->FParent) throw EMenuError("Menu inserted twice");
    if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    // The newcomer wins: a checked radio item unchecks its group, and a default item takes that
    // role from its siblings. FParent has to be set by now, as TurnSiblingsOff works through it.
    if (Item->FRadioItem && Item->FChecked) Item->TurnSiblingsOff();
    if (Item->FDefault)
        for (TMenuItem* I : FItems)
            if (I != Item) I->FDefault = false;
    MenuChanged();
}

void TMenuItem::Remove(TMenuItem* Item)
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end()) throw EMenuError("Sub-menu is not in menu");
    MenuChanged();
    FItems.erase(It);
    Item->FParent = nullptr;
}

void TMenuItem::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
    // The destructor takes the item off FItems through Remove, so nothing is erased here.
    delete FItems[size_t(Index)];
}

// The loop ends because a deleted child removes itself from FItems.
void TMenuItem::Clear()
{
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

void TMenuItem::SetMenuIndex(int Value)
{
    if (!FParent) return;
    TMenuItem* P = FParent;
    int Old = MenuIndex();
    // Out-of-range values move the item to the nearest end. Value is the final position: moving A
    // to 2 in A B C D gives B C A D.
    Value = std::clamp(Value, 0, P->Count() - 1);
    if (Old == Value) return;
    // Reordered directly in the list, so that the item keeps its parent and one change is
    // signalled.
    P->FItems.erase(P->FItems.begin() + Old);
    P->FItems.insert(P->FItems.begin() + Value, this);
    MenuChanged();
}

// Searches the direct children, ignoring ampersands and letter case; the first match wins.
TMenuItem* TMenuItem::Find(const std::wstring& ACaption) const
{
    std::wstring Wanted = StripHotkey(ACaption);
    for (TMenuItem* I : FItems)
        if (SameText(StripHotkey(I->FCaption), Wanted)) return I;
    return nullptr;
}

void TMenuItem::SetCaption(const std::wstring& Value)
{
    if (FCaption == Value) return;
    FCaption = Value;
    MenuChanged();
}

bool TMenuItem::IsLine() const
{
    return !FCaption.empty() && FCaption[0] == L'-';
}

// Keeps at most one checked radio item per group index under a parent. The setters for the check,
// the radio style and the group call it, since any of them can bring a second checked item into a
// group.
void TMenuItem::TurnSiblingsOff()
{
    if (!FParent) return;
    for (TMenuItem* I : FParent->FItems)
        if (I != this && I->FRadioItem && I->FGroupIndex == FGroupIndex && I->FChecked) {
            I->FChecked = false;
            MenuChanged();
        }
}

void TMenuItem::SetChecked(bool Value)
{
    if (FChecked == Value) return;
    FChecked = Value;
    if (Value && FRadioItem) TurnSiblingsOff();
    MenuChanged();
}

void TMenuItem::SetRadioItem(bool Value)
{
    if (FRadioItem == Value) return;
    FRadioItem = Value;
    if (Value && FChecked) TurnSiblingsOff();
    MenuChanged();
}

void TMenuItem::SetGroupIndex(int Value)
{
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    if (FRadioItem && FChecked) TurnSiblingsOff();
    MenuChanged();
}

// This flag, like the hint and the help context, does not show in the native menu, so no rebuild
// is asked for.
void TMenuItem::SetAutoCheck(bool Value)
{
    if (FAutoCheck == Value) return;
    FAutoCheck = Value;
}

void TMenuItem::SetDefault(bool Value)
{
    if (FDefault == Value) return;
    FDefault = Value;
    // A parent has at most one default item, so setting this one clears its siblings.
    if (Value && FParent)
        for (TMenuItem* I : FParent->FItems)
            if (I != this) I->FDefault = false;
    MenuChanged();
}

void TMenuItem::SetEnabled(bool Value)
{
    if (FEnabled == Value) return;
    FEnabled = Value;
    MenuChanged();
}

void TMenuItem::SetVisible(bool Value)
{
    if (FVisible == Value) return;
    FVisible = Value;
    MenuChanged();
}

void TMenuItem::SetBreak(TMenuBreak Value)
{
    if (FBreak == Value) return;
    FBreak = Value;
    MenuChanged();
}

void TMenuItem::SetShortCut(TShortCut Value)
{
    if (FShortCut == Value) return;
    FShortCut = Value;
    MenuChanged();
}

void TMenuItem::SetHint(const std::wstring& Value)
{
    if (FHint == Value) return;
    FHint = Value;
}

void TMenuItem::SetHelpContext(int Value)
{
    if (FHelpContext == Value) return;
    FHelpContext = Value;
}

void TMenuItem::SetImageIndex(int Value)
{
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    MenuChanged();
}

void TMenuItem::SetAutoLineReduction(TMenuItemAutoFlag Value)
{
    if (FAutoLineReduction == Value) return;
    FAutoLineReduction = Value;
    MenuChanged();
}

// Follows maParent upwards to the first item with a setting of its own. At the root the menu
// decides, where anything but maManual means yes; a root without a menu also means yes.
bool TMenuItem::ReducesLines() const
{
    const TMenuItem* I = this;
    while (I->FAutoLineReduction == maParent) {
        if (!I->FParent) return !I->FMenu || I->FMenu->AutoLineReduction() != maManual;
        I = I->FParent;
    }
    return I->FAutoLineReduction == maAutomatic;
}

// Shows a separator when visible content stands both before it, since the last separator shown,
// and after it. Of "-", A, "-", "-", B, "-" just the second separator stays. The result overwrites
// whatever visibility a separator was given.
bool TMenuItem::RethinkLines()
{
    if (!ReducesLines()) return false;
    bool Changed = false;
    bool AfterContent = false;   // the last thing shown is content, not a separator
    for (size_t I = 0; I < FItems.size(); ++I) {
        TMenuItem* Item = FItems[I];
        if (!IsSeparator(Item)) {
            if (Item->FVisible) AfterContent = true;
            continue;
        }
        bool ContentFollows = false;
        for (size_t J = I + 1; J < FItems.size() && !ContentFollows; ++J)
            ContentFollows = !IsSeparator(FItems[J]) && FItems[J]->FVisible;
        bool Show = AfterContent && ContentFollows;
        if (Show) AfterContent = false;
        if (Item->FVisible != Show) {
            // Set directly and not through SetVisible, so that the whole pass signals a single
            // change.
            Item->FVisible = Show;
            Changed = true;
        }
    }
    if (Changed) MenuChanged();
    return Changed;
}

void TMenuItem::Click()
{
    if (!FEnabled) return;
    // The check is switched before the handler runs, which therefore sees the new state.
    if (FAutoCheck) SetChecked(!FChecked);
    if (OnClick) OnClick(this);
}

HMENU TMenuItem::GetHandle()
{
    TMenu* M = GetParentMenu();
    if (!M) return nullptr;
    // Asked for first, because it may rebuild the menu and with it renew FSubHandle.
    HMENU Root = M->GetHandle();
    return M->Items() == this ? Root : FSubHandle;
}

// The parents must be visible and enabled, but the item's own FEnabled is not looked at:
// IsShortCut tests it separately, since a disabled item ends its search.
bool TMenuItem::IsVisibleOnPath() const
{
    if (!FVisible) return false;
    for (const TMenuItem* P = FParent; P; P = P->FParent)
        if (!P->FVisible || !P->FEnabled) return false;
    return true;
}

// Searches depth first below this item and does not test the item itself. Null handles and empty
// shortcuts are not matched, so a Value of 0 cannot hit items that lack them.
TMenuItem* TMenuItem::FindItem(intptr_t Value, TFindItemKind Kind)
{
    for (TMenuItem* I : FItems) {
        bool Hit = Kind == fkCommand    ? I->FCommand == Value
                   : Kind == fkHandle   ? I->FSubHandle && I->FSubHandle == reinterpret_cast<HMENU>(Value)
                                        : I->FShortCut != 0 && I->FShortCut == TShortCut(Value);
        if (Hit) return I;
        if (TMenuItem* F = I->FindItem(Value, Kind)) return F;
    }
    return nullptr;
}

// --- TMenu ----------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr))
{
    // The root has no owner, so the menu's destructor deletes it. This link is how items find
    // their menu.
    FItems->FMenu = this;
}

TMenu::~TMenu()
{
    Destroying();
    DestroyNativeMenu();
    delete FItems;
}

void TMenu::SetAutoLineReduction(TMenuItemAutoFlag Value)
{
    if (FAutoLineReduction == Value) return;
    FAutoLineReduction = Value;
    ItemsChanged();
}

void TMenu::DestroyNativeMenu()
{
    if (FHandle) DestroyMenu(FHandle);
    FHandle = nullptr;
    FHandleDirty = true;
}

// Gives up the native menu without destroying it: the caller must do that. The next GetHandle
// builds a new one.
HMENU TMenu::ReleaseNativeMenu()
{
    HMENU H = FHandle;
    FHandle = nullptr;
    FHandleDirty = true;
    return H;
}

HMENU TMenu::GetHandle()
{
    if (FHandle && !FHandleDirty) return FHandle;
    DestroyNativeMenu();
    FItems->RethinkLines();
    FHandle = CreateNativeMenu();
    AddNativeItems(FHandle, FItems);
    TakeSubHandles(FHandle, FItems, [](TMenuItem* I, HMENU H) { I->FSubHandle = H; });
    // Cleared last, since RethinkLines may report a change while the menu is being built.
    FHandleDirty = false;
    return FHandle;
}

TMenuItem* TMenu::FindItem(intptr_t Value, TFindItemKind Kind)
{
    // The item search starts below the root, so the root's handle is compared here.
    if (Kind == fkHandle && FHandle && reinterpret_cast<HMENU>(Value) == FHandle) return FItems;
    return FItems->FindItem(Value, Kind);
}

bool TMenu::IsShortCut(const TMessage& Message)
{
    // Combinations with Alt arrive as WM_SYSKEYDOWN.
    if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN) return false;
    TShortCut SC = ShortCut(WORD(Message.WParam), KeyboardStateToShiftState() | KeyDataToShiftState(Message.LParam));
    if (!SC) return false;
    // The first item with the shortcut that may take it, depth first.
    std::vector<TMenuItem*> Stack{FItems};
    while (!Stack.empty()) {
        TMenuItem* P = Stack.back();
        Stack.pop_back();
        // Pushed from last to first, so that the first child is popped first.
        for (int I = P->Count() - 1; I >= 0; --I) Stack.push_back(P->Items(I));
        if (P == FItems || P->ShortCut() != SC || !P->IsVisibleOnPath()) continue;
        // A disabled item keeps its shortcut from any later item; a hidden one is passed over and
        // the search goes on.
        if (!P->Enabled()) return false;
        P->Click();
        return true;
    }
    return false;
}

bool TMenu::DispatchCommand(int Command)
{
    TMenuItem* Item = FindItem(Command, fkCommand);
    // True means that the number belongs to this menu, even when the item is disabled and Click
    // does nothing.
    if (!Item || Item == FItems) return false;
    Item->Click();
    return true;
}

bool TMenu::DispatchPopup(HMENU Submenu)
{
    if (!Submenu) return false;
    if (Submenu == FHandle) return true;   // the root: nothing to fill
    TMenuItem* Item = FItems->FindItem(reinterpret_cast<intptr_t>(Submenu), fkHandle);
    if (!Item) return false;
    // Lets the item's handler change its children before they are shown.
    Item->Click();
    // Fill the open submenu again from the tree as it is now; the handles
    // below it are made anew.
    while (GetMenuItemCount(Submenu) > 0) DeleteMenu(Submenu, 0, MF_BYPOSITION);
    // Submenu itself is kept, because the system is about to show that very handle; its contents
    // alone are replaced.
    Item->RethinkLines();
    AddNativeItems(Submenu, Item);
    TakeSubHandles(Submenu, Item, [](TMenuItem* I, HMENU H) { I->FSubHandle = H; });
    return true;
}

bool DispatchOwnedMenuCommand(TComponent* Owner, int Command)
{
    if (!Owner) return false;
    for (int I = 0; I < Owner->ComponentCount(); ++I) {
        auto* M = dynamic_cast<TMenu*>(Owner->Components(I));
        // Popup menus are passed over here, as their commands reach them through the popup list's
        // window.
        if (M && !dynamic_cast<TPopupMenu*>(M) && M->DispatchCommand(Command)) return true;
    }
    return false;
}

// --- TMainMenu ------------------------------------------------------------------

TMainMenu::~TMainMenu()
{
    Destroying();
    // Takes the bar off its window while the native menu still exists; the base destructor
    // destroys it afterwards.
    SetWindowHandle(nullptr);
}

void TMainMenu::SetWindowHandle(HWND Value)
{
    if (FWindowHandle == Value) return;
    HWND Old = FWindowHandle;
    FWindowHandle = nullptr;
    // Only the bar this menu put there is taken out.
    if (Old && IsWindow(Old) && NativeMenu() && ::GetMenu(Old) == NativeMenu()) ::SetMenu(Old, nullptr);
    FWindowHandle = Value;
    // A change posted to the old window died with it.
    FUpdatePosted = false;
    if (Value) {
        ::SetMenu(Value, GetHandle());
        DrawMenuBar(Value);
    }
}

HMENU TMainMenu::GetHandle()
{
    // With nothing to rebuild, or no window showing the bar, the base method is enough.
    if (!HandleDirty() || !FWindowHandle) return TMenu::GetHandle();
    // The window lets go of the old bar before it is destroyed.
    HMENU Old = ReleaseNativeMenu();
    // The release left no handle behind, so the base method builds a new menu without destroying
    // the one the window still shows.
    HMENU New = TMenu::GetHandle();
    // The new bar goes up when there was no old one or the window still shows it; a bar set by
    // someone else stays.
    if (IsWindow(FWindowHandle) && (!Old || ::GetMenu(FWindowHandle) == Old)) ::SetMenu(FWindowHandle, New);
    if (Old) DestroyMenu(Old);
    return New;
}

void TMainMenu::ItemsChanged()
{
    TMenu::ItemsChanged();
    if (ComponentState() & (csDestroying | csLoading)) return;
    // Many changes in a row post one message, until UpdateBar clears the flag. A failed post
    // leaves it unset, so the next change tries again.
    if (FWindowHandle && !FUpdatePosted && PostMessageW(FWindowHandle, CM_MENUCHANGED, 0, 0)) FUpdatePosted = true;
    if (OnChange) OnChange(this);
}

void TMainMenu::UpdateBar()
{
    // Cleared before the rebuild, so that a change made during it can post again.
    FUpdatePosted = false;
    if (!FWindowHandle || !IsWindow(FWindowHandle)) return;
    // Called for its effect: it rebuilds a dirty menu and puts it on the window.
    GetHandle();
    DrawMenuBar(FWindowHandle);
}

// --- TPopupMenu -----------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner)
{
    GetPopupList()->Add(this);
}

TPopupMenu::~TPopupMenu()
{
    Destroying();
    // Tests the pointer itself because GetPopupList would create a new list when the old one is
    // already freed.
    if (PopupList) PopupList->Remove(this);
}

void TPopupMenu::SetAlignment(TPopupAlignment Value)
{
    if (FAlignment == Value) return;
    FAlignment = Value;
}

void TPopupMenu::SetPopupComponent(TComponent* Value)
{
    if (FPopupComponent == Value) return;
    // The component tells this menu when it dies, and Notification then clears the pointer, so it
    // does not dangle.
    if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender)
{
    if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y)
{
    FPopupPoint = {X, Y};
    // Runs before GetHandle, so the menu shown includes the handler's changes, and after
    // FPopupPoint is set, so the handler can read it.
    DoPopup(this);
    HMENU M = GetHandle();
    if (!M) return;
    HWND Window = GetPopupList()->Window();
    UINT Flags = FAlignment == paRight ? TPM_RIGHTALIGN : FAlignment == paCenter ? TPM_CENTERALIGN : TPM_LEFTALIGN;
    Flags |= TrackButton == tbLeftButton ? TPM_LEFTBUTTON : TPM_RIGHTBUTTON;
    // Returns when the menu has closed; the choice is posted to Window as a WM_COMMAND.
    TrackPopupMenuEx(M, Flags, X, Y, Window, nullptr);
    // The chosen command is on its way to the dispatch window: handle it
    // now, so that Popup returns after the item's Click.
    MSG Msg;
    while (PeekMessageW(&Msg, Window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageW(&Msg);
}

// --- TPopupList -----------------------------------------------------------------

namespace {

const wchar_t PopupWindowClass[] = L"FormLibPopupList";

LRESULT CALLBACK PopupListWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Messages of the window's creation arrive before the list knows it.
    if (!PopupList || PopupList->WindowHandle() != Wnd) return DefWindowProcW(Wnd, Msg, WParam, LParam);
    TMessage M{Msg, WParam, LParam, 0};
    // An exception must not pass through the system code that calls a window procedure, so it is
    // reported and ends here.
    try {
        PopupList->WndProc(M);
    } catch (...) {
        ReportException(L"popup menu dispatch");
        return 0;
    }
    return M.Result;
}

}   // namespace

TPopupList* GetPopupList()
{
    if (!PopupList) PopupList = new TPopupList;
    return PopupList;
}

void FreePopupList()
{
    TPopupList* L = PopupList;
    // Cleared before the delete, so that messages sent while the window is destroyed go to
    // DefWindowProcW and not to the dying list.
    PopupList = nullptr;
    delete L;
}

TPopupList::~TPopupList()
{
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    if (FWindow) DestroyWindow(FWindow);
    UnregisterClassW(PopupWindowClass, FormLibInstance());
}

void TPopupList::Add(TPopupMenu* Menu)
{
    if (std::find(FMenus.begin(), FMenus.end(), Menu) == FMenus.end()) FMenus.push_back(Menu);
}

void TPopupList::Remove(TPopupMenu* Menu)
{
    std::erase(FMenus, Menu);
}

HWND TPopupList::Window()
{
    // Created on first use, and again if the window was destroyed in the meantime.
    if (FWindow && IsWindow(FWindow)) return FWindow;
    WNDCLASSW WC{};
    if (!GetClassInfoW(FormLibInstance(), PopupWindowClass, &WC)) {
        WC.lpfnWndProc = &PopupListWndProc;
        WC.hInstance = FormLibInstance();
        WC.lpszClassName = PopupWindowClass;
        RegisterClassW(&WC);
    }
    FWindow = CreateWindowExW(WS_EX_TOOLWINDOW, PopupWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              FormLibInstance(), nullptr);
    return FWindow;
}

void TPopupList::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_COMMAND:
        // A copy: a click may free menus.
        for (TPopupMenu* M : std::vector<TPopupMenu*>(FMenus))
            if (std::find(FMenus.begin(), FMenus.end(), M) != FMenus.end() && M->DispatchCommand(LOWORD(Message.WParam)))
                return;
        break;
    case WM_INITMENUPOPUP:
        // Membership is tested in the live list before M is used, since the copy may hold a menu
        // that a handler has freed.
        for (TPopupMenu* M : std::vector<TPopupMenu*>(FMenus))
            if (std::find(FMenus.begin(), FMenus.end(), M) != FMenus.end() &&
                M->DispatchPopup(reinterpret_cast<HMENU>(Message.WParam)))
                return;
        break;
    case WM_MENUSELECT: {
        HMENU Menu = reinterpret_cast<HMENU>(Message.LParam);
        UINT Flags = HIWORD(Message.WParam);
        std::wstring Hint;
        // Flags of 0xFFFF with a null menu report that the menu closed; the hint stays empty and
        // clears the one on display.
        if (Menu && Flags != 0xFFFF)
            for (TPopupMenu* M : FMenus) {
                TMenuItem* Item = nullptr;
                if (Flags & MF_POPUP) {
                    // For an entry that opens a submenu the low word is its position, not a
                    // command, so the item is found by the submenu's handle.
                    HMENU Sub = GetSubMenu(Menu, LOWORD(Message.WParam));
                    Item = M->FindItem(reinterpret_cast<intptr_t>(Sub), fkHandle);
                } else {
                    Item = M->FindItem(LOWORD(Message.WParam), fkCommand);
                }
                if (Item) {
                    Hint = TApplication::GetLongHint(Item->Hint());
                    break;
                }
            }
        if (Application) Application->SetHint(Hint);
        return;
    }
    default: break;
    }
    // Messages not handled above end here, as do commands and submenus that no popup menu claimed.
    Message.Result = DefWindowProcW(FWindow, Message.Msg, Message.WParam, Message.LParam);
}
