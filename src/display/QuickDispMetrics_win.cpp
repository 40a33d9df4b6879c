/*
 * Starts the display metrics from the screen, the first monitor and the stored settings. The order
 * in StartDisplayMetrics matters: LoadGUISettings takes its defaults from the current globals,
 * including the detected device type, and ends in ApplyPPISettings, which needs the instances and
 * the screen values.
 */
#include "display/QuickDispMetrics_win.h"

#include "formlib/Forms.h"
#include "base/Debug.h"
#include "system/OptionalFunctions.h"
#include "system/QuickRegistry.h"
#include "display/InputDevice_win.h"
#include "display/QuickDispMetrics.h"

#include <windows.h>

std::wstring GUISettingsKey = SharedGeneralKey;

namespace {

constexpr int MDT_RAW_DPI_VALUE = 2;

void ReadScreenValues()
{
    ScreenValues.LogicalPPI = Screen ? Screen->PixelsPerInch : 96;
    ScreenValues.VirtualDesktopHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (OptionalFunctions.DwmIsCompositionEnabled) {
        BOOL On = FALSE;
        ScreenValues.Composition = SUCCEEDED(OptionalFunctions.DwmIsCompositionEnabled(&On)) && On ? 1 : 0;
    } else {
        ScreenValues.Composition = -1;
    }
}

int32_t ReadMonitorTruePPI()
{
    if (!OptionalFunctions.GetDpiForMonitor || !Screen || Screen->MonitorCount() < 1) return 0;
    TMonitor* M = Screen->Monitors(0);
    UINT X = 0, Y = 0;
    // A result of 0 means unknown; ApplyPPISettings then uses the main density as the true one.
    if (!M || OptionalFunctions.GetDpiForMonitor(M->Handle, MDT_RAW_DPI_VALUE, &X, &Y) != S_OK) return 0;
    unsigned V = (X + Y) / 2;
    if (V <= 96) V = 96;
    if (V > 400) V = 400;
    return int32_t(V);
}

} // namespace

void LoadGUISettings()
{
    TSharedGUISettings S;
    S.FancyAnimations = FancyAnimations;
    S.SmoothingFactor = SmoothingFactor;
    S.MenuTransparency = MenuTransparency;
    S.InputDeviceType = GUIInputDeviceType;
    try {
        ReadSharedGUISettings(S, GUISettingsKey);
    } catch (...) {
        // Each value falls back on its own; anything else that goes wrong
        // leaves the values read so far and the defaults for the rest.
        ReportException(L"reading the GUI settings");
    }
    // Flag 1 holds back scCursors; CursorsPPI is stored only further down.
    SetGUIInputDeviceType(S.InputDeviceType, 1);
    SetFancyAnimations(S.FancyAnimations);
    SetSmoothingFactor(S.SmoothingFactor);
    SetMenuTransparency(S.MenuTransparency);
    CursorsPPI = S.CursorsPPI;
    PPIFlags = S.PPIFlags;
    // Comes after PPIFlags is stored, since SetPPIs reads its bit 0 to choose the line scale.
    ApplyPPISettings(S.MainPPI, S.PopupsPPI, S.ToolbarsPPI, S.RoundedPPI, S.TruePPI);
}

bool StartDisplayMetrics()
{
    if (!CreateDispMetrics()) return false;
    // The settings' default device type is the detected one.
    DetectInputDevice();
    ReadScreenValues();
    MonitorTruePPI = ReadMonitorTruePPI();
    // Without the slot the process counts as DPI-aware. An unaware one skips this step, and its
    // instances stay at 96 PPI until the settings are applied.
    if (!OptionalFunctions.IsProcessDPIAware || OptionalFunctions.IsProcessDPIAware()) {
        int32_t D = ScreenValues.LogicalPPI;
        ApplyPPISettings(D, D, D, D, D);
    }
    LoadGUISettings();
    return true;
}
