/*
 * Reduces raw system metrics to the InputDevice record and the default GUI device type. Detection
 * stores its results without a notification; a type set later goes through SetInputDeviceType,
 * which tells the listeners.
 */
#include "display/InputDevice.h"

#include "display/QuickDispMetrics.h"
#include "display/SettingsChanged.h"

TInputDevice InputDevice;

namespace {
constexpr int32_t NID_INTEGRATED_TOUCH_ = 0x1;
constexpr int32_t NID_INTEGRATED_PEN_ = 0x4;
constexpr int32_t NID_EXTERNAL_PEN_ = 0x8;
} // namespace

int32_t DeviceTypeOfKind(int32_t Kind) { return Kind == 2 ? 1 : 0; }

void ApplyInputDeviceMetrics(const TInputDeviceMetrics& M)
{
    TInputDevice D;
    D.Detected = true;
    D.IntegratedTouch = (M.Digitizer & NID_INTEGRATED_TOUCH_) != 0;
    D.Pen = (M.Digitizer & (NID_INTEGRATED_PEN_ | NID_EXTERNAL_PEN_)) != 0;
    D.TabletPC = M.TabletPC != 0;
    D.SlateMode = M.ConvertibleSlateMode == 0;
    D.Docked = M.SystemDocked != 0;
    // Touch counts only in slate mode: Digitizer 0x1 with ConvertibleSlateMode 0 gives kind 2,
    // while with 1 it gives kind 0, or 1 on a tablet PC.
    D.Kind = D.IntegratedTouch && D.SlateMode ? 2 : (D.Pen || D.TabletPC ? 1 : 0);
    D.MaximumTouches = M.MaximumTouches;
    if (D.Kind == 2 && D.MaximumTouches < 1) D.MaximumTouches = 2;
    InputDevice = D;
    GUIInputDeviceType = DeviceTypeOfKind(D.Kind);
}

void SetInputDeviceType(int32_t Type, int32_t Flags)
{
    uint32_t Changes = scInputDevice;
    if (Type != GUIInputDeviceType) {
        GUIInputDeviceType = Type;
        if (!(Flags & 1)) Changes |= scCursors;
    }
    NotifySettingsChanged(Changes);
}
