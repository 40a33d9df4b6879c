// Why a folder serves a plug-in or none, as the installer's check tells it.
#include "setup/FolderNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const wchar_t* Folder;
    TFolderVerdict Verdict;
    const char* LongName;   // the record served or meant; null for none
};

const Case Cases[] = {
    {L"C:\\Plugins\\Generators\\HESK", fvServes, "HESK"},
    {L"C:\\Plugins\\Generators\\hesk zr\\", fvServes, "HESK ZR"},
    {L"C:\\Plugins\\Effects\\SV Klamb ", fvSpaceAtEnds, "SV Klamb"},
    {L"C:\\Plugins\\Effects\\ SV Klamb\\", fvSpaceAtEnds, "SV Klamb"},
    {L"C:\\Plugins\\Effects\\SV Klamb\u00A0", fvSpaceAtEnds, "SV Klamb"},
    {L"C:\\Plugins\\Effects\\Jorvinworks \\", fvSpaceAtEnds, "Morvay"},
    {L"C:\\Plugins\\Generators\\HESK2", fvNotInTable, nullptr},
    {L"C:\\Plugins\\Generators\\HESK  ZR", fvNotInTable, nullptr},
    {L"C:\\Plugins\\Generators\\ ", fvNotInTable, nullptr},
    {L"C:\\", fvNotInTable, nullptr},
};

TEST(FolderNames, EachFolderServesOrSaysWhyNot)
{
    for (const Case& C : Cases) {
        const std::wstring F = C.Folder;
        const std::string Shown(F.begin(), F.end());
        const TFolderDiagnosis D = DiagnoseFolder(C.Folder, L"Dummy_x64.dll");
        EXPECT_EQ(D.Verdict, C.Verdict) << Shown;
        if (C.LongName) {
            ASSERT_NE(D.Info, nullptr) << Shown;
            EXPECT_STREQ(D.Info->LongName, C.LongName) << Shown;
        } else {
            EXPECT_EQ(D.Info, nullptr) << Shown;
        }
        EXPECT_FALSE(VerdictText(D).empty());
    }
}

TEST(FolderNames, APathTheLibraryCannotReadServesNone)
{
    // The library reads at most 259 characters of its own path.
    std::wstring Deep = L"C:\\";
    while (Deep.size() < 250) Deep += L"deeper\\";
    const TFolderDiagnosis Fits = DiagnoseFolder(L"C:\\x\\HESK", L"Dummy_x64.dll");
    const TFolderDiagnosis Long = DiagnoseFolder(Deep + L"HESK", L"Dummy_x64.dll");
    EXPECT_EQ(Fits.Verdict, fvServes);
    EXPECT_EQ(Long.Verdict, fvPathTooLong);
    // "\HESK\" and "Dummy_x64.dll" after 240 characters: exactly 259.
    const std::wstring Edge = std::wstring(240, L'a') + L"\\HESK";
    EXPECT_EQ(DiagnoseFolder(Edge, L"Dummy_x64.dll").Verdict, fvServes);
    EXPECT_EQ(DiagnoseFolder(L"b" + Edge, L"Dummy_x64.dll").Verdict, fvPathTooLong);
}

} // namespace
