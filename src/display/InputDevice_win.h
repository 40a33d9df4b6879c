// The input device detection on the system's metrics.
#pragma once

// Reads the system metrics into InputDevice once (later calls do nothing),
// sets the detected default type and lets SetInputDeviceType reload the
// font-drawn cursors. The display metrics' start-up calls it before it
// reads the settings, whose default is the detected type.
void DetectInputDevice();
// Forgets the detection, so that the next DetectInputDevice reads again.
void ResetInputDevice();
