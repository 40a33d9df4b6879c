#include "system/QuickRegistry.h"

const wchar_t SharedGeneralKey[] = L"Software\\Korvane\\Shared\\General";
const wchar_t SharedPathsKeyName[] = L"Software\\Korvane\\Shared\\Paths";

std::wstring SharedPathsKey = SharedPathsKeyName;

namespace {

bool ReadBool(TQuickRegIniFile& Ini, const std::wstring& Section, const wchar_t* Ident, bool Current)
{
    return Ini.ReadInteger(Section, Ident, Current ? 1 : 0) != 0;
}

} // namespace

void ReadSharedGUISettings(TSharedGUISettings& S, const std::wstring& Section)
{
    TQuickRegIniFile Ini;
    S.HighVisibility = ReadBool(Ini, Section, L"High Visibility", S.HighVisibility);
    S.InputDeviceType = Ini.ReadInteger(Section, L"Input device type", S.InputDeviceType);
    S.FancyAnimations = Ini.ReadInteger(Section, L"Fancy animations", S.FancyAnimations);
    S.SmoothingFactor = Ini.ReadInteger(Section, L"Smoothing factor", S.SmoothingFactor);
    S.MenuTransparency = ReadBool(Ini, Section, L"Menu transparency", S.MenuTransparency);
    S.MainPPI = Ini.ReadInteger(Section, L"Main PPI", 0);
    S.PopupsPPI = Ini.ReadInteger(Section, L"Popups PPI", 0);
    S.ToolbarsPPI = Ini.ReadInteger(Section, L"Toolbars PPI", 0);
    S.CursorsPPI = Ini.ReadInteger(Section, L"Cursors PPI", 0);
    S.RoundedPPI = Ini.ReadInteger(Section, L"Rounded PPI", 0);
    S.TruePPI = Ini.ReadInteger(Section, L"True PPI", 0);
    S.PPIFlags = Ini.ReadInteger(Section, L"PPI flags", 1);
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
        std::wstring Text = Reg.ReadString(Name);
        if (!Text.empty()) return Text;
    }
    return {};
}
