/*
 * Draws a row of entries mirrored from another menu and opens the popup of the chosen one.
 * RebuildEntries fills three parallel vectors and LayoutEntries sets the edges that painting and
 * mouse handling use. Clicks, Left and Right keys and pointer moves open nothing directly: they
 * post NM_OPENENTRY, which Dispatch hands to OpenFromMessage, where tracking is switched on and
 * off. The bar can be freed while a menu or handler runs, so flags on the callers' stacks, reached
 * through FAlive, tell them to stop touching it.
 */
#include "menus/NewMenu.h"

#include "controls/QuickPaint.h"
#include "formlib/Menus.h"
#include "graphics/DIBColors.h"
#include "graphics/DIBText.h"
#include "menus/QuickPopup.h"
#include "display/QuickDispMetrics.h"

#include <algorithm>
#include <cwctype>

namespace {

// The upper-case text is stored and used for both measuring and drawing, so an entry's width
// matches what is painted.
std::wstring EntryText(const std::wstring& Caption)
{
    std::wstring T;
    for (wchar_t C : StripHotkey(Caption)) T.push_back(wchar_t(std::towupper(wint_t(C))));
    return T;
}

}  // namespace

TNewMenu::TNewMenu(TComponent* AOwner) : TQuickCustomControl(AOwner)
{
    SetQuickFlags(GetQuickFlags() | qfNoFlicker | qfNoCanvasBinding);
    SetColor(clBtnFace);
    SetBounds(0, 0, 200, 22);
}

TNewMenu::~TNewMenu()
{
    // Tells the innermost OpenEntry or OpenFromMessage still on the stack that its object is gone;
    // OpenEntry passes the news on to the outer flag.
    if (FAlive) *FAlive = false;
    if (FTracking && ActiveQuickMenu()) ActiveQuickMenu()->CloseWindow(nullptr);
    if (ActiveMenuBar() == this) SetActiveMenuBar(nullptr);
}

void TNewMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TQuickCustomControl::Notification(AComponent, Operation);
    // The rebuild also drops the item pointers in FItems, which would otherwise outlive the menu
    // they came from.
    if (Operation == opRemove && AComponent == FMirrorMenu) {
        FMirrorMenu = nullptr;
        RebuildEntries();
    }
}

void TNewMenu::SetMirrorMenu(TMenu* Value)
{
    // Setting the same menu again does not refresh the entries; after changing its items, call
    // RebuildEntries.
    if (Value == FMirrorMenu) return;
    if (FMirrorMenu) FMirrorMenu->RemoveFreeNotification(this);
    FMirrorMenu = Value;
    if (Value) Value->FreeNotification(this);
    RebuildEntries();
}

void TNewMenu::SetStyle(TNewMenuStyle Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    const TQuickFlags F = GetQuickFlags();
    SetQuickFlags(Value == CS_Transparent ? (F | qfTransparent) : (F & ~TQuickFlags(qfTransparent)));
    Invalidate();
}

void TNewMenu::RebuildEntries()
{
    FEntries.clear();
    FItems.clear();
    FTexts.clear();
    // The old index referred to the old entries, so the selection cannot survive a rebuild.
    FSelectedIndex = -1;
    if (FMirrorMenu)
        for (int I = 0; I < FMirrorMenu->Items()->Count(); ++I) {
            TMenuItem* It = FMirrorMenu->Items()->Items(I);
            if (!It->Visible()) continue;
            // FItems, FTexts and FEntries share one index, so each visible item must add to all
            // three. Hidden items are skipped, so an entry's index can differ from its item's
            // index in the menu.
            FItems.push_back(It);
            FTexts.push_back(EntryText(It->Caption()));
            FEntries.push_back(TNewMenuEntry{0, 0, 0, It->IsLine()});
        }
    LayoutEntries();
    Invalidate();
}

// A negative FixedWidth means each entry is measured by its text; without a font that width is 0.
// Separators take LineWidth in either case.
void TNewMenu::LayoutEntries(int32_t FixedWidth, int32_t LineWidth)
{
    TQuickFont* F = QuickFont();
    for (size_t I = 0; I < FEntries.size(); ++I) {
        int32_t W = FixedWidth, H = 0;
        if (FEntries[I].Line) W = LineWidth;
        else if (W < 0) {
            W = 0;
            if (F) F->TextExtent(FTexts[I].c_str(), W, H, 0);
        }
        FEntries[I].Natural = W;
    }
    const TDispMetrics* M = QuickCanvas() && QuickCanvas()->Metrics ? QuickCanvas()->Metrics : DefaultDispMetrics;
    // With a width of 300, an inset of 3 and natural widths 40, 50 and 60, each entry gains 50:
    // the right edges 90, 190 and 300 become 93, 187 and 300.
    LayoutNewMenuEntries(FEntries, Width(), M ? M->ScaleInt(3) : 3);
}

void TNewMenu::Resize()
{
    TQuickCustomControl::Resize();
    LayoutEntries();
}

bool TNewMenu::SelectEntry(int32_t I)
{
    if (I == FSelectedIndex) return false;
    // A negative index passes this check and clears the selection; a separator or an index past
    // the end leaves it as it was.
    if (I >= 0 && (!IsNewMenuEntry(FEntries, I) || FEntries[size_t(I)].Line)) return false;
    FSelectedIndex = I;
    Invalidate();
    return true;
}

void TNewMenu::OpenEntry()
{
    if (!IsNewMenuEntry(FEntries, FSelectedIndex)) return;
    auto* Menu = dynamic_cast<TQuickPopupMenu*>(FMirrorMenu);
    if (!Menu || !HandleAllocated()) return;
    if (OnPopup) {
        bool Alive = true;
        // Nested calls each keep their own flag: FAlive points to the innermost, and the outer one
        // is restored once the handler returns.
        bool* const Outer = FAlive;
        FAlive = &Alive;
        OnPopup(this);
        if (!Alive) {
            if (Outer) *Outer = false;
            return;
        }
        FAlive = Outer;
        // The handler may have rebuilt the entries or changed the menu.
        Menu = dynamic_cast<TQuickPopupMenu*>(FMirrorMenu);
        if (!Menu || !IsNewMenuEntry(FEntries, FSelectedIndex) || !HandleAllocated()) return;
    }
    const TDispMetrics* M = QuickCanvas() && QuickCanvas()->Metrics ? QuickCanvas()->Metrics : DefaultDispMetrics;
    const int32_t LW = M ? M->LineWidth : 1;
    // With a height of 22 and a line width of 1 the popup is anchored at y = 21, the row of the
    // foot line; a Popup_Top menu is anchored at y = 1.
    POINT P{FEntries[size_t(FSelectedIndex)].Left, Menu->PopupAlign() == Popup_Top ? LW : Height() - LW};
    ::ClientToScreen(Handle(), &P);
    Menu->PopupAt(P.x, P.y, this, FItems[size_t(FSelectedIndex)]);
}

void TNewMenu::OpenFromMessage(intptr_t Index)
{
    // Any window may send the message: an index outside the entries is
    // not ours to open.
    if (FTracking || !IsNewMenuEntry(FEntries, Index)) return;
    bool Alive = true;
    bool* const Outer = FAlive;
    FAlive = &Alive;
    SetActiveMenuBar(this);
    FTracking = true;
    SelectEntry(int32_t(Index));
    OpenEntry();
    // The bar was freed while its menu was open, so no member may be touched from here on.
    if (!Alive) return;
    FAlive = Outer;
    FTracking = false;
    if (ActiveMenuBar() == this) SetActiveMenuBar(nullptr);
    SelectEntry(-1);
}

void TNewMenu::SwitchTo(int32_t I)
{
    // NextNewMenuEntry answers -1 when the bar has no selectable entry.
    if (I < 0 || !HandleAllocated()) return;
    if (TQuickPopupMenu* Open = ActiveQuickMenu()) Open->CloseWindow(nullptr);
    SelectEntry(I);
    // Posted, not called: while a menu is open, OpenFromMessage is still on the stack and
    // FTracking would turn a direct call away.
    PostMessageW(Handle(), NM_OPENENTRY, WPARAM(I), 0);
}

void TNewMenu::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case NM_OPENENTRY: OpenFromMessage(intptr_t(Message.WParam)); return;
    case WM_KEYDOWN:
        if (Message.WParam == VK_LEFT || Message.WParam == VK_RIGHT) {
            // No selectable entry: there is nothing to move to.
            SwitchTo(NextNewMenuEntry(FEntries, FSelectedIndex, Message.WParam == VK_LEFT ? -1 : 1));
            return;
        }
        break;
    default: break;
    }
    TQuickCustomControl::Dispatch(Message);
}

void TNewMenu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TQuickCustomControl::MouseDown(Button, Shift, X, Y);
    if (!FTracking && Button == mbLeft) {
        const int32_t I = NewMenuEntryAt(FEntries, X);
        if (IsNewMenuEntry(FEntries, I) && !FEntries[size_t(I)].Line && HandleAllocated())
            PostMessageW(Handle(), NM_OPENENTRY, WPARAM(I), 0);
        return;
    }
    // While tracking, a press acts like a pointer move and switches to the entry under it.
    MouseMove(Shift, X, Y);
}

void TNewMenu::MouseMove(TShiftState Shift, int X, int Y)
{
    TQuickCustomControl::MouseMove(Shift, X, Y);
    // Without tracking, moves count only while the bar holds the mouse capture.
    if (!FTracking && !(HandleAllocated() && GetCapture() == Handle())) return;
    const int32_t I = NewMenuEntryAt(FEntries, X);
    if (I >= 0 && I != FSelectedIndex && !FEntries[size_t(I)].Line) SwitchTo(I);
}

TDIB* TNewMenu::PaintTarget() const
{
    TQuickControlCanvasEx* C = QuickCanvas();
    return C ? C->DIB : nullptr;
}

void TNewMenu::Paint()
{
    TDIB* Target = PaintTarget();
    if (!Target) return;
    TDIB& B = *Target;
    const uint32_t Back = uint32_t(ColorToRGB(Color()));
    const TDispMetrics* M = QuickCanvas()->Metrics ? QuickCanvas()->Metrics : DefaultDispMetrics;
    const int32_t LW = M ? M->LineWidth : 1;
    // The order matters: background, foot line, then entries, so a full-height highlight covers
    // the foot line beneath it.
    if (FStyle != CS_Transparent) B.FillRect(TRect{0, 0, Width(), Height()}, MenuPixel(Back), 256);
    if (FStyle == CS_Normal || FStyle == CS_OwnerDraw)
        B.FillRect(TRect{0, Height() - LW, Width(), Height()}, MenuPixel(ChannelAdd(Back, -40)), 256);
    for (size_t I = 0; I < FEntries.size(); ++I) {
        const TNewMenuEntry& E = FEntries[I];
        const TRect R{E.Left, 0, E.Right, Height()};
        // Separators are never passed to the handler; PaintEntry draws them in every style.
        if (FStyle == CS_OwnerDraw && OnPaint && !E.Line) {
            OnPaint(this, TNewMenuItem{FItems[I], E.Left, E.Right, &FTexts[I], int32_t(I) == FSelectedIndex});
            continue;
        }
        PaintEntry(B, I, R);
    }
}

void TNewMenu::PaintEntry(TDIB& B, size_t I, const TRect& R)
{
    const TNewMenuEntry& E = FEntries[I];
    if (E.Line) {
        // A line one pixel wide at the entry's middle: edges 90 and 101 put it at x = 95.
        B.FillRect(TRect{(R.Left + R.Right) / 2, 3, (R.Left + R.Right) / 2 + 1, R.Bottom - 3}, 0xFF808080u, 256);
        return;
    }
    const uint32_t Hot = SharedMenuProp ? SharedMenuProp->HotColor : 0x756C5Eu;
    const uint32_t HotText = SharedMenuProp ? SharedMenuProp->HotTextColor : 0xFFFFFFu;
    const TDispMetrics* M = QuickCanvas()->Metrics ? QuickCanvas()->Metrics : DefaultDispMetrics;
    const bool Selected = int32_t(I) == FSelectedIndex;
    bool HotLook = false;
    if (Selected) {
        switch (FStyle) {
        case CS_Sober:
            // Only a strip at the foot is filled, so HotLook stays false and the text keeps its
            // normal colour.
            B.FillRect(TRect{R.Left, R.Bottom - (M ? M->ScaleInt(2) : 2), R.Right, R.Bottom}, MenuPixel(Hot), 256);
            break;
        case CS_Transparent:
            B.FillRect(R, MenuPixel(Hot), 160);
            HotLook = true;
            break;
        default:
            B.FillRect(R, MenuPixel(Hot), 256);
            HotLook = true;
            break;
        }
    }
    TQuickFont* F = QuickFont();
    if (!F) return;
    TDoubleRect D{double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)};
    // A negative font colour is replaced by clBtnText before conversion; the highlight's text
    // colour overrides both.
    const uint32_t Text = HotLook ? HotText : uint32_t(ColorToRGB(TColor(F->Color() < 0 ? clBtnText : F->Color())));
    // The cast relies on wchar_t being 16 bits wide, as it is on Windows.
    DrawTextF(B, *F, reinterpret_cast<const char16_t*>(FTexts[I].c_str()), D, 0x1A, MenuPixel(Text), 256);
}
