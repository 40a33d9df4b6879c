// The start-up of the display metrics: the screen's values, the first
// monitor's raw DPI and the shared GUI settings of the registry.
#pragma once

#include <string>

// The key the GUI settings are read from: the shared general key unless a
// test points it at a key of its own.
extern std::wstring GUISettingsKey;

// Runs once; a second call returns at once while the metrics exist.
void InitDispMetrics();
// Reads the GUI settings and applies them (part of InitDispMetrics).
void LoadGUISettings();
