// Display metrics: the scale every painted form and control draws at, the
// five shared instances of the process, and the shared GUI settings read
// with them. Sizes are authored at 96 pixels per inch and scaled here.
#pragma once

#include <cstdint>
#include <string>

// The whole part of a scaled size: round-half-to-even(V - 0.49999997) in
// double precision, where 0.49999997 is the single just below one half. For
// V >= 0 this is floor(V), except that a value less than 2^-25 below a whole
// number counts as that number.
int32_t ScaledRound(double V);

class TDispMetrics {
public:
    TDispMetrics() { SetPPI(96); }

    void SetPPI(int32_t V) { SetPPIs(V, V); }
    // PPI is clamped to 96..384 and quantised (steps of 0.25 in scale below
    // 2, of 0.5 from 2 up); TruePPI is kept as given.
    void SetPPIs(int32_t APPI, int32_t ATruePPI);
    void SetLineScale(float X);

    int32_t ScaleInt(float V) const { return ScaledRound(double(V * Scale)); }
    float ScaleF(float V) const { return V * Scale; }
    // For sizes that keep a physical length (touch and drag distances).
    int32_t TrueScaleInt(float V) const { return ScaledRound(double(V * TrueScale)); }

    int32_t PPI = 96;
    float Scale = 1;
    float InvScale = 1;
    int32_t TruePPI = 96;
    float TrueScale = 1;
    int32_t LineWidth = 1;
    int32_t ThinLineWidth = 1;
    float LineWidthF = 1;
    float ThinLineWidthF = 1;
    float LineScale = 1;
    float HalfLineScale = 1;
    int32_t WholeScale = 1;
};

// The shared instances; they exist between InitDispMetrics and
// DoneDispMetrics. DefaultDispMetrics stays at 96 PPI.
extern TDispMetrics* DefaultDispMetrics;
extern TDispMetrics* MainDispMetrics;
extern TDispMetrics* PopupsDispMetrics;
extern TDispMetrics* ToolbarsDispMetrics;
extern TDispMetrics* RoundedDispMetrics;

extern int32_t MonitorTruePPI; // raw DPI of the first monitor, 96..400, or 0
extern int32_t CursorsPPI;
extern int32_t PPIFlags; // bit 0: line widths follow the full scale
extern std::wstring ScaleClipNotice;
extern int32_t DragThreshold;
extern int32_t FancyAnimations;
extern int32_t SmoothingFactor;
extern bool MenuTransparency;
extern int32_t MenuTransparencyMode;
extern bool HighVisibility;
// The input device type (1 = touch) as the settings last gave it; the
// default of the next read of "Input device type".
extern int32_t GUIInputDeviceType;

// Stores the input device type. Flags bit 0: no cursor reload should the
// type change (the settings read passes it; ApplyPPISettings passes 0 to
// refresh what depends on the type).
void SetGUIInputDeviceType(int32_t Type, int32_t Flags);

// What the screen reports; filled by the platform start-up before the
// settings are applied, and set directly by tests.
struct TScreenValues {
    int32_t LogicalPPI = 96; // the system DPI as the form library sees it
    int32_t VirtualDesktopHeight = 768;
    // Whether desktop composition is available and on; -1 when the system
    // offers no way to ask.
    int32_t Composition = -1;
};
extern TScreenValues ScreenValues;

// Creates the five instances at 96 PPI; false when they already exist.
bool CreateDispMetrics();
void DoneDispMetrics();

// Computes the four settable instances from the settings (values below 96
// mean "not set"), refreshes what depends on the input device type, then
// notifies scScale (the scratch bitmaps were sized at the old scale).
void ApplyPPISettings(int32_t Main, int32_t Popups, int32_t Toolbars, int32_t Rounded, int32_t True);

// A changed value notifies scAnimations (the menu look's item margins
// follow it).
void SetFancyAnimations(int32_t V);
// Notifies scSmoothing: the animation timer takes its interval again and
// the controls recompute what they derive from the factor.
void SetSmoothingFactor(int32_t V);
void SetMenuTransparency(bool B);
