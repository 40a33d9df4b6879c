// The machine's input device as detected at start, and the input device
// type the GUI is tuned for.
//
// The type uses the scale of the "Input device type" setting: 0 mouse,
// 1 touch (any other non-zero value counts as touch where only "mouse or
// not" matters, as for the default cursor). The detected kind has a scale
// of its own (0 mouse, 1 pen or tablet PC, 2 touch screen in slate mode);
// only a detected touch screen makes touch the default type, since a pen
// points as precisely as a mouse.
#pragma once

#include <cstdint>

struct TInputDevice {
    bool Detected = false;
    bool IntegratedTouch = false;
    bool Pen = false;
    bool TabletPC = false;
    bool SlateMode = false;
    bool Docked = false;
    int32_t Kind = 0;
    int32_t MaximumTouches = 0;
};
extern TInputDevice InputDevice;

// What the system metrics say, as the detection reads them.
struct TInputDeviceMetrics {
    int32_t Digitizer = 0;            // SM_DIGITIZER
    int32_t TabletPC = 0;             // SM_TABLETPC
    int32_t ConvertibleSlateMode = 1; // SM_CONVERTIBLESLATEMODE: 0 in slate mode
    int32_t SystemDocked = 0;         // SM_SYSTEMDOCKED
    int32_t MaximumTouches = 0;       // SM_MAXIMUMTOUCHES
};

// Fills InputDevice from the metrics and makes the detected type the
// default of GUIInputDeviceType.
void ApplyInputDeviceMetrics(const TInputDeviceMetrics& M);
// The input device type that a detected kind stands for.
int32_t DeviceTypeOfKind(int32_t Kind);

// Stores the type and notifies scInputDevice, changed or not (the display
// metrics call it to refresh what depends on the type), with scCursors
// when the type changed unless Flags has bit 0.
void SetInputDeviceType(int32_t Type, int32_t Flags);
