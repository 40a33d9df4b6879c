// What the popup-menu tests under Wine share: the product's start-ups, a
// plain window of "the host" that records what reaches it and holds the
// keyboard focus, real input, and scripts that run inside a menu's modal
// loop.
#pragma once

#include "formlib/Application.h"
#include "framework/LibraryStartup.h"
#include "menus/QuickPopup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace menutest {

// A top-level window that records the mouse messages it receives.
struct THostWindow {
    static inline std::vector<UINT> Messages;

    static LRESULT CALLBACK Proc(HWND W, UINT Msg, WPARAM WP, LPARAM LP)
    {
        if (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST) Messages.push_back(Msg);
        return DefWindowProcW(W, Msg, WP, LP);
    }

    THostWindow(int X, int Y, int W, int H)
    {
        static bool Registered = false;
        if (!Registered) {
            WNDCLASSW C{};
            C.lpfnWndProc = &Proc;
            C.hInstance = GetModuleHandleW(nullptr);
            C.lpszClassName = L"MenuTestHostWindow";
            RegisterClassW(&C);
            Registered = true;
        }
        Messages.clear();
        Handle = CreateWindowExW(0, L"MenuTestHostWindow", L"host", WS_POPUP | WS_VISIBLE, X, Y, W, H, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        SetForegroundWindow(Handle);
        SetFocus(Handle);
    }
    ~THostWindow() { DestroyWindow(Handle); }
    bool Received(UINT Msg) const
    {
        for (UINT M : Messages)
            if (M == Msg) return true;
        return false;
    }
    HWND Handle = nullptr;
};

inline void MoveMouseTo(int X, int Y)
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dx = LONG(std::lround(X * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1)));
    In.mi.dy = LONG(std::lround(Y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1)));
    In.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &In, sizeof(In));
}

inline void MouseButton(DWORD Flags)
{
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dwFlags = Flags;
    SendInput(1, &In, sizeof(In));
}

inline void ClickAt(int X, int Y, bool Right = false)
{
    MoveMouseTo(X, Y);
    MouseButton(Right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    MouseButton(Right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

inline void PressKey(WORD Vk)
{
    INPUT In[2]{};
    In[0].type = In[1].type = INPUT_KEYBOARD;
    In[0].ki.wVk = In[1].ki.wVk = Vk;
    In[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, In, sizeof(INPUT));
}

inline void Pump()
{
    MSG M;
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
        if (M.message == WM_QUIT) continue;
        TranslateMessage(&M);
        DispatchMessageW(&M);
    }
}

inline void PumpFor(DWORD Ms)
{
    const DWORD End = GetTickCount() + Ms;
    do {
        Pump();
        Sleep(5);
    } while (int(End - GetTickCount()) > 0);
}

// Steps that run one after another from a thread timer, so inside whatever
// message loop the thread runs (the menu's). A step answers false to be
// run again at the next tick (waiting for a state); a step that waits
// longer than its limit fails the test and the script closes the menu.
class TScript {
public:
    struct TStep {
        std::function<bool()> Body;
        DWORD Limit;
        std::string What;
    };
    void Then(std::string What, std::function<void()> F)
    {
        Steps.push_back({[F] {
                             F();
                             return true;
                         },
                         0, std::move(What)});
    }
    void WaitFor(std::string What, std::function<bool()> F, DWORD LimitMs = 3000)
    {
        Steps.push_back({std::move(F), LimitMs, std::move(What)});
    }
    void Start(UINT Period = 20)
    {
        Current = this;
        Index = 0;
        StepStart = GetTickCount();
        Timer = SetTimer(nullptr, 0, Period, &Tick);
    }
    void Stop()
    {
        if (Timer) KillTimer(nullptr, Timer);
        Timer = 0;
        if (Current == this) Current = nullptr;
    }
    ~TScript() { Stop(); }
    bool Finished() const { return Index >= Steps.size(); }
    std::vector<std::string> Failures;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        TScript* S = Current;
        if (!S || S->Running) return;
        S->Running = true;
        while (S->Index < S->Steps.size()) {
            TStep& St = S->Steps[S->Index];
            if (St.Body()) {
                ++S->Index;
                S->StepStart = GetTickCount();
                if (S->Index < S->Steps.size() && S->Steps[S->Index].Limit) break;   // give a wait a tick
                continue;
            }
            if (GetTickCount() - S->StepStart > St.Limit) {
                S->Failures.push_back("timed out: " + St.What);
                S->Index = S->Steps.size();
                if (TQuickPopupMenu* M = ActiveQuickMenu()) M->CloseWindow(nullptr);
            }
            break;
        }
        if (S->Finished()) S->Stop();
        S->Running = false;
    }
    static inline TScript* Current = nullptr;
    std::vector<TStep> Steps;
    size_t Index = 0;
    DWORD StepStart = 0;
    UINT_PTR Timer = 0;
    bool Running = false;
};

}  // namespace menutest
