// Every file of the product carries the project's version, its description
// and the product name, as the system reads them (GetFileVersionInfoW).
#include "host/HostStandIn.h"
#include "support/SharedInstall.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring StringValue(const std::vector<BYTE>& Block, const wchar_t* Name)
{
    void* Value = nullptr;
    UINT Length = 0;
    const std::wstring Key = std::wstring(L"\\StringFileInfo\\040904B0\\") + Name;
    if (!VerQueryValueW(Block.data(), Key.c_str(), &Value, &Length) || !Value) return {};
    return static_cast<const wchar_t*>(Value);
}

TEST(VersionResource, EveryFileCarriesTheProjectVersion)
{
    for (const wchar_t* File : {L"Dummy_x64.dll", L"dsp_ippv2_x64.dll", L"RovizOdovEzuza_x64.dll",
                                L"Dummy_x64_Setup.exe"}) {
        const std::string Shown = host::Narrow(File);
        const std::wstring Path = host::ExeFolder() + File;
        DWORD Handle = 0;
        const DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Handle);
        ASSERT_GT(Size, 0u) << Shown << " has no version resource";
        std::vector<BYTE> Block(Size);
        ASSERT_TRUE(GetFileVersionInfoW(Path.c_str(), 0, Size, Block.data())) << Shown;
        VS_FIXEDFILEINFO* Fixed = nullptr;
        UINT Length = 0;
        ASSERT_TRUE(VerQueryValueW(Block.data(), L"\\", reinterpret_cast<void**>(&Fixed), &Length)) << Shown;
        ASSERT_EQ(Fixed->dwSignature, 0xFEEF04BDu) << Shown;
        const DWORD MS = DWORD(DUMMY_VERSION_MAJOR) << 16 | DUMMY_VERSION_MINOR;
        const DWORD LS = DWORD(DUMMY_VERSION_PATCH) << 16;
        EXPECT_EQ(Fixed->dwFileVersionMS, MS) << Shown;
        EXPECT_EQ(Fixed->dwFileVersionLS, LS) << Shown;
        EXPECT_EQ(Fixed->dwProductVersionMS, MS) << Shown;
        EXPECT_EQ(Fixed->dwProductVersionLS, LS) << Shown;
        EXPECT_EQ(StringValue(Block, L"ProductName"), L"Dummy x64") << Shown;
        EXPECT_EQ(StringValue(Block, L"FileVersion"), DUMMY_VERSION_WIDE) << Shown;
        EXPECT_EQ(StringValue(Block, L"ProductVersion"), DUMMY_VERSION_WIDE) << Shown;
        EXPECT_EQ(StringValue(Block, L"OriginalFilename"), File) << Shown;
        EXPECT_GT(StringValue(Block, L"FileDescription").size(), 10u) << Shown;
    }
}

} // namespace
