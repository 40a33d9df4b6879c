// A plain Win32 window of "another program" (the host, a foreign window),
// which records the input that reaches it: the keyboard and the mouse
// messages in their order, and the keys. It answers the keys and the wheel
// itself, as a program that takes them would; the rest goes on to
// DefWindowProc.
#pragma once

#include <windows.h>

#include <vector>

// A window of that class that records nothing, for a test that destroys it
// itself.
HWND CreateForeignWindow(int X, int Y, int W, int H, DWORD Style = WS_POPUP | WS_VISIBLE, DWORD ExStyle = 0);

class TRecordingWindow {
public:
    explicit TRecordingWindow(int X = 50, int Y = 50, int W = 400, int H = 300,
                              DWORD Style = WS_POPUP | WS_VISIBLE, DWORD ExStyle = 0);
    ~TRecordingWindow();
    TRecordingWindow(const TRecordingWindow&) = delete;
    TRecordingWindow& operator=(const TRecordingWindow&) = delete;

    // Brings the window to the front with the keyboard focus.
    void TakeFocus();
    bool Received(UINT Msg) const;
    void Clear();

    HWND Handle = nullptr;
    std::vector<UINT> Messages;   // keyboard and mouse messages
    std::vector<WPARAM> Keys;     // the virtual keys of the key messages

private:
    static LRESULT CALLBACK Proc(HWND W, UINT Msg, WPARAM WP, LPARAM LP);
};
