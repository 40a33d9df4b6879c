#include "RecordingWindow.h"

#include <algorithm>

namespace {

const wchar_t* ClassName()
{
    static bool Registered = false;
    if (!Registered) {
        WNDCLASSW C{};
        C.lpfnWndProc = DefWindowProcW;
        C.hInstance = GetModuleHandleW(nullptr);
        C.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        C.lpszClassName = L"TestRecordingWindow";
        RegisterClassW(&C);
        Registered = true;
    }
    return L"TestRecordingWindow";
}

}   // namespace

HWND CreateForeignWindow(int X, int Y, int W, int H, DWORD Style, DWORD ExStyle)
{
    return CreateWindowExW(ExStyle, ClassName(), L"host", Style, X, Y, W, H, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TRecordingWindow::TRecordingWindow(int X, int Y, int W, int H, DWORD Style, DWORD ExStyle)
{
    Handle = CreateForeignWindow(X, Y, W, H, Style, ExStyle);
    SetWindowLongPtrW(Handle, GWLP_USERDATA, LONG_PTR(this));
    SetWindowLongPtrW(Handle, GWLP_WNDPROC, LONG_PTR(&Proc));
}

TRecordingWindow::~TRecordingWindow()
{
    DestroyWindow(Handle);
}

void TRecordingWindow::TakeFocus()
{
    SetForegroundWindow(Handle);
    SetFocus(Handle);
}

bool TRecordingWindow::Received(UINT Msg) const
{
    return std::find(Messages.begin(), Messages.end(), Msg) != Messages.end();
}

void TRecordingWindow::Clear()
{
    Messages.clear();
    Keys.clear();
}

LRESULT CALLBACK TRecordingWindow::Proc(HWND W, UINT Msg, WPARAM WP, LPARAM LP)
{
    auto* Self = reinterpret_cast<TRecordingWindow*>(GetWindowLongPtrW(W, GWLP_USERDATA));
    const bool IsKey = Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST;
    const bool IsMouse = Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST;
    if (Self && (IsKey || IsMouse)) {
        Self->Messages.push_back(Msg);
        if (IsKey) Self->Keys.push_back(WP);
    }
    if (IsKey || Msg == WM_MOUSEWHEEL || Msg == WM_MOUSEHWHEEL) return 0;
    return DefWindowProcW(W, Msg, WP, LP);
}
