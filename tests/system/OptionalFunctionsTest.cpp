// The optional system functions under Wine, and every fallback with its slot
// emptied or replaced by a recorder.
#include "support/SharedInstall.h"
#include "system/OptionalFunctions.h"

#include "support/SystemFixtures.h"

#include <gtest/gtest.h>

namespace {

// The first two results and BlurResult are what the fakes answer; the other fields hold what the
// last blur call passed. The fakes are plain functions without a context argument, so they share
// one global instance.
struct Recorder {
    BOOL CompositionEnabled = TRUE;
    HRESULT CompositionResult = S_OK;
    HRESULT BlurResult = S_OK;
    int BlurCalls = 0;
    HWND BlurWindow = nullptr;
    TDwmBlurBehind Blur{};
};
Recorder Rec;

HRESULT WINAPI FakeIsCompositionEnabled(BOOL* Enabled)
{
    *Enabled = Rec.CompositionEnabled;
    return Rec.CompositionResult;
}

HRESULT WINAPI FakeEnableBlurBehindWindow(HWND Wnd, const void* Blur)
{
    ++Rec.BlurCalls;
    Rec.BlurWindow = Wnd;
    // Copied, because the caller's record need not outlive the call and the tests look at it
    // afterwards.
    Rec.Blur = *static_cast<const TDwmBlurBehind*>(Blur);
    return Rec.BlurResult;
}

class OptionalFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what the previous test set or recorded; the start-up then binds the real
        // functions, which a test may replace.
        Rec = Recorder();
        OptionalFunctionsStartup();
    }
    void TearDown() override { OptionalFunctionsShutdown(); }
    // A table with just the two composition functions filled in. It is returned, not installed:
    // the test passes it to ReplaceOptionalFunctions.
    static TOptionalFunctions Composing()
    {
        TOptionalFunctions F;
        F.DwmIsCompositionEnabled = FakeIsCompositionEnabled;
        F.DwmEnableBlurBehindWindow = FakeEnableBlurBehindWindow;
        return F;
    }
    // Created with the fixture, before SetUp, and destroyed after TearDown, so the window exists
    // for the whole test. Without WS_VISIBLE it never appears on the screen.
    HWND Window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ~OptionalFunctionsTest() override { DestroyWindow(Window); }
};

TEST_F(OptionalFunctionsTest, WineGivesItsFunctionsFromTheSystemFolder)
{
    // A reference to the live table, as SetUp's start-up has just bound it.
    const TOptionalFunctions& F = OptionalFunctions;
    EXPECT_NE(F.DwmIsCompositionEnabled, nullptr);
    EXPECT_NE(F.DwmEnableBlurBehindWindow, nullptr);
    EXPECT_NE(F.DwmGetCompositionTimingInfo, nullptr);
    EXPECT_NE(F.IsProcessDPIAware, nullptr);
    EXPECT_NE(F.LogicalToPhysicalPoint, nullptr);
    EXPECT_NE(F.PhysicalToLogicalPoint, nullptr);
    EXPECT_NE(F.GetPhysicalCursorPos, nullptr);
    EXPECT_NE(F.SetPhysicalCursorPos, nullptr);
    EXPECT_NE(F.GetDpiForMonitor, nullptr);
    // Wine lacks the touch hit-testing pair; their fallbacks serve.
    EXPECT_EQ(F.EvaluateProximityToRect, nullptr);
    EXPECT_EQ(F.PackTouchHitTestingProximityEvaluation, nullptr);
    EXPECT_TRUE(DwmAvailable());
    wchar_t System[MAX_PATH];
    UINT N = GetSystemDirectoryW(System, MAX_PATH);
    // Checks where the loaded modules came from, not just that they are loaded: the full path must
    // be the system folder plus the name.
    for (const wchar_t* Name : {L"dwmapi.dll", L"shcore.dll"}) {
        HMODULE M = GetModuleHandleW(Name);
        ASSERT_NE(M, nullptr) << host::Narrow(Name);
        EXPECT_TRUE(systest::SamePath(systest::ModulePath(M), std::wstring(System, N) + L"\\" + Name));
    }
}

TEST_F(OptionalFunctionsTest, WithoutCompositionTheBlurLeavesTheWindowAlone)
{
    // Wine answers with composition off.
    EXPECT_FALSE(IsCompositionEnabled());
    EXPECT_FALSE(EnableBlurBehind(Window, true, false, nullptr));
    EXPECT_FALSE(EnableBlur(Window, true));

    // Composition can be missing in two ways: the call succeeds and answers FALSE, or it fails
    // while its output says TRUE. In both the blur function must not be reached, so BlurCalls is
    // still 0 at the end.
    TOptionalFunctions F = Composing();
    Rec.CompositionEnabled = FALSE;
    ReplaceOptionalFunctions(F);
    EXPECT_FALSE(EnableBlur(Window, true));
    Rec.CompositionEnabled = TRUE;
    Rec.CompositionResult = E_FAIL;
    EXPECT_FALSE(IsCompositionEnabled()) << "a failing call counts as no composition";
    EXPECT_FALSE(EnableBlur(Window, true));
    EXPECT_EQ(Rec.BlurCalls, 0);
}

// One call of EnableBlurBehind and the record expected from it. Region is what the caller passes;
// RealRegion tells whether it should arrive in the record, since the handle values 0 and 1 both
// mean no region.
struct BlurCase {
    const char* What;
    bool Enable;
    bool Transition;
    bool RealRegion;
    HRGN Region;
    DWORD Flags;
};

TEST_F(OptionalFunctionsTest, TheBlurRecordCarriesTheArguments)
{
    HRGN Region = CreateRectRgn(0, 0, 10, 10);
    // The expected flags are the DWM bits for enable (1), region (2) and transition on maximised
    // (4). Without a region that makes 1 + 4 = 5, with one 1 + 2 + 4 = 7. The enable and
    // transition bits are set even when their values are false, as they say which fields are
    // valid.
    const BlurCase Cases[] = {
        {"no region (1)", true, false, false, reinterpret_cast<HRGN>(1), 5},
        {"no region (0)", false, true, false, nullptr, 5},
        {"a region", true, true, true, Region, 7},
    };
    ReplaceOptionalFunctions(Composing());
    for (const BlurCase& C : Cases) {
        // Reset per case, so the count of 1 below belongs to this call alone.
        Rec.BlurCalls = 0;
        EXPECT_TRUE(EnableBlurBehind(Window, C.Enable, C.Transition, C.Region)) << C.What;
        ASSERT_EQ(Rec.BlurCalls, 1) << C.What;
        EXPECT_EQ(Rec.BlurWindow, Window);
        EXPECT_EQ(Rec.Blur.dwFlags, C.Flags) << C.What;
        // True is expected as -1, with all bits set, rather than as TRUE, which is 1. A change to
        // 1 in the record would fail here.
        EXPECT_EQ(Rec.Blur.fEnable, C.Enable ? -1 : 0) << C.What;
        EXPECT_EQ(Rec.Blur.fTransitionOnMaximized, C.Transition ? -1 : 0) << C.What;
        EXPECT_EQ(Rec.Blur.hRgnBlur, C.RealRegion ? Region : nullptr) << C.What;
    }
    Rec.BlurResult = E_INVALIDARG;
    EXPECT_FALSE(EnableBlur(Window, true)) << "a failing call is reported";
    // S_FALSE is a success code, so it must count as success; a comparison with S_OK alone would
    // fail here.
    Rec.BlurResult = S_FALSE;
    EXPECT_TRUE(EnableBlur(Window, false));
    // EnableBlur passes no region, hence 5 again, even when it switches the blur off.
    EXPECT_EQ(Rec.Blur.dwFlags, 5u);
    EXPECT_EQ(Rec.Blur.fEnable, 0);
    DeleteObject(Region);
}

// The tests never move the cursor: it is shared with every test process.
TEST_F(OptionalFunctionsTest, EmptySlotsGiveTheirFallbacks)
{
    ReplaceOptionalFunctions(TOptionalFunctions());
    EXPECT_FALSE(DwmAvailable());
    EXPECT_FALSE(IsCompositionEnabled());
    EXPECT_FALSE(EnableBlurBehind(Window, true, true, reinterpret_cast<HRGN>(1)));
    unsigned char Info[512] = {};
    // The value is E_NOTIMPL, the answer for an empty slot.
    EXPECT_EQ(GetCompositionTimingInfo(Window, Info), HRESULT(0x80004001));
    POINT P{123, -45};
    LogicalToPhysicalPoint(Window, P);
    EXPECT_EQ(P.x, 123);
    EXPECT_EQ(P.y, -45);
    // Cursor starts at a value other than System's, so a fallback that reports success without
    // writing the point is noticed.
    POINT System{}, Cursor{-1, -1};
    ASSERT_TRUE(GetCursorPos(&System));
    ASSERT_TRUE(GetPhysicalCursor(Cursor));
    EXPECT_EQ(Cursor.x, System.x);
    EXPECT_EQ(Cursor.y, System.y);
    EXPECT_TRUE(SetPhysicalCursor(System.x, System.y));
}

// The pretended cursor position: the fake setter stores it and the fake getter returns it, so a
// value can make the round trip without touching the real cursor.
POINT Physical{};
int PhysicalCalls = 0;

BOOL WINAPI FakeGetPhysicalCursorPos(POINT* P)
{
    ++PhysicalCalls;
    *P = Physical;
    return TRUE;
}

BOOL WINAPI FakeSetPhysicalCursorPos(int X, int Y)
{
    ++PhysicalCalls;
    Physical = POINT{X, Y};
    return TRUE;
}

// Doubling makes the conversion visible: {3, -4} has to come back as {6, -8}, whereas the fallback
// would leave it unchanged.
BOOL WINAPI FakeLogicalToPhysicalPoint(HWND, POINT* P)
{
    P->x *= 2;
    P->y *= 2;
    return TRUE;
}

TEST_F(OptionalFunctionsTest, ThePresentFunctionsAreCalled)
{
    unsigned char Info[512] = {};
    *reinterpret_cast<UINT32*>(Info) = 0;   // no size: the system refuses it
    // Still the real function bound by SetUp. Any result but E_NOTIMPL shows that the call went
    // through the slot instead of the fallback.
    EXPECT_NE(GetCompositionTimingInfo(Window, Info), HRESULT(0x80004001));

    TOptionalFunctions F;
    F.GetPhysicalCursorPos = FakeGetPhysicalCursorPos;
    F.SetPhysicalCursorPos = FakeSetPhysicalCursorPos;
    F.LogicalToPhysicalPoint = FakeLogicalToPhysicalPoint;
    ReplaceOptionalFunctions(F);
    PhysicalCalls = 0;
    EXPECT_TRUE(SetPhysicalCursor(15, 25));
    POINT Cursor{};
    EXPECT_TRUE(GetPhysicalCursor(Cursor));
    // One call from the setter and one from the getter; a fallback used for either would leave the
    // count short.
    EXPECT_EQ(PhysicalCalls, 2);
    EXPECT_EQ(Cursor.x, 15);
    EXPECT_EQ(Cursor.y, 25);
    POINT P{3, -4};
    LogicalToPhysicalPoint(Window, P);
    EXPECT_EQ(P.x, 6);
    EXPECT_EQ(P.y, -8);
}

TEST_F(OptionalFunctionsTest, ShutdownEmptiesEverySlotAndFreesTheLibraries)
{
    OptionalFunctionsShutdown();
    const TOptionalFunctions& F = OptionalFunctions;
    // Walks the table as an array of pointers, so a slot added later is checked too. This needs
    // every member to be a pointer; a member of another kind would break the cast and the count.
    const void* const* Slots = reinterpret_cast<const void* const*>(&F);
    for (size_t I = 0; I < sizeof F / sizeof(void*); ++I) EXPECT_EQ(Slots[I], nullptr) << I;
    // The shell libraries hold SHCore themselves; dwmapi was ours alone.
    EXPECT_EQ(GetModuleHandleW(L"dwmapi.dll"), nullptr);
    // A second start-up binds again.
    OptionalFunctionsStartup();
    EXPECT_TRUE(DwmAvailable());
}

TEST_F(OptionalFunctionsTest, APlantedSystemLibraryInTheCurrentFolderIsIgnored)
{
    // SetUp has already loaded dwmapi. While it stays loaded, a load by name would return that
    // module whatever the current folder holds, and the test would prove nothing.
    OptionalFunctionsShutdown();
    ASSERT_EQ(GetModuleHandleW(L"dwmapi.dll"), nullptr) << "the test's premise: dwmapi is not loaded";
    std::wstring Folder = host::TempFolder(L"planted");
    // A real library under the system library's name, so that it could be loaded if the search
    // reached this folder.
    ASSERT_TRUE(CopyFileW((host::ExeFolder() + L"ipp_probe_x64.dll").c_str(), (Folder + L"dwmapi.dll").c_str(),
                          FALSE));
    wchar_t Saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, Saved);
    SetCurrentDirectoryW(Folder.c_str());
    OptionalFunctionsStartup();
    HMODULE M = GetModuleHandleW(L"dwmapi.dll");
    ASSERT_NE(M, nullptr);
    EXPECT_FALSE(systest::SamePath(systest::ModulePath(M), Folder + L"dwmapi.dll"));
    EXPECT_NE(OptionalFunctions.DwmIsCompositionEnabled, nullptr);
    // The order matters: a loaded library's file and a process's current folder cannot be deleted,
    // so both are let go before RemoveTree. The current folder belongs to the whole process and
    // would otherwise carry over into later tests.
    OptionalFunctionsShutdown();
    SetCurrentDirectoryW(Saved);
    host::RemoveTree(Folder);
}

} // namespace
