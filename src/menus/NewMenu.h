// A menu bar control whose entries open their submenus as the toolkit's
// popup menus. The entries mirror the visible top-level items of
// MirrorMenu; a tracking bar follows the pointer and the Left and Right
// keys from one entry's menu to the next.
#pragma once

#include "controls/QuickControls.h"
#include "menus/NewMenuLayout.h"

#include <string>
#include <vector>

class TMenu;
class TMenuItem;

// CS_Normal: the bar in its colour with a darker line along its foot, the
// selected entry filled with the menus' highlight. CS_OwnerDraw: the bar's
// colour, then OnPaint draws each entry (as CS_Normal without a handler).
// CS_Sober: no foot line; the selected entry is underlined in the
// highlight. CS_Transparent: the parent shows through, and the selected
// entry's highlight is translucent.
enum TNewMenuStyle : uint8_t { CS_Normal, CS_OwnerDraw, CS_Sober, CS_Transparent };

// One entry as OnPaint sees it.
struct TNewMenuItem {
    TMenuItem* Item = nullptr;
    int32_t Left = 0, Right = 0;
    const std::wstring* Text = nullptr;
    bool Selected = false;
};
using TNewMenuPaintEvent = TEvent<TObject*, const TNewMenuItem&>;

// The private message that opens entry WParam (posted while switching
// entries). Indexes outside the entries are ignored.
constexpr UINT NM_OPENENTRY = 1357;

class TNewMenu : public TQuickCustomControl {
public:
    explicit TNewMenu(TComponent* AOwner);
    ~TNewMenu() override;

    TMenu* MirrorMenu() const { return FMirrorMenu; }
    void SetMirrorMenu(TMenu* Value);
    TNewMenuStyle Style() const { return FStyle; }
    void SetStyle(TNewMenuStyle Value);
    uint32_t ExtraColor = 0;
    // With CS_OwnerDraw, once per entry while the bar paints; the handler
    // draws into PaintTarget().
    TNewMenuPaintEvent OnPaint;
    // Before an entry's menu opens; the handler may change the menu (or
    // free the bar, and then nothing opens).
    TNotifyEvent OnPopup;
    // The bitmap of the paint under way, in the bar's coordinates; null
    // outside a paint.
    TDIB* PaintTarget() const;

    // Rebuilds the entries from the mirror menu's visible top-level items.
    void RebuildEntries();
    void LayoutEntries(int32_t FixedWidth = -1, int32_t LineWidth = 0);
    // Nothing for the selected entry or a line; answers whether it changed.
    bool SelectEntry(int32_t I);
    void OpenEntry();

    int32_t SelectedIndex() const { return FSelectedIndex; }
    bool Tracking() const { return FTracking; }
    int32_t EntryCount() const { return int32_t(FEntries.size()); }
    const TNewMenuEntry& Entry(int32_t I) const { return FEntries[size_t(I)]; }
    TMenuItem* EntryItem(int32_t I) const { return FItems[size_t(I)]; }

    void Paint() override;
    void Dispatch(TMessage& Message) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Resize() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void OpenFromMessage(intptr_t Index);
    void PaintEntry(TDIB& B, size_t I, const TRect& R);
    void SwitchTo(int32_t I);

    TMenu* FMirrorMenu = nullptr;
    TNewMenuStyle FStyle = CS_Normal;
    std::vector<TNewMenuEntry> FEntries;
    std::vector<TMenuItem*> FItems;
    std::vector<std::wstring> FTexts;
    int32_t FSelectedIndex = -1;
    bool FTracking = false;
    bool* FAlive = nullptr;
};

// Registers TNewMenu with the form-description reader (and the control
// bases before it). Idempotent.
void RegisterNewMenuClasses();
