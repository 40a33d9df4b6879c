// The font-drawn cursors of the product as a user meets them: copies of
// Dummy_x64.dll in a host installation, the editor shown in the host's
// window, a real mouse move over the panel. The cursor shown must be the
// arrow of the cursor font at the size the rule gives, with its hotspot
// where the glyph's origin was drawn (one pixel below); without the cursor
// font the platform's arrow stays. Nothing of them is left after unload.
#include "fontcache/FontCacheTypes.h"
#include "support/CursorShape.h"
#include "support/Input.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace host;

namespace {


// What the arrow's picture must be, measured independently through the
// font cache library: size (a multiple of 16) and hotspot.
struct Expected {
    int Size = 0;
    POINT Hot{};
};

int RoundUp(double V) { return int(std::nearbyint(V + 0.49999999999999994)); }

Expected MeasureArrow(const std::wstring& FontFile, int GlyphHeight, bool Shadow)
{
    Expected E;
    HMODULE Lib = LoadLibraryW(BuildFile(L"RovizOdovEzuza_x64.dll").c_str());
    if (!Lib) return E;
    auto Acquire = reinterpret_cast<fontcache::EngineFont* (*)(const char*, const fontcache::FontParams*)>(
        reinterpret_cast<void*>(GetProcAddress(Lib, "FontCache_AcquireFont")));
    fontcache::FontParams P{};
    P.Height = float(GlyphHeight);
    P.Aspect = 1;
    P.Weight = 1.25f;
    P.WeightAspect = 1;
    P.Sharpness = 1;
    P.Filter = fontcache::QFF_None;
    P.Hinting = fontcache::QFH_Internal;
    P.RenderFlags = 0x20;
    fontcache::EngineFont* F = Acquire ? Acquire(Narrow(FontFile).c_str(), &P) : nullptr;
    if (F) {
        fontcache::TextJob J{};
        J.X2 = J.Y2 = 1048576;
        J.Text = u"Z";
        J.Flags = 0x2A8008;
        J.YSpacing = 1;
        J.MaxXSpacing = 8;
        F->Ops->RenderText(F, &J);
        const int Sh = Shadow ? 1 : 0;
        const int OX = RoundUp(-J.X1) + Sh, OY = RoundUp(-J.Y1) + Sh;
        const int W = OX + RoundUp(J.X2) + 4 * Sh, H = OY + RoundUp(J.Y2) + 4 * Sh;
        E.Size = (std::max(W, H) + 15) / 16 * 16;
        E.Hot = {OX, OY + 1};
        F->Ops->Release(F);
    }
    FreeLibrary(Lib);
    return E;
}

// The system's cursor shadow for the lifetime of the object.
class CursorShadow {
public:
    explicit CursorShadow(bool On)
    {
        SystemParametersInfoW(SPI_GETCURSORSHADOW, 0, &FSaved, 0);
        SystemParametersInfoW(SPI_SETCURSORSHADOW, 0, reinterpret_cast<void*>(intptr_t(On)), 0);
    }
    ~CursorShadow() { SystemParametersInfoW(SPI_SETCURSORSHADOW, 0, reinterpret_cast<void*>(intptr_t(FSaved)), 0); }
    static bool On()
    {
        BOOL B = FALSE;
        return SystemParametersInfoW(SPI_GETCURSORSHADOW, 0, &B, 0) && B;
    }

private:
    BOOL FSaved = FALSE;
};

struct Case {
    const wchar_t* Name;
    const wchar_t* CursorsPPI;   // null: no value
    bool Shadow;
    bool CursorFont;
    int GlyphHeight;             // for a 32 x 32 system cursor
};

class ProductCursors : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ProductCursors, AMouseMoveOverTheEditorShowsTheFontDrawnArrow)
{
    const Case& C = GetParam();
    ASSERT_EQ(GetSystemMetrics(SM_CXCURSOR), 32) << "the glyph heights of the cases assume 32-pixel cursors";
    const std::wstring Root = TempFolder(L"Cursors");
    ASSERT_FALSE(Root.empty());
    HCURSOR Shown = nullptr;
    {
        RegistryChanges Settings;
        if (C.CursorsPPI) {
            ASSERT_TRUE(Settings.SetString(HKEY_CURRENT_USER, L"Software\\Korvane\\Shared\\General", L"Cursors PPI",
                                           C.CursorsPPI));
        }
        CursorShadow Shadow(C.Shadow);
        ASSERT_EQ(CursorShadow::On(), C.Shadow);
        SharedInstall Shared(SupportLibraries(), Root + L"Shared\\");
        ASSERT_TRUE(Shared.Ok());
        std::vector<std::wstring> Fonts = SharedFonts();
        if (!C.CursorFont)
            Fonts.erase(std::remove(Fonts.begin(), Fonts.end(), BuildFile(L"KVCursors.kvfont")), Fonts.end());
        ASSERT_TRUE(Shared.AddFonts(Fonts));

        // Away from where the editor will be, so that the move below is one.
        MoveMouseTo(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        PumpFor(20);
        {
            PlugLibrary Lib(InstallLibrary(Root + L"Generators\\HESK"));
            ASSERT_TRUE(Lib.Loaded()) << Lib.Error();
            HostStandIn Host;
            // The cursor shown is that of the thread whose window is in front.
            SetWindowPos(Host.Window(), HWND_TOP, 10, 10, 640, 480, SWP_SHOWWINDOW);
            SetForegroundWindow(Host.Window());
            // Shows a new instance's editor and points at its middle: the
            // cursor then shown, or null when the editor is not under it.
            auto ShowAndPoint = [&](PlugObject* Plug) -> HCURSOR {
                Plug->Ops->Command(Plug, CMD_ShowEditor, 0, intptr_t(Host.Window()));
                const HWND Panel = HWND(Plug->EditorHandle);
                if (!IsWindow(Panel)) return nullptr;
                PumpFor(30);
                RECT R{};
                GetWindowRect(Panel, &R);
                const POINT Centre{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
                const HWND Under = WindowFromPoint(Centre);
                wchar_t Cls[64] = {};
                GetClassNameW(Under, Cls, 64);
                EXPECT_EQ(Under, Panel) << Narrow(Cls) << " at " << Centre.x << "," << Centre.y << " panel "
                                        << R.left << "," << R.top << "," << R.right << "," << R.bottom;
                if (Under != Panel) return nullptr;
                MoveMouseTo(Centre.x, Centre.y);
                PumpFor(60);
                CURSORINFO Info{};
                Info.cbSize = sizeof(Info);
                return GetCursorInfo(&Info) ? Info.hCursor : nullptr;
            };
            PlugObject* Plug = Lib.Create(Host, 1);
            ASSERT_NE(Plug, nullptr);
            Shown = ShowAndPoint(Plug);
            ASSERT_NE(Shown, nullptr);

            const HCURSOR PlatformArrow = LoadCursorW(nullptr, IDC_ARROW);
            CursorShape S{};
            if (!C.CursorFont) {
                EXPECT_EQ(Shown, PlatformArrow) << "without the cursor font the platform's arrow stays";
            } else {
                EXPECT_NE(Shown, PlatformArrow);
                S = ShapeOf(Shown);
                ASSERT_TRUE(S.Ok) << "error " << GetLastError();
                EXPECT_FALSE(S.Icon);
                EXPECT_EQ(S.BitCount, 32);
                const Expected E = MeasureArrow(Shared.FontsFolder() + L"KVCursors.kvfont", C.GlyphHeight, C.Shadow);
                ASSERT_GT(E.Size, 0);
                EXPECT_EQ(S.Width, E.Size);
                EXPECT_EQ(S.Height, E.Size);
                EXPECT_EQ(S.Hot.x, E.Hot.x);
                EXPECT_EQ(S.Hot.y, E.Hot.y);
            }
            Plug->Ops->Command(Plug, CMD_ShowEditor, 0, 0);
            Plug->Ops->Release(Plug);
            // The last instance gives its cursors back while the library
            // stays, and the next editor makes the arrow again, at the
            // "Cursors PPI" changed in between.
            if (C.CursorFont) {
                EXPECT_FALSE(ShapeOf(Shown).Ok) << "a cursor outlived the last instance";
                ASSERT_TRUE(Settings.SetString(HKEY_CURRENT_USER, L"Software\\Korvane\\Shared\\General",
                                               L"Cursors PPI", L"400"));
                const Expected Large = MeasureArrow(Shared.FontsFolder() + L"KVCursors.kvfont", 64, C.Shadow);
                MoveMouseTo(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
                PumpFor(20);
                PlugObject* Next = Lib.Create(Host, 2);
                ASSERT_NE(Next, nullptr);
                Shown = ShowAndPoint(Next);
                EXPECT_NE(Shown, PlatformArrow) << "the next editor lost the font-drawn arrow";
                const CursorShape Again = ShapeOf(Shown);
                EXPECT_TRUE(Again.Ok);
                EXPECT_EQ(Again.Width, Large.Size);
                EXPECT_EQ(Again.Hot.x, Large.Hot.x);
                EXPECT_EQ(Again.Hot.y, Large.Hot.y);
                Next->Ops->Command(Next, CMD_ShowEditor, 0, 0);
                Next->Ops->Release(Next);
            }
        }
    }
    // The library is unloaded: the cursor it made is gone with it.
    if (C.CursorFont) {
        EXPECT_FALSE(ShapeOf(Shown).Ok) << "a cursor outlived the library";
    }
    RemoveTree(Root);
}

// Glyph height: the smaller cursor side x 16 / 32, within 16..64; the side
// is the system's (32) or "Cursors PPI" x 32 / 96 from 96 up.
INSTANTIATE_TEST_SUITE_P(Cases, ProductCursors,
                         ::testing::Values(Case{L"NoCursorsPPI", nullptr, false, true, 16},
                                           Case{L"CursorsPPI144", L"144", false, true, 24},
                                           Case{L"CursorsPPI400", L"400", false, true, 64},
                                           Case{L"ShadowOn", nullptr, true, true, 16},
                                           Case{L"ShadowOnAt144", L"144", true, true, 24},
                                           Case{L"NoCursorFont", nullptr, false, false, 16}),
                         [](const ::testing::TestParamInfo<Case>& I) { return Narrow(I.param.Name); });
