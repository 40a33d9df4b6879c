#include "BoxWatcher.h"

namespace host {

namespace {

// A dialog-class window of this process: tests run side by side.
HWND OwnBox()
{
    HWND Found = nullptr;
    EnumWindows(
        [](HWND W, LPARAM Out) -> BOOL {
            wchar_t Class[32] = {};
            DWORD Pid = 0;
            GetWindowThreadProcessId(W, &Pid);
            GetClassNameW(W, Class, 32);
            if (Pid != GetCurrentProcessId() || lstrcmpW(Class, L"#32770") != 0) return TRUE;
            *reinterpret_cast<HWND*>(Out) = W;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&Found));
    return Found;
}

} // namespace

BoxWatcher::BoxWatcher(DWORD TimeoutMs) : FThread([this, TimeoutMs] { Watch(TimeoutMs); }) {}

void BoxWatcher::Finish()
{
    FStop = true;
    if (FThread.joinable()) FThread.join();
}

void BoxWatcher::Watch(DWORD TimeoutMs)
{
    const DWORD End = GetTickCount() + TimeoutMs;
    while (!FStop && int(End - GetTickCount()) > 0) {
        if (HWND Box = OwnBox()) {
            wchar_t Buffer[256] = {};
            GetWindowTextW(Box, Buffer, 256);
            Caption = Buffer;
            Text.clear();
            // The text child may still be on its way.
            for (int I = 0; I < 400 && Text.empty(); ++I) {
                EnumChildWindows(
                    Box,
                    [](HWND Child, LPARAM Self) -> BOOL {
                        wchar_t Class[32] = {}, Text[256] = {};
                        GetClassNameW(Child, Class, 32);
                        GetWindowTextW(Child, Text, 256);
                        if (lstrcmpiW(Class, L"Static") == 0 && Text[0])
                            reinterpret_cast<BoxWatcher*>(Self)->Text = Text;
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(this));
                if (Text.empty()) Sleep(5);
            }
            ++Boxes;
            PostMessageW(Box, WM_CLOSE, 0, 0);
            for (int I = 0; I < 400 && IsWindow(Box); ++I) Sleep(5);
        }
        Sleep(5);
    }
}

} // namespace host
