// Process-wide window and desktop services the forms and controls share:
// keys, handing a pressed mouse button from one window to another, redraw
// suppression, the system's window animation, message pumping, and file and
// folder paths. Controls are reached through their windows, so that these
// work for any window of the process.
#pragma once

#include "formlib/Controls.h"

#include <windows.h>

#include <cstdint>
#include <string>

using TUpdateLayeredWindowFunc = BOOL(WINAPI*)(HWND Wnd, HDC DstDC, POINT* DstPos, SIZE* Size, HDC SrcDC,
                                               POINT* SrcPos, COLORREF Key, BLENDFUNCTION* Blend, DWORD Flags);
// UpdateLayeredWindow of the loaded user32, or null: windows then fall back
// to plain ones.
extern TUpdateLayeredWindowFunc UpdateLayeredWindowFunc;

// Order 17 of the module start-up: binds the layered-window function, then
// fixes the number format (no thousands separator, "." for decimals).
void DesktopHelpersStartup();
void DesktopHelpersShutdown();

bool IsKeyDown(int VirtualKey);
bool IsTouchShift(TShiftState Shift);

// The button-up message, the button-down message and the button flag of
// the wParam for Button.
struct TButtonMessages {
    UINT Up;
    UINT Down;
    WPARAM Flag;
};
TButtonMessages ButtonMessages(TMouseButton Button);

// Makes a pressed mouse button pass from Source to Target: Source receives
// the button-up at (X, Y), its client coordinates; Target, when given,
// receives the button-down at the same screen point in its own client
// coordinates. Shift adds MK_SHIFT and MK_CONTROL.
void HandOverMouseButton(HWND Source, TMouseButton Button, TShiftState Shift, int X, int Y, HWND Target);
// The same between controls: the messages are performed on them, so a
// light-weight control takes part as well as a windowed one.
void HandOverMouseButton(TControl* Source, TMouseButton Button, TShiftState Shift, int X, int Y, TControl* Target);
// WM_MOUSEMOVE at the cursor, in Control's client coordinates, no buttons.
void SendMouseMoveAtCursor(HWND Control);
void SendMouseMoveAtCursor(TControl* Control);
// Removes one pending WM_MOUSEMOVE of Window; a quit message removed with
// it is posted again.
void DropMouseMoves(HWND Window);

// The system's minimize and maximize animation; Get answers false when the
// system does not tell.
bool GetWindowAnimation();
void SetWindowAnimation(bool On);

// WM_SETREDRAW off and on again for a visible control; resuming redraws it
// with Flags (RDW_...). A control counts as visible on resuming when its
// redraw was suspended here, as the system hides it meanwhile.
void SuspendRedraw(HWND Control);
void ResumeRedraw(HWND Control, UINT Flags);
// The same for a windowed control whose Visible property is set.
void SuspendRedraw(TWinControl* Control);
void ResumeRedraw(TWinControl* Control, UINT Flags);

// Dispatches up to N pending paint messages of this thread.
void PumpPaintMessages(int N);

// The file-exists test with the system's critical-error dialogs suppressed.
bool FileExistsQuiet(const std::wstring& Name);
// The temporary folder, or "c:\Temp\" when the system does not give one.
std::wstring GetTempFolder();
// The special folder Csidl (CSIDL_...), or the temporary folder when the
// system does not know it; always ends with a backslash.
std::wstring GetSpecialFolder(int Csidl);
