// The desktop helpers on real windows of the headless display.
#include "forms/DesktopHelpers.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "base/NumberFormat.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windowsx.h>

#include <vector>

namespace {

// Checks the desktop helpers by watching which messages reach real windows. The fixture makes
// borderless popups whose window procedure, RecordingProc, appends mouse, redraw and paint
// messages to the global Log, and the tests compare that log with the expected order and
// parameters. Form-library controls are covered the same way through a second list, Noted, filled
// by overridden WndProc methods. A test has to drain the queue after making its windows and before
// calling a helper, or the messages of creation would be counted too. The later tests compare key,
// file, folder and startup helpers with the system's own answers.
struct Seen {
    HWND Wnd;
    UINT Msg;
    WPARAM W;
    LPARAM L;
};
std::vector<Seen> Log;

// Recorded mouse and redraw messages still go on to DefWindowProcW. For WM_SETREDRAW that matters,
// because the default handling is what really turns drawing and visibility off and on.
LRESULT CALLBACK RecordingProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L)
{
    switch (Msg) {
    case WM_LBUTTONUP: case WM_LBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDOWN: case WM_MBUTTONUP:
    case WM_MBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDOWN: case WM_MOUSEMOVE: case WM_SETREDRAW:
        Log.push_back({Wnd, Msg, W, L});
        break;
    case WM_PAINT: {
        Log.push_back({Wnd, Msg, W, L});
        PAINTSTRUCT PS;
        // BeginPaint validates the update region. Without it the system would go on producing
        // WM_PAINT for the window, and paint counts and pump loops would not settle.
        BeginPaint(Wnd, &PS);
        EndPaint(Wnd, &PS);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    }
    return DefWindowProcW(Wnd, Msg, W, L);
}

class DesktopHelpers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSW C{};
        C.lpfnWndProc = RecordingProc;
        C.hInstance = GetModuleHandleW(nullptr);
        C.lpszClassName = L"DesktopHelpersTest";
        RegisterClassW(&C);
    }
    // Log is a global and outlives a test, so each one starts by emptying it.
    void SetUp() override { Log.clear(); }
    void TearDown() override
    {
        for (HWND W : Windows) DestroyWindow(W);
    }
    // A WS_POPUP window without caption or border has its client origin at (X, Y). The tests rely
    // on this when they turn screen points into client points by plain subtraction. The window is
    // kept in Windows for TearDown to destroy.
    HWND NewWindow(int X, int Y, bool Visible = true)
    {
        HWND W = CreateWindowExW(0, L"DesktopHelpersTest", L"", WS_POPUP | (Visible ? WS_VISIBLE : 0), X, Y, 200, 150,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(W, nullptr);
        Windows.push_back(W);
        return W;
    }
    // Handles what window creation left in the queue, then forgets it, so that the log holds only
    // what the helper under test causes.
    static void Drain()
    {
        PumpMessages();
        Log.clear();
    }
    std::vector<HWND> Windows;
};

// One button with the messages expected for it. Flags is the wParam wanted in both the release and
// the press, so the button's own MK flag is expected even in the release. The X buttons carry
// their number in the high word instead: 65536 is 1 << 16 and 131072 is 2 << 16. ssAlt and ssTouch
// add nothing to it.
struct HandOverCase {
    TMouseButton Button;
    TShiftState Shift;
    UINT Up;
    UINT Down;
    WPARAM Flags;
};

TEST_F(DesktopHelpers, HandOverMouseButtonMovesTheButtonToTheTarget)
{
    const HandOverCase Cases[] = {
        {mbLeft, TShiftState(0), WM_LBUTTONUP, WM_LBUTTONDOWN, MK_LBUTTON},
        {mbRight, TShiftState(ssShift), WM_RBUTTONUP, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT},
        {mbMiddle, TShiftState(ssCtrl), WM_MBUTTONUP, WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL},
        {mbX1, TShiftState(ssShift | ssCtrl | ssAlt), WM_XBUTTONUP, WM_XBUTTONDOWN, 65536 | MK_SHIFT | MK_CONTROL},
        {mbX2, TShiftState(ssTouch), WM_XBUTTONUP, WM_XBUTTONDOWN, 131072},
    };
    HWND Source = NewWindow(100, 100);
    HWND Target = NewWindow(300, 220);
    Drain();
    for (const HandOverCase& C : Cases) {
        Log.clear();
        HandOverMouseButton(Source, C.Button, C.Shift, 30, 40, Target);
        // The messages must be there without any pumping, the release first. An ASSERT is needed
        // because the lines below index both entries.
        ASSERT_EQ(Log.size(), 2u) << C.Button;
        EXPECT_EQ(Log[0].Wnd, Source);
        EXPECT_EQ(Log[0].Msg, C.Up) << C.Button;
        EXPECT_EQ(Log[0].W, C.Flags) << C.Button;
        EXPECT_EQ(Log[0].L, MAKELPARAM(30, 40));
        EXPECT_EQ(Log[1].Wnd, Target);
        EXPECT_EQ(Log[1].Msg, C.Down) << C.Button;
        EXPECT_EQ(Log[1].W, C.Flags) << C.Button;
        // The same screen point, (130, 140), in the target's client area.
        EXPECT_EQ(GET_X_LPARAM(Log[1].L), 30 + 100 - 300);
        // The target lies right of and below the point, so the results are negative: 130 - 300 =
        // -170 and 140 - 220 = -80. GET_X_LPARAM and GET_Y_LPARAM keep the sign, where LOWORD
        // would read -170 as 65366.
        EXPECT_EQ(GET_Y_LPARAM(Log[1].L), 40 + 100 - 220);
    }
    Log.clear();
    HandOverMouseButton(Source, mbLeft, 0, 5, 6, nullptr);
    ASSERT_EQ(Log.size(), 1u) << "without a target only the source hears of it";
    EXPECT_EQ(Log[0].Msg, UINT(WM_LBUTTONUP));
}

// Form-library controls that note the messages performed on them.
struct NotedMessage {
    TControl* Control;
    UINT Msg;
    WPARAM W;
    LPARAM L;
};
std::vector<NotedMessage> Noted;

// Keeps other messages out of Noted, because the tests address its entries by index.
bool Noteworthy(UINT Msg)
{
    return (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST) || Msg == WM_SETREDRAW;
}

struct NotingWinControl : TWinControl {
    using TWinControl::TWinControl;
    void WndProc(TMessage& M) override
    {
        // Noted before the inherited handling, so messages which that handling causes come later
        // in the list.
        if (Noteworthy(M.Msg)) Noted.push_back({this, M.Msg, M.WParam, M.LParam});
        TWinControl::WndProc(M);
    }
};

struct NotingControl : TControl {
    using TControl::TControl;
    void WndProc(TMessage& M) override
    {
        if (Noteworthy(M.Msg)) Noted.push_back({this, M.Msg, M.WParam, M.LParam});
        TControl::WndProc(M);
    }
};

TEST_F(DesktopHelpers, ControlsTakePartThroughTheirMessageEntry)
{
    // The positions nest: the host at (100, 100) on the screen, Win at (10, 20) in the host, Light
    // at (5, 6) in Win. The expected coordinates below are sums of these offsets.
    HWND Host = NewWindow(100, 100);
    auto* Win = new NotingWinControl(nullptr);
    Win->SetParentWindow(Host);
    Win->SetBounds(10, 20, 120, 100);
    auto* Light = new NotingControl(nullptr);
    Light->SetParent(Win);
    Light->SetBounds(5, 6, 30, 30);
    // The window has to exist before the drain, so that the messages of its creation are gone when
    // Noted is cleared.
    ASSERT_NE(Win->Handle(), nullptr);
    Drain();
    Noted.clear();

    // From the light-weight control to its windowed parent, outside the child.
    HandOverMouseButton(Light, mbRight, TShiftState(ssShift), 40, 50, Win);
    // Only the first two entries are fixed; the handling of the press may add more.
    ASSERT_GE(Noted.size(), 2u);
    EXPECT_EQ(Noted[0].Control, Light);
    EXPECT_EQ(Noted[0].Msg, UINT(WM_RBUTTONUP));
    EXPECT_EQ(Noted[0].W, WPARAM(MK_RBUTTON | MK_SHIFT));
    EXPECT_EQ(Noted[0].L, MAKELPARAM(40, 50));
    EXPECT_EQ(Noted[1].Control, Win);
    EXPECT_EQ(Noted[1].Msg, UINT(WM_RBUTTONDOWN));
    // Light's point (40, 50) plus its offset (5, 6) in Win. Light covers 30 by 30 pixels, so the
    // point lies outside it and the press stays with Win.
    EXPECT_EQ(Noted[1].L, MAKELPARAM(45, 56));

    // The cursor stays where it is: it is shared with every test process.
    Noted.clear();
    POINT Cursor;
    ASSERT_TRUE(GetCursorPos(&Cursor));
    SendMouseMoveAtCursor(Light);
    ASSERT_GE(Noted.size(), 1u);
    EXPECT_EQ(Noted[0].Control, Light);
    EXPECT_EQ(Noted[0].Msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(Noted[0].W, 0u);
    // The origin of Light on the screen is (115, 126). A cursor at (200, 300) would thus arrive as
    // (85, 174).
    EXPECT_EQ(GET_X_LPARAM(Noted[0].L), Cursor.x - (100 + 10 + 5));
    EXPECT_EQ(GET_Y_LPARAM(Noted[0].L), Cursor.y - (100 + 20 + 6));

    // Redraw follows the Visible property, not the window's style, which
    // the system clears while redraw is off.
    Noted.clear();
    SuspendRedraw(Win);
    ResumeRedraw(Win, RDW_INVALIDATE);
    std::vector<std::pair<UINT, WPARAM>> Got;
    for (const NotedMessage& N : Noted) Got.push_back({N.Msg, N.W});
    const std::vector<std::pair<UINT, WPARAM>> Want = {{WM_SETREDRAW, 0}, {WM_SETREDRAW, 1}};
    EXPECT_EQ(Got, Want);
    EXPECT_TRUE(IsWindowVisible(Win->Handle()));
    // Cleared before the control is hidden, so hiding it must not bring a redraw message either.
    Noted.clear();
    Win->SetVisible(false);
    SuspendRedraw(Win);
    ResumeRedraw(Win, RDW_INVALIDATE);
    EXPECT_TRUE(Noted.empty());
    delete Win;
}

TEST_F(DesktopHelpers, AMouseMoveAtTheCursorGoesToTheControl)
{
    HWND W = NewWindow(50, 60);
    Drain();
    POINT Cursor;
    ASSERT_TRUE(GetCursorPos(&Cursor));
    SendMouseMoveAtCursor(W);
    // Exactly one message, without pumping: the move is sent straight to the window and not
    // posted.
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(Log[0].W, 0u);
    EXPECT_EQ(GET_X_LPARAM(Log[0].L), Cursor.x - 50);
    EXPECT_EQ(GET_Y_LPARAM(Log[0].L), Cursor.y - 60);
}

TEST_F(DesktopHelpers, DropMouseMovesRemovesOneMoveAndKeepsTheQuit)
{
    HWND W = NewWindow(0, 0);
    HWND Other = NewWindow(0, 0);
    Drain();
    // The lParam serves as a tag that tells the moves apart. Only move 1, the oldest one for W,
    // may go; move 2 for the same window and move 3 for the other one stay.
    PostMessageW(W, WM_MOUSEMOVE, 0, 1);
    PostMessageW(W, WM_MOUSEMOVE, 0, 2);
    PostMessageW(Other, WM_MOUSEMOVE, 0, 3);
    DropMouseMoves(W);
    MSG M;
    std::vector<LPARAM> Left;
    while (PeekMessageW(&M, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) Left.push_back(M.lParam);
    const std::vector<LPARAM> Want = {2, 3};
    EXPECT_EQ(Left, Want);

    // PeekMessage hands out WM_QUIT whatever its message filter says, so a helper that peeks for
    // mouse moves can take the quit by accident. It must then put it back with the same exit code,
    // here 7.
    PostQuitMessage(7);
    DropMouseMoves(W);
    bool Quit = false;
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE))
        if (M.message == WM_QUIT) {
            Quit = true;
            EXPECT_EQ(M.wParam, 7u);
        }
    EXPECT_TRUE(Quit) << "the quit message was lost";
}

TEST_F(DesktopHelpers, RedrawIsSuspendedAndResumedForVisibleControlsOnly)
{
    HWND Shown = NewWindow(0, 0, true);
    HWND Hidden = NewWindow(0, 0, false);
    Drain();
    // WM_SETREDRAW with 1 would make a hidden window visible, so the helpers must send nothing at
    // all to this one.
    SuspendRedraw(Hidden);
    ResumeRedraw(Hidden, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(Log.empty());
    SuspendRedraw(Shown);
    // The system hides a window while its redraw is off.
    EXPECT_FALSE(IsWindowVisible(Shown));
    // IsWindowVisible answers false for Shown at this moment, so the helper cannot use that answer
    // to decide whether to resume. RDW_UPDATENOW has the window painted within the call, which is
    // why WM_PAINT is logged without a pump.
    ResumeRedraw(Shown, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(IsWindowVisible(Shown));
    EXPECT_FALSE(IsWindowVisible(Hidden));
    std::vector<std::pair<UINT, WPARAM>> Got;
    // The wParam is compared for WM_SETREDRAW only; for paints it is set to 0.
    for (const Seen& S : Log) Got.push_back({S.Msg, S.Msg == WM_SETREDRAW ? S.W : 0});
    const std::vector<std::pair<UINT, WPARAM>> Want = {{WM_SETREDRAW, 0}, {WM_SETREDRAW, 1}, {WM_PAINT, 0}};
    EXPECT_EQ(Got, Want);
}

TEST_F(DesktopHelpers, PumpPaintMessagesDispatchesOnlyPaintsUpToTheCount)
{
    // The offsets of 10 pixels leave a part of each window uncovered, so that all three have
    // something to paint.
    HWND A = NewWindow(0, 0), B = NewWindow(10, 10), C = NewWindow(20, 20);
    Drain();
    PostMessageW(A, WM_USER + 5, 0, 0);
    for (HWND W : {A, B, C}) InvalidateRect(W, nullptr, FALSE);
    PumpPaintMessages(2);
    EXPECT_EQ(Log.size(), 2u);
    for (const Seen& S : Log) EXPECT_EQ(S.Msg, UINT(WM_PAINT));
    // One paint is left of the three, so the call must return when there are no more instead of
    // waiting for ten.
    PumpPaintMessages(10);
    EXPECT_EQ(Log.size(), 3u);
    MSG M;
    EXPECT_TRUE(PeekMessageW(&M, A, WM_USER + 5, WM_USER + 5, PM_REMOVE)) << "another message was dispatched";
}

TEST_F(DesktopHelpers, WindowAnimationIsTheSystemsSetting)
{
    // Wine accepts a new setting without keeping it, so only the reading can
    // be compared with the system's own answer.
    ANIMATIONINFO Info{sizeof Info, 7};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETANIMATION, sizeof Info, &Info, 0));
    bool Was = GetWindowAnimation();
    EXPECT_EQ(Was, Info.iMinAnimate != 0);
    // Writes back the value just read, so the user's setting is not changed by the test.
    SetWindowAnimation(Was);
    EXPECT_EQ(GetWindowAnimation(), Was);
}

TEST_F(DesktopHelpers, KeysAndTouchShift)
{
    BYTE Keys[256];
    GetKeyboardState(Keys);
    BYTE Saved[256];
    memcpy(Saved, Keys, sizeof Keys);
    // In the key table bit 0x80 means down and bit 0x01 means toggled. SetKeyboardState changes
    // only this thread's table, which GetKeyState reads and GetAsyncKeyState does not.
    Keys[VK_SHIFT] = 0x80;
    Keys[VK_CONTROL] = 0x01;   // toggled, not down
    SetKeyboardState(Keys);
    EXPECT_TRUE(IsKeyDown(VK_SHIFT));
    EXPECT_FALSE(IsKeyDown(VK_CONTROL));
    SetKeyboardState(Saved);
    EXPECT_TRUE(IsTouchShift(ssTouch | ssLeft));
    EXPECT_FALSE(IsTouchShift(ssLeft | ssPen | ssShift));
}

TEST_F(DesktopHelpers, FilesAndFolders)
{
    std::wstring Folder = host::TempFolder(L"desk");
    // Joined without a separator, so the folder name must already end in a backslash.
    std::wstring File = Folder + L"f.txt";
    CloseHandle(CreateFileW(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(FileExistsQuiet(File));
    EXPECT_FALSE(FileExistsQuiet(Folder)) << "a folder is not a file";
    EXPECT_FALSE(FileExistsQuiet(Folder + L"missing.txt"));
    EXPECT_FALSE(FileExistsQuiet(L"Q:\\no\\drive.txt"));
    // SetErrorMode returns the mode it replaces. Setting 0 and putting the old mode back is a way
    // to read it, and the check below uses the same return value.
    UINT Mode = SetErrorMode(0);
    SetErrorMode(Mode);
    FileExistsQuiet(File);
    EXPECT_EQ(SetErrorMode(Mode), Mode) << "the error mode is restored";
    host::RemoveTree(Folder);

    wchar_t Temp[MAX_PATH];
    DWORD N = GetTempPathW(MAX_PATH, Temp);
    EXPECT_EQ(GetTempFolder(), std::wstring(Temp, N));
    std::wstring AppData = GetSpecialFolder(CSIDL_APPDATA);
    ASSERT_FALSE(AppData.empty());
    // The trailing backslash makes the answer usable like that of GetTempFolder, with a file name
    // simply appended.
    EXPECT_EQ(AppData.back(), L'\\');
    EXPECT_NE(GetFileAttributesW(AppData.c_str()), INVALID_FILE_ATTRIBUTES);
    // The temporary folder is also the answer for a folder that cannot be found, so being
    // different shows that the lookup worked.
    EXPECT_NE(AppData, GetTempFolder());
    EXPECT_EQ(GetSpecialFolder(0x7F), GetTempFolder()) << "an unknown folder id answers the temporary folder";
}

TEST_F(DesktopHelpers, StartupBindsTheLayeredWindowFunctionAndFixesTheNumberFormat)
{
    // Both separators start with a value that startup must replace, so the checks cannot pass by
    // chance.
    FormatSettings.ThousandSeparator = L',';
    FormatSettings.DecimalSeparator = L',';
    DesktopHelpersStartup();
    EXPECT_EQ(reinterpret_cast<void*>(UpdateLayeredWindowFunc),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindow")));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(UpdateLayeredWindowFunc, nullptr);
    EXPECT_EQ(FormatSettings.ThousandSeparator, L'\0');
    EXPECT_EQ(FormatSettings.DecimalSeparator, L'.');
    DesktopHelpersShutdown();
    EXPECT_EQ(UpdateLayeredWindowFunc, nullptr);
}

} // namespace
