/*
 * Wraps small desktop services over the Win32 API for the forms and controls. Start-up has to run
 * before the layered-window pointer is used, and it also sets the number format for the whole
 * process. The helpers that take a window send real messages, while their TControl counterparts
 * perform the same messages on the object. The redraw pair for windows shares its state through a
 * property on the window itself, so a suspend and its resume need no common variable.
 */
#include "forms/DesktopHelpers.h"

#include "base/NumberFormat.h"
#include "system/SharedPaths.h"

#include <shlobj.h>

TUpdateLayeredWindowFunc UpdateLayeredWindowFunc = nullptr;

void DesktopHelpersStartup()
{
    // Takes no reference on the module; user32 is already loaded in a process that has windows.
    HMODULE User = GetModuleHandleW(L"User32.dll");
    UpdateLayeredWindowFunc =
        User ? reinterpret_cast<TUpdateLayeredWindowFunc>(
                   reinterpret_cast<void*>(GetProcAddress(User, "UpdateLayeredWindow")))
             : nullptr;
    // Numbers the system writes and reads must not follow the host's locale.
    FormatSettings.ThousandSeparator = 0;
    FormatSettings.DecimalSeparator = L'.';
}

void DesktopHelpersShutdown() { UpdateLayeredWindowFunc = nullptr; }

// The high bit marks a key that is down and makes the SHORT negative. The state is that of the
// last message taken from the queue, not of this instant.
bool IsKeyDown(int VirtualKey) { return GetKeyState(VirtualKey) < 0; }

bool IsTouchShift(TShiftState Shift) { return (Shift & ssTouch) != 0; }

TButtonMessages ButtonMessages(TMouseButton Button)
{
    // The extra buttons name themselves in the high word of the flags.
    if (Button == mbX1) return {WM_XBUTTONUP, WM_XBUTTONDOWN, WPARAM(XBUTTON1) << 16};
    if (Button == mbX2) return {WM_XBUTTONUP, WM_XBUTTONDOWN, WPARAM(XBUTTON2) << 16};
    if (Button == mbRight) return {WM_RBUTTONUP, WM_RBUTTONDOWN, MK_RBUTTON};
    if (Button == mbMiddle) return {WM_MBUTTONUP, WM_MBUTTONDOWN, MK_MBUTTON};
    return {WM_LBUTTONUP, WM_LBUTTONDOWN, MK_LBUTTON};
}

namespace {

// The casts keep negative coordinates: -5 is packed as 0xFFFB, which a receiver reading signed
// halves gets back as -5.
LPARAM PointParam(POINT P) { return MAKELPARAM(int16_t(P.x), int16_t(P.y)); }

} // namespace

void HandOverMouseButton(HWND Source, TMouseButton Button, TShiftState Shift, int X, int Y, HWND Target)
{
    TButtonMessages M = ButtonMessages(Button);
    WPARAM Flags = M.Flag;
    if (Shift & ssShift) Flags |= MK_SHIFT;
    if (Shift & ssCtrl) Flags |= MK_CONTROL;
    POINT P{X, Y};
    SendMessageW(Source, M.Up, Flags, PointParam(P));
    if (!Target) return;
    // The point goes through screen coordinates because the two windows have different client
    // origins.
    ClientToScreen(Source, &P);
    ScreenToClient(Target, &P);
    SendMessageW(Target, M.Down, Flags, PointParam(P));
}

void HandOverMouseButton(TControl* Source, TMouseButton Button, TShiftState Shift, int X, int Y, TControl* Target)
{
    TButtonMessages M = ButtonMessages(Button);
    WPARAM Flags = M.Flag;
    if (Shift & ssShift) Flags |= MK_SHIFT;
    if (Shift & ssCtrl) Flags |= MK_CONTROL;
    Source->Perform(M.Up, Flags, PointParam(POINT{X, Y}));
    if (!Target) return;
    TPoint P = Target->ScreenToClient(Source->ClientToScreen(TPoint{X, Y}));
    Target->Perform(M.Down, Flags, PointParam(ToPOINT(P)));
}

void SendMouseMoveAtCursor(TControl* Control)
{
    POINT P{};
    GetCursorPos(&P);
    Control->Perform(WM_MOUSEMOVE, 0, PointParam(ToPOINT(Control->ScreenToClient(FromPOINT(P)))));
}

void SendMouseMoveAtCursor(HWND Control)
{
    POINT P{};
    GetCursorPos(&P);
    ScreenToClient(Control, &P);
    SendMessageW(Control, WM_MOUSEMOVE, 0, PointParam(P));
}

void DropMouseMoves(HWND Window)
{
    MSG Msg;
    // The quit message passes the message filter, so it can arrive here although mouse moves alone
    // were asked for. Swallowing it would keep the thread's main loop running.
    if (PeekMessageW(&Msg, Window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE) && Msg.message == WM_QUIT)
        PostQuitMessage(int(Msg.wParam));
}

bool GetWindowAnimation()
{
    ANIMATIONINFO Info{};
    Info.cbSize = sizeof Info;
    if (!SystemParametersInfoW(SPI_GETANIMATION, sizeof Info, &Info, 0)) return false;
    return Info.iMinAnimate != 0;
}

void SetWindowAnimation(bool On)
{
    ANIMATIONINFO Info{};
    Info.cbSize = sizeof Info;
    Info.iMinAnimate = On ? 1 : 0;
    SystemParametersInfoW(SPI_SETANIMATION, sizeof Info, &Info, 0);
}

namespace {

// Turning redraw off takes the window's visible style away, so the window
// itself remembers that it was visible when its redraw was suspended.
const wchar_t SuspendedProp[] = L"DummyX64.RedrawSuspended";

} // namespace

void SuspendRedraw(HWND Control)
{
    // Turning redraw back on makes a window visible, so a hidden one is left alone. A second
    // suspend also stops here, so suspends do not nest and one resume ends them.
    if (!IsWindowVisible(Control)) return;
    SendMessageW(Control, WM_SETREDRAW, 0, 0);
    SetPropW(Control, SuspendedProp, reinterpret_cast<HANDLE>(1));
}

void ResumeRedraw(HWND Control, UINT Flags)
{
    // Reads and clears the mark in one step, so a second resume finds none.
    bool Suspended = RemovePropW(Control, SuspendedProp) != nullptr;
    if (!Suspended && !IsWindowVisible(Control)) return;
    SendMessageW(Control, WM_SETREDRAW, 1, 0);
    RedrawWindow(Control, nullptr, nullptr, Flags);
}

void SuspendRedraw(TWinControl* Control)
{
    // Tests the control's own Visible, so no mark is left on the window.
    if (Control->Visible()) Control->Perform(WM_SETREDRAW, 0, 0);
}

void ResumeRedraw(TWinControl* Control, UINT Flags)
{
    if (!Control->Visible()) return;
    Control->Perform(WM_SETREDRAW, 1, 0);
    RedrawWindow(Control->Handle(), nullptr, nullptr, Flags);
}

void PumpPaintMessages(int N)
{
    MSG Msg;
    // Other input stays queued. The limit N matters because a window that never validates its area
    // would produce paint messages without end.
    for (int I = 0; I < N && PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++I)
        DispatchMessageW(&Msg);
}

bool FileExistsQuiet(const std::wstring& Name)
{
    UINT Old = SetErrorMode(SEM_FAILCRITICALERRORS);
    bool Exists = FileExistsFollowingLinks(Name);
    SetErrorMode(Old);
    return Exists;
}

std::wstring GetTempFolder()
{
    wchar_t Buffer[261];
    DWORD N = GetTempPathW(261, Buffer);
    // On success N excludes the terminator and is at most 260; a larger value is the size needed,
    // and the buffer then holds no path.
    if (N == 0 || N >= 261) return L"c:\\Temp\\";
    return std::wstring(Buffer, N);
}

std::wstring GetSpecialFolder(int Csidl)
{
    wchar_t Buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, Buffer))) return GetTempFolder();
    return IncludeTrailingBackslash(Buffer);
}
