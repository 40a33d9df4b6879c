// The shared settings the host and the maker's other programs write into the
// registry, and the readers of the shared-paths key. The system only reads:
// every reader opens its keys for reading and closes them before it returns.
#pragma once

#include "formlib/Registry.h"

#include <string>

// The settings store every reader of shared settings uses: sections are key
// paths under HKEY_CURRENT_USER, identifiers are value names, numbers are
// stored as decimal texts.
class TQuickRegIniFile : public TRegIniFile {
public:
    TQuickRegIniFile() = default;
};

extern const wchar_t SharedGeneralKey[];   // "Software\Korvane\Shared\General"
extern const wchar_t SharedPathsKeyName[]; // "Software\Korvane\Shared\Paths"

// The key the path values are read from: SharedPathsKeyName unless a test
// points it at a key of its own, so that tests running side by side do not
// see each other's installations.
extern std::wstring SharedPathsKey;

// The GUI settings of the shared key with their start values. A reading
// passes each field's current value as the default, so an absent or
// unreadable value leaves that field unchanged.
struct TSharedGUISettings {
    bool HighVisibility = false;
    int32_t InputDeviceType = 0;
    int32_t FancyAnimations = 2;
    int32_t SmoothingFactor = 128;
    bool MenuTransparency = true;
    int32_t MainPPI = 0;
    int32_t PopupsPPI = 0;
    int32_t ToolbarsPPI = 0;
    int32_t CursorsPPI = 0;
    int32_t RoundedPPI = 0;
    int32_t TruePPI = 0;
    int32_t PPIFlags = 1;
};

// Reads every GUI value of Section (the shared key unless a test names
// another) into Settings. The PPI values and "PPI flags" have fixed
// defaults (0 and 1), not the current values. Each value is read on its own:
// one of a non-string type, or one that cannot be read, counts as absent.
void ReadSharedGUISettings(TSharedGUISettings& Settings, const std::wstring& Section = SharedGeneralKey);
// "High Visibility" alone, with Current as the default.
bool ReadHighVisibility(bool Current, const std::wstring& Section = SharedGeneralKey);

// A value of the shared-paths key: HKEY_CURRENT_USER first, then
// HKEY_LOCAL_MACHINE (in the 32-bit view when Machine32 is set); the first
// non-empty text wins; empty when neither has one. A value of a non-string
// type, or one that cannot be read, counts as absent.
std::wstring ReadSharedPath(const std::wstring& Name, bool Machine32);
