/*
 * Replaces the system's touch functions with fakes whose answers and call records live in the
 * static lists of TFakeTouch. Slots builds a function table holding the fakes but does not install
 * it; the test does that before messages arrive. Post files the inputs under a new handle and
 * queues the message, and the receiver's later calls look that handle up in Inputs. The lists
 * outlive a test, so Reset has to run between tests.
 */
#include "TouchFake.h"

#include <algorithm>

namespace {

// Reset leaves this counter alone, so a late message from an earlier test cannot match a new
// handle.
uintptr_t NextHandle = 0x1000;

BOOL WINAPI GetInfo(HTOUCHINPUT H, UINT Count, TOUCHINPUT* Out, int Size)
{
    TFakeTouch::AskedCounts.push_back(Count);
    auto It = TFakeTouch::Inputs.find(H);
    // The last condition keeps back() below off an empty vector. Asking for 3 of 2 inputs yields
    // the second one twice.
    if (It == TFakeTouch::Inputs.end() || Size != int(sizeof(TOUCHINPUT)) || (It->second.empty() && Count)) return FALSE;
    // As the system does: the caller's buffer is filled to the count it gave.
    for (UINT I = 0; I < Count; ++I) Out[I] = I < It->second.size() ? It->second[I] : It->second.back();
    return TRUE;
}

BOOL WINAPI Close(HTOUCHINPUT H)
{
    TFakeTouch::Closed.push_back(H);
    return TRUE;
}

BOOL WINAPI Register(HWND W, ULONG)
{
    TFakeTouch::Registered.push_back(W);
    return TRUE;
}

BOOL WINAPI Unregister(HWND W)
{
    TFakeTouch::Unregistered.push_back(W);
    return TRUE;
}

// Registered more often than unregistered.
BOOL WINAPI IsTouch(HWND W, ULONG*)
{
    // A window registered twice and unregistered once still counts as a touch window.
    return std::count(TFakeTouch::Registered.begin(), TFakeTouch::Registered.end(), W) >
           std::count(TFakeTouch::Unregistered.begin(), TFakeTouch::Unregistered.end(), W);
}

BOOL WINAPI RegisterHitTesting(HWND W, ULONG V)
{
    TFakeTouch::HitTesting.emplace_back(W, V);
    return TRUE;
}

BOOL WINAPI SetGesture(HWND W, DWORD, UINT Count, GESTURECONFIG* C, UINT)
{
    TFakeTouch::Gestures.emplace_back(W, Count && C ? *C : GESTURECONFIG{});
    return TRUE;
}

BOOL WINAPI Evaluate(const RECT* Box, const TOUCH_HIT_TESTING_INPUT*, TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* E)
{
    // Taken before the push, so the first evaluation gets Scores[0]. The index also goes into
    // adjustedPoint.y, which tells a test whose evaluation came back.
    const size_t I = TFakeTouch::Evaluated.size();
    TFakeTouch::Evaluated.push_back(*Box);
    E->score = I < TFakeTouch::Scores.size() ? TFakeTouch::Scores[I] : 2000;
    E->adjustedPoint = {Box->left, LONG(I)};
    return TRUE;
}

LRESULT WINAPI Pack(const TOUCH_HIT_TESTING_INPUT*, const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* E)
{
    TFakeTouch::Packed.push_back(*E);
    // The score stays recognisable in the result: 2000 gives 0x57D0.
    return 0x5000 + E->score;
}

}   // namespace

void TFakeTouch::Reset()
{
    Inputs.clear();
    Scores.clear();
    AskedCounts.clear();
    Closed.clear();
    Registered.clear();
    Unregistered.clear();
    HitTesting.clear();
    Gestures.clear();
    Evaluated.clear();
    Packed.clear();
}

std::vector<HWND> TFakeTouch::GestureWindows()
{
    std::vector<HWND> Windows;
    for (const auto& G : Gestures) Windows.push_back(G.first);
    return Windows;
}

TOptionalFunctions TFakeTouch::Slots(bool WithProximity)
{
    // Starts from the current table, so slots not replaced here keep their functions.
    TOptionalFunctions F = OptionalFunctions;
    F.GetTouchInputInfo = GetInfo;
    F.CloseTouchInputHandle = Close;
    F.RegisterTouchWindow = Register;
    F.UnregisterTouchWindow = Unregister;
    F.IsTouchWindow = IsTouch;
    F.RegisterTouchHitTestingWindow = RegisterHitTesting;
    F.SetGestureConfig = SetGesture;
    F.PhysicalToLogicalPoint = nullptr;
    if (WithProximity) {
        F.EvaluateProximityToRect = Evaluate;
        F.PackTouchHitTestingProximityEvaluation = Pack;
    }
    return F;
}

HTOUCHINPUT TFakeTouch::Post(HWND W, const std::vector<TOUCHINPUT>& In, WPARAM Count)
{
    auto H = reinterpret_cast<HTOUCHINPUT>(NextHandle++);
    // Stored before posting, so the handle is known once the message is handled. Close does not
    // remove the entry.
    Inputs[H] = In;
    PostMessageW(W, WM_TOUCH, Count == WPARAM(-1) ? In.size() : Count, reinterpret_cast<LPARAM>(H));
    return H;
}
