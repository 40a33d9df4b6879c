// Real input through SendInput, as a user's hand makes it: the system routes
// it to the window under the pointer or with the focus, through the hooks
// and the thread's queue, which posted messages would bypass.
#pragma once

#include <windows.h>

// The SendInput coordinates of a screen point: absolute moves address the
// primary screen in 0..65535 across its last pixel.
LONG AbsoluteX(int X);
LONG AbsoluteY(int Y);

// One mouse event; with MOUSEEVENTF_ABSOLUTE in Flags the pointer goes to
// the screen point (X, Y) first. Data is the wheel's turn or the X button,
// Extra the extra information (a pen's or a finger's signature).
void MouseInput(DWORD Flags, int X = 0, int Y = 0, DWORD Data = 0, ULONG_PTR Extra = 0);
void MoveMouseTo(int X, int Y);
void MouseButton(DWORD Flags);   // MOUSEEVENTF_LEFTDOWN, ...
// A move to (X, Y), then the button's press and release.
void ClickAt(int X, int Y, bool Right = false);
// The wheel turned by Delta (WHEEL_DELTA per notch) where the pointer is.
void TurnWheel(int Delta);

// The signatures the system puts into a mouse event's extra information
// when a pen or a finger made it.
constexpr ULONG_PTR TouchSignature = 0xFF515780, PenSignature = 0xFF515700;

// A key's press or release; PressKey does both.
void Key(WORD Vk, bool Down);
void PressKey(WORD Vk);
