#include "system/QuickRegistry.h"

#include "base/Errors.h"

const wchar_t SharedGeneralKey[] = L"Software\\Korvane\\Shared\\General";
const wchar_t SharedPathsKeyName[] = L"Software\\Korvane\\Shared\\Paths";

std::wstring SharedPathsKey = SharedPathsKeyName;

namespace {

// Any program can write these keys: a value of the wrong type, or one that
// cannot be read, counts as missing, and only that value falls back.
int32_t ReadInt(TQuickRegIniFile& Ini, const std::wstring& Section, const wchar_t* Ident, int32_t Default)
{
    try {
        return Ini.ReadInteger(Section, Ident, Default);
    } catch (const ERegistryException&) {
        Ini.CloseKey();
        return Default;
    }
}

bool ReadBool(TQuickRegIniFile& Ini, const std::wstring& Section, const wchar_t* Ident, bool Current)
{
    return ReadInt(Ini, Section, Ident, Current ? 1 : 0) != 0;
}

} // namespace

void ReadSharedGUISettings(TSharedGUISettings& S, const std::wstring& Section)
{
    TQuickRegIniFile Ini;
    S.HighVisibility = ReadBool(Ini, Section, L"High Visibility", S.HighVisibility);
    S.InputDeviceType = ReadInt(Ini, Section, L"Input device type", S.InputDeviceType);
    S.FancyAnimations = ReadInt(Ini, Section, L"Fancy animations", S.FancyAnimations);
    S.SmoothingFactor = ReadInt(Ini, Section, L"Smoothing factor", S.SmoothingFactor);
    S.MenuTransparency = ReadBool(Ini, Section, L"Menu transparency", S.MenuTransparency);
    S.MainPPI = ReadInt(Ini, Section, L"Main PPI", 0);
    S.PopupsPPI = ReadInt(Ini, Section, L"Popups PPI", 0);
    S.ToolbarsPPI = ReadInt(Ini, Section, L"Toolbars PPI", 0);
    S.CursorsPPI = ReadInt(Ini, Section, L"Cursors PPI", 0);
    S.RoundedPPI = ReadInt(Ini, Section, L"Rounded PPI", 0);
    S.TruePPI = ReadInt(Ini, Section, L"True PPI", 0);
    S.PPIFlags = ReadInt(Ini, Section, L"PPI flags", 1);
}

bool ReadHighVisibility(bool Current, const std::wstring& Section)
{
    TQuickRegIniFile Ini;
    return ReadBool(Ini, Section, L"High Visibility", Current);
}

std::wstring ReadSharedPath(const std::wstring& Name, bool Machine32)
{
    const HKEY Roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    for (HKEY Root : Roots) {
        bool View32 = Machine32 && Root == HKEY_LOCAL_MACHINE;
        TRegistry Reg(View32 ? KEY_READ | KEY_WOW64_32KEY : KEY_READ);
        Reg.SetRootKey(Root);
        if (!Reg.OpenKeyReadOnly(SharedPathsKey)) continue;
        // A value of the wrong type counts as missing: the next root may
        // still have a good one, and the placeholder works without any.
        std::wstring Text;
        try {
            Text = Reg.ReadString(Name);
        } catch (const ERegistryException&) {
            continue;
        }
        if (!Text.empty()) return Text;
    }
    return {};
}
