// The font module as the product starts it under Wine: the installed-fonts
// key, the system fonts folder, the font cache DLL found through the shared
// paths (or missing, with its message box), platform fonts and the shared
// animation timer.
#include "framework/LibraryStartup.h"
#include "formlib/Graphics.h"
#include "graphics/DIBText.h"
#include "support/BoxWatcher.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "system/QuickRegistry.h"
#include "system/SharedPaths.h"
#include "text/AnimationTimer.h"
#include "display/QuickDispMetrics.h"
#include "display/QuickDispMetrics_win.h"
#include "text/DispMetricsStartup_win.h"
#include "text/QuickFont.h"
#include "text/QuickFont_Util.h"
#include "text/QuickFont_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace {

std::wstring Lower(std::wstring S)
{
    CharLowerBuffW(S.data(), DWORD(S.size()));
    return S;
}

std::string Narrow(const std::wstring& S) { return ToSystemCodePage(S); }

using host::BoxWatcher;

// A shared folder of the test's own with the font cache DLL and the Open
// Sans files, named by a paths key of the test's own.
class FontStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A key per process: ctest runs the tests side by side.
        SharedPathsKey = L"Software\\Korvane\\Tests\\TextPaths" + std::to_wstring(GetCurrentProcessId());
        ClearPaths();
        Install = std::make_unique<host::SharedInstall>(
            std::vector<std::wstring>{host::BuildFile(L"RovizOdovEzuza_x64.dll")}, std::wstring(), std::wstring(),
            SharedPathsKey);
        ASSERT_TRUE(Install->Ok());
        ASSERT_TRUE(Install->AddFonts({host::OpenSansFile(L"OpenSans-Regular.ttf"),
                                       host::OpenSansFile(L"OpenSans-CondLight.ttf")}));
        ScanSystemFonts();
    }
    void TearDown() override
    {
        DoneFonts();
        FontCacheLibraryName = L"RovizOdovEzuza.dll";
        Install.reset();
        ClearPaths();
        SharedPathsKey = SharedPathsKeyName;
    }
    std::unique_ptr<host::SharedInstall> Install;
};

TEST_F(FontStartupTest, InstalledFontsComeFromTheRegistry)
{
    // Wine's key names the Linux fonts by full Z:\ paths; its bitmap fonts
    // (.fon) do not count.
    ASSERT_GT(SystemFonts.size(), 10u);
    struct Case {
        const char* Family;
        uint8_t Style;
        int32_t Result;
        const wchar_t* File;
        uint8_t Found;
    } const Cases[] = {
        {"Open Sans", 0, 1, L"z:\\usr\\share\\fonts\\truetype\\open-sans\\opensans-regular.ttf", 0},
        {"Open Sans", fsrBold | fsrItalic, 1, L"z:\\usr\\share\\fonts\\truetype\\open-sans\\opensans-bolditalic.ttf", 3},
        {"Open Sans Light", fsrBold | fsrItalic, 2, L"z:\\usr\\share\\fonts\\truetype\\open-sans\\opensans-light.ttf", 0},
        {"MS Sans Serif", 0, 0, L"", 0},
    };
    for (const Case& C : Cases) {
        std::string File;
        uint8_t Style = 0xFF;
        ASSERT_EQ(FindSystemFont(C.Family, C.Style, File, Style), C.Result) << C.Family;
        if (!C.Result) continue;
        EXPECT_EQ(Lower(FromSystemCodePage(File)), C.File);
        EXPECT_EQ(Style, C.Found);
    }
    for (const TFontRecord& R : SystemFonts) {
        EXPECT_FALSE(R.FamilyName.empty());
        EXPECT_EQ(R.FamilyName.find("(TrueType)"), std::string::npos);
    }

    // A family of the table resolves to the file the table names.
    InitFonts();
    TQuickFont F;
    F.SetName("Open Sans");
    EXPECT_EQ(Lower(FromSystemCodePage(F.FileName())), Cases[0].File);
    int32_t W = 0, H = 0;
    F.TextExtent(L"HESK", W, H);
    EXPECT_GT(W, 20);
}

TEST_F(FontStartupTest, PresetsFindTheirFilesAndTheLibraryComesFromTheSharedFolder)
{
    // Only the start-up can show a box; the watcher ends before the
    // library is unloaded.
    BoxWatcher Watcher(5000);
    InitFonts();
    Watcher.Finish();
    EXPECT_EQ(Watcher.Boxes, 0);
    ASSERT_NE(FontCache.AcquireFont, nullptr);
    ASSERT_NE(FontCache.AcquireSharedAnimTimer, nullptr);
    HMODULE M = GetModuleHandleW(L"RovizOdovEzuza_x64.dll");
    ASSERT_NE(M, nullptr);
    wchar_t Path[MAX_PATH] = {};
    GetModuleFileNameW(M, Path, MAX_PATH);
    EXPECT_EQ(Lower(Path), Lower(Install->Folder() + L"RovizOdovEzuza_x64.dll"));

    ASSERT_EQ(FontFolders.size(), 2u);
    EXPECT_EQ(Lower(FromSystemCodePage(FontFolders[0])), L"c:\\windows\\fonts\\");
    EXPECT_EQ(FontFolders[1], Narrow(Install->FontsFolder()));
    EXPECT_FALSE(HasSegoe);
    ASSERT_EQ(FontPresets.size(), 15u);

    struct Case {
        const char* Preset;
        std::string File;
        bool Exists;
    } const Cases[] = {
        {"P_Normal", Narrow(Install->FontsFolder()) + "OpenSans-Regular.ttf", true},
        {"P_LargeBold", Narrow(Install->FontsFolder()) + "OpenSans-Regular.ttf", true},
        {"P_DigitWheel", Narrow(Install->FontsFolder()) + "OpenSans-CondLight.ttf", true},
        // Wine's tahoma.ttf is not a file of its fonts folder here: the
        // name then points into that folder.
        {"P_Tiny", FontFolders[0] + "tahoma.ttf", false},
        {"P_KVGlyphs", FontFolders[0] + "KVGlyphsEx.kvfont", false},
    };
    for (const Case& C : Cases) {
        const TQuickFont& F = *FontPresets[size_t(FindPreset(C.Preset))];
        EXPECT_EQ(Lower(FromSystemCodePage(F.FileName())), Lower(FromSystemCodePage(C.File))) << C.Preset;
        EXPECT_EQ(FontFileExists(F.FileName()), C.Exists) << C.Preset;
    }

    // Real text through the DLL, into a DIB section.
    TQuickFont& Normal = *FontPresets[size_t(FindPreset("P_Normal"))];
    int32_t W = 0, H = 0;
    Normal.TextExtent(L"Your settings have been saved.", W, H);
    EXPECT_GT(W, 120);
    EXPECT_LT(W, 220);
    EXPECT_GE(H, 11);
    TDIB Dib(256, 32, 32, false);
    std::fill_n(Dib.Bits(), size_t(Dib.WidthBytes()) * 32, uint8_t(0));
    TRect R{2, 2, 2 + W, 2 + H};
    DrawText(Dib, Normal, u"Your settings have been saved.", R, 0, 0xFF000000, 256);
    int Ink = 0, Outside = 0;
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 256; ++X)
            if (Dib.ScanLine(Y)[X * 4 + 3]) {
                ++Ink;
                Outside += X < 2 || X >= 2 + W || Y < 2 || Y >= 2 + H;
            }
    EXPECT_GT(Ink, 200);
    EXPECT_EQ(Outside, 0);

    DoneFonts();
    EXPECT_TRUE(FontPresets.empty());
    EXPECT_TRUE(FontFolders.empty());
    EXPECT_EQ(FontCache.AcquireFont, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"RovizOdovEzuza_x64.dll"), nullptr);
}

TEST_F(FontStartupTest, MissingLibraryShowsTheBoxOnce)
{
    FontCacheLibraryName = L"NoSuchFontCache.dll";
    {
        BoxWatcher Watcher(10000);
        InitFonts();
        Watcher.Finish();
        EXPECT_EQ(Watcher.Boxes, 1);
        EXPECT_EQ(Watcher.Caption, L"Failed to load RovizOdovEzuza");
        EXPECT_EQ(Watcher.Text, L"RovizOdovEzuza DLL not found!");
    }
    EXPECT_EQ(FontCache.AcquireFont, nullptr);
    ASSERT_EQ(FontPresets.size(), 15u);
    // The presets still measure and draw, through the platform's text.
    EXPECT_NE(TextFallback.RenderText, nullptr);
    int32_t W = -1, H = -1;
    FontPresets[0]->TextExtent(L"abc", W, H);
    EXPECT_GT(W, 8);
    EXPECT_LT(W, 32);
    EXPECT_GE(H, 9);
    EXPECT_LT(H, 16);
    TDIB Dib(32, 16, 32, true);
    std::fill_n(Dib.Bits(), size_t(Dib.WidthBytes()) * 16, uint8_t(0));
    TRect R{0, 0, 32, 16};
    DrawText(Dib, *FontPresets[0], u"abc", R, 0, 0xFF000000, 256);
    int Ink = 0;
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 32; ++X) Ink += Dib.ScanLine(Y)[X * 4 + 3] != 0;
    EXPECT_GT(Ink, 10);
    EXPECT_FALSE(RegisterAnimationTick({[](void*, fontcache::AnimTimer*) {}, nullptr}, true));

    DoneFonts();
    EXPECT_EQ(TextFallback.RenderText, nullptr);
    BoxWatcher Again(300);
    InitFonts();
    Again.Finish();
    EXPECT_EQ(Again.Boxes, 0);
}

TEST_F(FontStartupTest, PlatformFontsFollowTheParent)
{
    InitFonts();
    struct Case {
        const wchar_t* Name;
        int Height;
        TFontStyles Style;
        const char* Result;
        float ResultHeight;
    } const Cases[] = {
        {L"Tahoma", -11, 0, "P_Normal", 11},
        {L"Tahoma", -9, fsBold, "P_SmallBold", 9},
        {L"Segoe UI", -12, 0, "segoeui", 13},
    };
    for (const Case& C : Cases) {
        TFont F;
        F.SetName(C.Name);
        F.SetHeight(C.Height);
        F.SetStyle(C.Style);
        F.SetColor(0x00336699);
        TQuickFont Q(static_cast<TObject*>(nullptr));
        Q.ParentFontChanged(&F);
        EXPECT_EQ(Q.Name(), C.Result);
        EXPECT_EQ(Q.Height(), C.ResultHeight);
        EXPECT_EQ(Q.Color(), 0x00336699);
    }
    // A font with a name of its own follows only the colour, and only
    // while it has none.
    TFont F;
    F.SetColor(0x000000FF);
    TQuickFont Q;
    Q.SetName("P_Large");
    Q.ParentFontChanged(&F);
    EXPECT_EQ(Q.Name(), "P_Large");
    EXPECT_EQ(Q.Color(), 0xFF);
    F.SetColor(0x00FF0000);
    Q.ParentFontChanged(&F);
    EXPECT_EQ(Q.Color(), 0xFF);
    Q.ParentFontChanged(nullptr);
}

int Ticks = 0;
void OnTick(void*, fontcache::AnimTimer*) { ++Ticks; }

TEST_F(FontStartupTest, AnimationTicksReachRegisteredHandlers)
{
    InitFonts();
    Ticks = 0;
    const fontcache::TickPair Pair{OnTick, &Ticks};
    ASSERT_TRUE(RegisterAnimationTick(Pair, true));
    EXPECT_EQ(Ticks, 1);   // the immediate step
    EXPECT_TRUE(RegisterAnimationTick(Pair, true));
    EXPECT_EQ(Ticks, 1);   // already registered: no second immediate step
    PumpFor(300);
    EXPECT_GT(Ticks, 3);
    EXPECT_TRUE(UnregisterAnimationObject(&Ticks));
    PumpFor(30);
    const int After = Ticks;
    PumpFor(200);
    EXPECT_EQ(Ticks, After);
}

// The display metrics start-up builds the presets when it comes first.
TEST_F(FontStartupTest, DisplayMetricsStartTheFonts)
{
    BoxWatcher Watcher(5000);
    InitDispMetrics();
    EXPECT_NE(FontCache.AcquireFont, nullptr);
    EXPECT_EQ(FontPresets.size(), 15u);
    InitFonts();   // once: nothing is built twice
    EXPECT_EQ(FontPresets.size(), 15u);
    DoneDispMetrics();
    Watcher.Finish();
    EXPECT_EQ(Watcher.Boxes, 0);
}

// Last: the product's own start-up, which finds the DLL in the program's
// folder and cannot be undone in this process.
TEST_F(FontStartupTest, ModuleStartupsBuildThePresets)
{
    BoxWatcher Watcher(5000);
    ASSERT_TRUE(RunModuleStartups());
    Watcher.Finish();
    EXPECT_EQ(Watcher.Boxes, 0);
    EXPECT_NE(FontCache.AcquireFont, nullptr);
    EXPECT_GE(FindPreset("P_Normal"), 0);
    EXPECT_FALSE(SystemFonts.empty());
    RunModuleShutdowns();
    EXPECT_TRUE(FontPresets.empty());
    EXPECT_TRUE(SystemFonts.empty());
    EXPECT_EQ(FontCache.AcquireFont, nullptr);
}

} // namespace
