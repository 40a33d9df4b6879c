// The popup menu windows under touch: the pan gesture scrolls the columns
// through the scroll bar, the system's touch interface stays off, and a
// scroll moves the pixels already shown.
#include "menus/QuickPopup.h"

#include "controls/Numb.h"
#include "system/OptionalFunctions.h"

#include <cstdlib>

namespace {

constexpr UINT WM_TABLET_QUERYSYSTEMGESTURESTATUS_ = 0x2CC;

// The system's tablet bits that turn each of the tablet options off.
struct TTabletBit {
    TTabletOptions Option;
    LRESULT DisableBit;
};
constexpr TTabletBit TabletBits[] = {
    {toPressAndHold, 0x1},      {toPenTapFeedback, 0x8},     {toPenBarrelFeedback, 0x10},
    {toTouchUIForceOn, 0x100},  {toTouchUIForceOff, 0x200},  {toTouchSwitch, 0x8000},
    {toFlicks, 0x10000},        {toSmoothScrolling, 0x80000}, {toFlickFallbackKeys, 0x100000},
};

}  // namespace

void TQuickPopupMenuWindow::AcceptGestures(bool Pan)
{
    TTouchManager* T = Touch();
    T->ParentTabletOptions = false;
    T->InteractiveGestures = Pan ? igPan : 0;
    // The scroll bar runs its own inertia from the speed samples.
    T->InteractiveGestureOptions = Pan ? igoPanSingleFingerHorizontal : 0;
    T->TabletOptions = TTabletOptions((T->TabletOptions & ~toTouchUIForceOn) | toTouchUIForceOff);
}

bool TQuickPopupMenuWindow::TouchMessage(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GESTURENOTIFY: {
        GESTURECONFIG Config{0, 0, GC_ALLGESTURES};
        if (Touch()->InteractiveGestures & igPan)
            Config = GESTURECONFIG{GID_PAN, GC_PAN | GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY,
                                   GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_GUTTER | GC_PAN_WITH_INERTIA};
        if (OptionalFunctions.SetGestureConfig && HandleAllocated())
            OptionalFunctions.SetGestureConfig(Handle(), 0, 1, &Config, sizeof(Config));
        Message.Result = 0;
        return true;
    }
    case WM_TABLET_QUERYSYSTEMGESTURESTATUS_: {
        LRESULT R = 0;
        for (const TTabletBit& B : TabletBits)
            if (!(Touch()->TabletOptions & B.Option)) R |= B.DisableBit;
        Message.Result = R;
        return true;
    }
    default: return false;
    }
}

bool TQuickPopupMenuWindow::DoGesture(const TGestureEventInfo& Info)
{
    if (Info.GestureID != GID_PAN) return false;
    if (!FScrollBar->Visible()) return true;
    const double X = Info.Location.X;
    if (Info.Flags & GF_BEGIN) {
        FPanStart = FScrollBar->Position() + X;
        return true;
    }
    uint32_t Flags = mfSmooth | mfSpeedSample;
    if (Info.Flags & GF_END) Flags |= mfGestureEnd;
    FScrollBar->MoveTo(FPanStart - X, true, Flags);
    return true;
}

void TQuickPopupMenuWindow::ScrollInner(int32_t Delta)
{
    const int BW = FProp.BorderWidth;
    TRect Inner{BW, BW, Width() - BW, Height() - BW};
    if (FScrollBar->Visible()) Inner.Bottom = FScrollBar->Top();
    if (!HandleAllocated() || !IsWindowVisible(Handle()) || std::abs(Delta) >= Inner.Width()) {
        InvalidateArea(Inner);
        return;
    }
    // What is still to be painted is painted first, so the pixels moved
    // are the current ones; then only the strip scrolled into view waits.
    UpdateWindow(Handle());
    const RECT R{Inner.Left, Inner.Top, Inner.Right, Inner.Bottom};
    ScrollWindowEx(Handle(), -Delta, 0, &R, &R, nullptr, nullptr, SW_INVALIDATE);
}
