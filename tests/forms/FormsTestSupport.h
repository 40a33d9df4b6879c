// What the panel and form tests share: the modules they need, a foreign
// window that records what reaches it, and pixel reading.
#pragma once

#include "controls/QuickControls.h"
#include "formlib/Application.h"
#include "forms/WPControl.h"
#include "forms/WPForms.h"
#include "graphics/DIBmp.h"
#include "text/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

inline void StartFormsModules()
{
    FormLibStartup();
    CreateDispMetrics();
    DIBmpStartup();
    RegisterFormClasses();
    FormsStartup();
}

// A plain Win32 window of "another program": it records the keys and
// wheel turns it receives.
struct TForeignWindow {
    static inline std::vector<UINT> Messages;
    static inline std::vector<WPARAM> Keys;

    static LRESULT CALLBACK Proc(HWND W, UINT Msg, WPARAM WP, LPARAM LP)
    {
        if (Msg == WM_KEYDOWN || Msg == WM_KEYUP || Msg == WM_SYSKEYDOWN || Msg == WM_MOUSEWHEEL) {
            Messages.push_back(Msg);
            if (Msg != WM_MOUSEWHEEL) Keys.push_back(WP);
            return 0;
        }
        return DefWindowProcW(W, Msg, WP, LP);
    }

    TForeignWindow(int X = 50, int Y = 50, int W = 400, int H = 300)
    {
        static bool Registered = false;
        if (!Registered) {
            WNDCLASSW C{};
            C.lpfnWndProc = &Proc;
            C.hInstance = GetModuleHandleW(nullptr);
            C.lpszClassName = L"ForeignHostWindow";
            RegisterClassW(&C);
            Registered = true;
        }
        Messages.clear();
        Keys.clear();
        Handle = CreateWindowExW(0, L"ForeignHostWindow", L"host", WS_POPUP | WS_VISIBLE, X, Y, W, H, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    ~TForeignWindow() { DestroyWindow(Handle); }
    HWND Handle = nullptr;
};

// The pixel word (0xAARRGGBB) at (X, Y), alpha forced opaque.
inline uint32_t PixelAt(TDIB& D, int X, int Y)
{
    return *reinterpret_cast<uint32_t*>(D.ScanLine(Y) + X * 4) | 0xFF000000u;
}

inline void PumpMessages()
{
    MSG M;
    while (PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&M);
        DispatchMessageW(&M);
    }
}
