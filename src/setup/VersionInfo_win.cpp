#include "setup/VersionInfo_win.h"

#include <windows.h>

#include <vector>

const wchar_t ProductName[] = L"Dummy x64";

namespace {

std::wstring StringValue(const std::vector<BYTE>& Block, const wchar_t* Language, const wchar_t* Name)
{
    std::wstring Key = std::wstring(L"\\StringFileInfo\\") + Language + L"\\" + Name;
    void* Value = nullptr;
    UINT Length = 0;
    if (!VerQueryValueW(Block.data(), Key.c_str(), &Value, &Length) || !Value || Length == 0) return {};
    std::wstring S(static_cast<const wchar_t*>(Value), Length);
    while (!S.empty() && S.back() == L'\0') S.pop_back();
    return S;
}

} // namespace

bool ReadVersionInfo(const std::wstring& Path, TVersionInfo& Info)
{
    Info = TVersionInfo();
    DWORD Handle = 0;
    DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Handle);
    if (Size == 0) return false;
    std::vector<BYTE> Block(Size);
    if (!GetFileVersionInfoW(Path.c_str(), 0, Size, Block.data())) return false;
    VS_FIXEDFILEINFO* Fixed = nullptr;
    UINT Length = 0;
    if (!VerQueryValueW(Block.data(), L"\\", reinterpret_cast<void**>(&Fixed), &Length) || !Fixed ||
        Length < sizeof(VS_FIXEDFILEINFO) || Fixed->dwSignature != 0xFEEF04BD)
        return false;
    Info.Present = true;
    Info.Version[0] = HIWORD(Fixed->dwFileVersionMS);
    Info.Version[1] = LOWORD(Fixed->dwFileVersionMS);
    Info.Version[2] = HIWORD(Fixed->dwFileVersionLS);
    Info.Version[3] = LOWORD(Fixed->dwFileVersionLS);
    // The first language the file lists; ours is US English in Unicode.
    struct Translation {
        WORD Language, CodePage;
    }* T = nullptr;
    wchar_t Language[16] = L"040904B0";
    if (VerQueryValueW(Block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&T), &Length) && T &&
        Length >= sizeof(Translation))
        wsprintfW(Language, L"%04x%04x", T->Language, T->CodePage);
    Info.ProductName = StringValue(Block, Language, L"ProductName");
    Info.ProductVersion = StringValue(Block, Language, L"ProductVersion");
    Info.FileDescription = StringValue(Block, Language, L"FileDescription");
    Info.OriginalFilename = StringValue(Block, Language, L"OriginalFilename");
    return true;
}

bool IsOurFile(const TVersionInfo& Info, const std::wstring& OriginalName)
{
    return Info.Present && Info.ProductName == ProductName &&
           CompareStringOrdinal(Info.OriginalFilename.c_str(), -1, OriginalName.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring VersionText(const TVersionInfo& Info)
{
    std::wstring S = std::to_wstring(Info.Version[0]) + L"." + std::to_wstring(Info.Version[1]) + L"." +
                     std::to_wstring(Info.Version[2]);
    if (Info.Version[3]) S += L"." + std::to_wstring(Info.Version[3]);
    return S;
}
