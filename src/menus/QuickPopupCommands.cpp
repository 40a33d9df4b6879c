// Where the popup menu's commands, help requests and activation go: a
// main menu's items to their own control, F1 to the application's help,
// the active window back after a submenu opens, and a released window's
// mouse move dropped.
#include "menus/QuickPopup.h"

#include "formlib/Application.h"

namespace {

// The window active when the menu opened.
HWND SavedActiveWindow = nullptr;

}  // namespace

void TQuickPopupMenu::SaveActiveWindow() { SavedActiveWindow = GetActiveWindow(); }

void TQuickPopupMenu::ReactivateSavedWindow()
{
    HWND H = SavedActiveWindow;
    if (H && IsWindow(H) && GetActiveWindow() != H) SetActiveWindow(H);
}

HWND TQuickPopupMenu::CommandWindowOf(const TMenuItem* Item)
{
    TMenu* M = Item->GetParentMenu();
    if (M && !dynamic_cast<TPopupMenu*>(M))
        if (auto* C = dynamic_cast<TWinControl*>(M->Owner()); C && C->HandleAllocated()) return C->Handle();
    return GetPopupList()->Window();
}

bool TQuickPopupMenu::ShowHelp()
{
    if (FOpenWindows.empty()) return false;
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
    const TQuickPopupMenuWindow* W = FOpenWindows.back();
    int Context = 0;
    for (const TMenuItem* I = W->FHotItem ? W->FHotItem : W->FParentItem; I && !Context; I = I->Parent())
        Context = I->HelpContext();
    if (!Context) Context = HelpContext;
    if (Application) Application->HelpContext(Context);
    return true;
}

void TQuickPopupMenuWindow::ReleaseWindow()
{
    Release();
    // The window vanishing from under the pointer makes a move for the
    // window below it, which is no move of the user's.
    MSG M;
    PeekMessageW(&M, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
}
