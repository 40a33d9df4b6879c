// The popup menu's items drawn by their owners, an item painted alone into
// a picture, and dragging a qmfDraggable item out of the menu.
#include "menus/QuickPopup.h"

#include "controls/PaintGuards.h"
#include "controls/QuickPaint.h"

#include <cstdlib>

namespace {

constexpr LONG NoPress = 2147483647;
// Where a left press on a draggable item began; NoPress when none.
POINT DragPressPoint{NoPress, NoPress};
// A press turns into a drag once the pointer is this far from it (x or y).
constexpr int DragThreshold = 8;

}  // namespace

bool TQuickPopupMenuWindow::PaintOwnerDrawn(TDIB& B, TMenuItem* Item, const TRect& R, const TRect& T)
{
    if (!Item->OnAdvancedDrawItem && !Item->OnDrawItem) return false;
    TQuickControlCanvasEx* C = QuickCanvas();
    HDC DC = static_cast<HDC>(B.DC());
    if (!C || !DC) return true;
    // The canvas draws on the bitmap's own device context while the owner
    // draws (in a paint it is bound to the window's), in the window's
    // coordinates and inside the item.
    TCanvasBinding Binding(this, &B, DC, C->DIB, C->HandleAllocated() ? C->Handle() : nullptr);
    const int Saved = SaveDC(DC);
    SetWindowOrgEx(DC, -B.OriginX(), -B.OriginY(), nullptr);
    const TRect& K = B.ClipRect();
    IntersectClipRect(DC, K.Left, K.Top, K.Right, K.Bottom);
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    if (Item->OnAdvancedDrawItem) {
        TOwnerDrawState State = 0;
        if (Item == FHotItem) State |= odSelected;
        if (!Item->Enabled()) State |= odDisabled;
        if (Item->Default()) State |= odDefault;
        Item->OnAdvancedDrawItem(Item, C, T, State);
    } else {
        Item->OnDrawItem(Item, C, T, Item == FHotItem);
    }
    RestoreDC(DC, Saved);
    // The device context writes no alpha: what the owner drew stays as
    // opaque as the rest of the item.
    GdiFlush();
    B.SetOpaque(R);
    return true;
}

void TQuickPopupMenuWindow::PaintItemToImage(TMenuItem* Item, TDIB& Image, POINT& ScreenPoint)
{
    const int I = IndexOf(Item);
    if (I < 0) {
        Image.SetSize(0, 0, 32);
        ScreenPoint = POINT{0, 0};
        return;
    }
    const TMenuWindowItem& It = FItems[size_t(I)];
    const TRect R{0, 0, It.Right - It.Left, It.Bottom - It.Top};
    Image.SetSize(R.Right, R.Bottom, 32);
    Image.FillRect(R, MenuPixel(FProp.BackColor), 256);
    PaintMenuItem(Image, I, R);
    const TRect S = ItemScreenRect(Item);
    ScreenPoint = POINT{S.Left, S.Top};
}

void TQuickPopupMenu::ForgetDragPress() { DragPressPoint = POINT{NoPress, NoPress}; }

void TQuickPopupMenu::PressForDrag(TQuickPopupMenuWindow* W, POINT P)
{
    POINT C = P;
    ::ScreenToClient(W->Handle(), &C);
    const TMenuItem* I = W->ItemAt(C.x, C.y);
    if (I && (MenuItemFlags(I) & qmfDraggable)) DragPressPoint = P;
}

bool TQuickPopupMenu::DragMove(TQuickPopupMenuWindow* W, POINT P)
{
    if (DragPressPoint.x == NoPress) return false;
    if (std::abs(P.x - DragPressPoint.x) <= DragThreshold && std::abs(P.y - DragPressPoint.y) <= DragThreshold)
        return true;
    ForgetDragPress();
    TMenuItem* Hot = W->FHotItem;
    const int I = W->IndexOf(Hot);
    if (I < 0 || !(MenuItemFlags(Hot) & qmfDraggable) || !W->FItems[size_t(I)].Selectable) return false;
    ReleaseDragWindow();
    POINT Corner{};
    W->PaintItemToImage(Hot, FDragImage, Corner);
    FDragOffset = TPoint{P.x - Corner.x + 1, P.y - Corner.y + 1};
    FDragWindow = W;
    FOpenedByDrag = true;
    // The item is used as by Enter; its window closes but stays for the
    // drag, and nothing flies out.
    ExecuteItem(Hot, true);
    return true;
}

void TQuickPopupMenu::ReleaseDragWindow()
{
    TQuickPopupMenuWindow* W = FDragWindow;
    FDragWindow = nullptr;
    if (W) W->Release();
}
