#include "Pump.h"

namespace {

// Takes one waiting message and dispatches it; false when none waits or it
// was a quit request, which is put back (Quit tells which).
bool DispatchOne(bool& Quit)
{
    MSG M;
    if (!PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) return false;
    if (M.message == WM_QUIT) {
        PostQuitMessage(int(M.wParam));
        Quit = true;
        return false;
    }
    TranslateMessage(&M);
    DispatchMessageW(&M);
    return true;
}

}   // namespace

bool PumpMessages()
{
    bool Quit = false;
    while (DispatchOne(Quit)) {
    }
    return !Quit;
}

bool PumpUntil(const std::function<bool()>& Done, DWORD Ms)
{
    const ULONGLONG End = GetTickCount64() + Ms;
    bool Quit = false;
    for (;;) {
        // Done is asked after every message: a test that counts what
        // arrives stops at the state it waits for, not a queue later.
        while (DispatchOne(Quit))
            if (Done && Done()) return true;
        if (Done && Done()) return true;
        const ULONGLONG Now = GetTickCount64();
        if (Quit || Now >= End) return false;
        // Wakes at the next message, or soon enough for a state that
        // another thread or the clock changes.
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(End - Now < 2 ? End - Now : 2), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void PumpFor(DWORD Ms)
{
    PumpUntil(nullptr, Ms);
}
