// The start-up of the display metrics: the screen's values, the first
// monitor's raw DPI and the shared GUI settings of the registry.
#pragma once

#include <string>

// The key the GUI settings are read from: the shared general key unless a
// test points it at a key of its own.
extern std::wstring GUISettingsKey;

// Makes the metrics and applies the screen's values and the settings; true
// when it did, false (at once) while the metrics exist. The toolkit starts
// them through InitDispMetrics (text/DispMetricsStartup_win.h), which
// builds the fonts and cursors after them.
bool StartDisplayMetrics();
// Reads the GUI settings and applies them (part of StartDisplayMetrics).
void LoadGUISettings();
