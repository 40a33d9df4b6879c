#include "Input.h"

#include <cmath>

LONG AbsoluteX(int X)
{
    return LONG(std::lround(X * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1)));
}

LONG AbsoluteY(int Y)
{
    return LONG(std::lround(Y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1)));
}

void MouseInput(DWORD Flags, int X, int Y, DWORD Data, ULONG_PTR Extra)
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    if (Flags & MOUSEEVENTF_ABSOLUTE) {
        In.mi.dx = AbsoluteX(X);
        In.mi.dy = AbsoluteY(Y);
    }
    In.mi.mouseData = Data;
    In.mi.dwFlags = Flags;
    In.mi.dwExtraInfo = Extra;
    SendInput(1, &In, sizeof(In));
}

void MoveMouseTo(int X, int Y)
{
    MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, X, Y);
}

void MouseButton(DWORD Flags)
{
    MouseInput(Flags);
}

void ClickAt(int X, int Y, bool Right)
{
    MoveMouseTo(X, Y);
    MouseButton(Right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    MouseButton(Right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

void TurnWheel(int Delta)
{
    MouseInput(MOUSEEVENTF_WHEEL, 0, 0, DWORD(Delta));
}

void Key(WORD Vk, bool Down)
{
    INPUT In{};
    In.type = INPUT_KEYBOARD;
    In.ki.wVk = Vk;
    In.ki.dwFlags = Down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &In, sizeof(In));
}

void PressKey(WORD Vk)
{
    INPUT In[2]{};
    In[0].type = In[1].type = INPUT_KEYBOARD;
    In[0].ki.wVk = In[1].ki.wVk = Vk;
    In[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, In, sizeof(INPUT));
}
