/*
 * Feeds the system's metrics into the detection, at most once until it is reset.
 */
#include "display/InputDevice_win.h"

#include "display/InputDevice.h"

#include <windows.h>

void DetectInputDevice()
{
    // Applying the metrics again would overwrite a GUIInputDeviceType set since then.
    if (InputDevice.Detected) return;
    TInputDeviceMetrics M;
    M.Digitizer = GetSystemMetrics(SM_DIGITIZER);
    M.TabletPC = GetSystemMetrics(SM_TABLETPC);
    M.ConvertibleSlateMode = GetSystemMetrics(SM_CONVERTIBLESLATEMODE);
    M.SystemDocked = GetSystemMetrics(SM_SYSTEMDOCKED);
    M.MaximumTouches = GetSystemMetrics(SM_MAXIMUMTOUCHES);
    ApplyInputDeviceMetrics(M);
}

void ResetInputDevice() { InputDevice = TInputDevice(); }
