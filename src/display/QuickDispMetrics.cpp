/*
 * Derives scales, line widths and the drag distance from pixel densities, and holds the GUI
 * settings shared by the process. ApplyPPISettings fills in missing densities, limits them to the
 * desktop and hands them to four of the instances, so CreateDispMetrics must have run and
 * ScreenValues must be filled before it.
 */
#include "display/QuickDispMetrics.h"

#include "display/InputDevice.h"
#include "display/SettingsChanged.h"

#include <algorithm>
#include <cmath>

int32_t ScaledRound(double V)
{
    // nearbyint rounds half to even in the default rounding mode.
    return int32_t(std::nearbyint(V - 0.4999999701976776));
}

void TDispMetrics::SetPPIs(int32_t APPI, int32_t ATruePPI)
{
    int32_t P = std::clamp(APPI, 96, 384);
    // The scale is rounded before PPI is derived from it, so PPI can differ from the request: 110
    // gives 1.146, then 1.25 and PPI 120. Ties go to even: 216 gives 2.25, then 2.0 and PPI 192.
    float S = float(double(P) / 96.0);
    if (S < 2.0f)
        S = float(std::nearbyint(double(S) * 4) * 0.25);
    else
        S = float(std::nearbyint(double(S) * 2) * 0.5);
    Scale = S;
    PPI = int32_t(std::nearbyint(double(Scale) * 96));
    InvScale = 1.0f / Scale;
    TruePPI = ATruePPI;
    TrueScale = float(double(ATruePPI) / 96.0);
    if (PPI == 96)
        SetLineScale(1.0f);
    else if (PPIFlags & 1)
        SetLineScale(Scale);
    else
        SetLineScale(std::max(1.0f, Scale * 0.5f));
    WholeScale = ScaledRound(Scale);
    // This is a global, not a field, so the last instance set decides it. ApplyPPISettings gives
    // its four instances the same true PPI, which keeps the result independent of their order.
    DragThreshold = TrueScaleInt(2.0f);
}

void TDispMetrics::SetLineScale(float X)
{
    LineWidth = ScaledRound(X);
    // At line scale 1 the product 0.55 rounds to 0; the lower bound keeps thin lines visible.
    ThinLineWidth = std::max(1, ScaledRound(double(X) * 0.55));
    LineWidthF = float(LineWidth);
    ThinLineWidthF = float(ThinLineWidth);
    LineScale = X;
    HalfLineScale = X * 0.5f > 1.0f ? X * 0.5f : 1.0f;
}

TDispMetrics* DefaultDispMetrics = nullptr;
TDispMetrics* MainDispMetrics = nullptr;
TDispMetrics* PopupsDispMetrics = nullptr;
TDispMetrics* ToolbarsDispMetrics = nullptr;
TDispMetrics* RoundedDispMetrics = nullptr;

int32_t MonitorTruePPI = 0;
int32_t CursorsPPI = 0;
int32_t PPIFlags = 0;
std::wstring ScaleClipNotice;
int32_t DragThreshold = 2;
int32_t FancyAnimations = 2;
int32_t SmoothingFactor = 128;
bool MenuTransparency = true;
int32_t MenuTransparencyMode = 0;
bool HighVisibility = false;
int32_t GUIInputDeviceType = 0;
TScreenValues ScreenValues;

bool CreateDispMetrics()
{
    if (DefaultDispMetrics) return false;
    DefaultDispMetrics = new TDispMetrics;
    MainDispMetrics = new TDispMetrics;
    PopupsDispMetrics = new TDispMetrics;
    ToolbarsDispMetrics = new TDispMetrics;
    RoundedDispMetrics = new TDispMetrics;
    return true;
}

namespace {

void FreeMetrics(TDispMetrics*& M)
{
    // Clearing the shared pointer first means it never refers to a deleted instance, and a second
    // DoneDispMetrics deletes only null.
    TDispMetrics* P = M;
    M = nullptr;
    delete P;
}

void UpdateMenuTransparencyMode()
{
    // Mode 2 needs composition known to be on, and mode 1 stands for a system that cannot tell.
    // Composition is read only here, so a change to it has no effect until a setter calls this
    // again.
    if (!MenuTransparency || FancyAnimations <= 0)
        MenuTransparencyMode = 0;
    else if (ScreenValues.Composition >= 0)
        MenuTransparencyMode = ScreenValues.Composition > 0 ? 2 : 0;
    else
        MenuTransparencyMode = 1;
}

} // namespace

void DoneDispMetrics()
{
    FreeMetrics(DefaultDispMetrics);
    FreeMetrics(MainDispMetrics);
    FreeMetrics(PopupsDispMetrics);
    FreeMetrics(ToolbarsDispMetrics);
    FreeMetrics(RoundedDispMetrics);
    ScaleClipNotice.clear();
}

void ApplyPPISettings(int32_t Main, int32_t Popups, int32_t Toolbars, int32_t Rounded, int32_t True)
{
    // Main is settled first because the other unset densities inherit it.
    if (Main < 96) Main = std::max(ScreenValues.LogicalPPI, 96);
    if (Popups < 96) Popups = Main;
    if (Toolbars < 96) Toolbars = Main;
    // The scaled desktop must stay at least 512 logical pixels high.
    int32_t Limit = ScreenValues.VirtualDesktopHeight * 96 / 512;
    // A desktop 768 pixels high allows 144 PPI, one of 1080 allows 202, which SetPPIs then rounds
    // to 192.
    if (Main > Limit || Popups > Limit || Toolbars > Limit) {
        Main = std::min(Main, Limit);
        Popups = std::min(Popups, Limit);
        Toolbars = std::min(Toolbars, Limit);
        ScaleClipNotice = L"The GUI scaling factor has been clipped for safety on this desktop.";
    }
    if (Rounded < 96) Rounded = Main;
    // Rounds to a whole multiple of 96: 120 becomes 96, 144 becomes 192.
    Rounded = (Rounded + 48) / 96 * 96;
    if (True < 96) True = MonitorTruePPI != 0 ? MonitorTruePPI : Main;
    MainDispMetrics->SetPPIs(Main, True);
    PopupsDispMetrics->SetPPIs(Popups, True);
    ToolbarsDispMetrics->SetPPIs(Toolbars, True);
    RoundedDispMetrics->SetPPIs(Rounded, True);
    SetGUIInputDeviceType(GUIInputDeviceType, 0);
    NotifySettingsChanged(scScale);
}

void SetGUIInputDeviceType(int32_t Type, int32_t Flags)
{
    SetInputDeviceType(Type, Flags);
}

void SetFancyAnimations(int32_t V)
{
    if (V == FancyAnimations) return;
    FancyAnimations = V;
    // The mode is updated before the notification, so listeners already see the new one.
    UpdateMenuTransparencyMode();
    NotifySettingsChanged(scAnimations);
}

void SetSmoothingFactor(int32_t V)
{
    SmoothingFactor = V;
    NotifySettingsChanged(scSmoothing);
}

void SetMenuTransparency(bool B)
{
    MenuTransparency = B;
    UpdateMenuTransparencyMode();
}
