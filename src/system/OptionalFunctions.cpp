/*
 * Looks up system functions by name into one shared record and wraps the calls so that an empty
 * slot leads to a fallback. OptionalFunctionsStartup and BindTouchFunctions fill separate sets of
 * slots, and OptionalFunctionsShutdown empties them all. The wrappers read the record at each
 * call, so they give fallbacks before the start-up and follow ReplaceOptionalFunctions at once.
 */
#include "system/OptionalFunctions.h"

TOptionalFunctions OptionalFunctions;

namespace {

HMODULE DwmLibrary = nullptr;
HMODULE ShcoreLibrary = nullptr;

// Overwrites Slot in every case: a null Module or an unknown name stores null, so running a
// binding again leaves no stale pointer.
template <class F>
void Find(F*& Slot, HMODULE Module, const char* Name)
{
    Slot = Module ? reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(Module, Name))) : nullptr;
}

} // namespace

void OptionalFunctionsStartup()
{
    // With 8-byte handles this is 4 + 4 + 8 + 4 and 4 bytes of tail padding, the layout the system
    // reads.
    static_assert(sizeof(TDwmBlurBehind) == 24);
    TOptionalFunctions& F = OptionalFunctions;
    // System libraries come from the system folder only: a bare name would
    // also be looked for in the current folder.
    if (!DwmLibrary) DwmLibrary = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    Find(F.DwmIsCompositionEnabled, DwmLibrary, "DwmIsCompositionEnabled");
    Find(F.DwmEnableBlurBehindWindow, DwmLibrary, "DwmEnableBlurBehindWindow");
    Find(F.DwmGetCompositionTimingInfo, DwmLibrary, "DwmGetCompositionTimingInfo");
    Find(F.DwmExtendFrameIntoClientArea, DwmLibrary, "DwmExtendFrameIntoClientArea");

    // GetModuleHandleW takes no reference on user32, so the shutdown has nothing to free for it.
    HMODULE User = GetModuleHandleW(L"user32");
    Find(F.IsProcessDPIAware, User, "IsProcessDPIAware");
    Find(F.LogicalToPhysicalPoint, User, "LogicalToPhysicalPoint");
    Find(F.PhysicalToLogicalPoint, User, "PhysicalToLogicalPoint");
    Find(F.GetPhysicalCursorPos, User, "GetPhysicalCursorPos");
    Find(F.SetPhysicalCursorPos, User, "SetPhysicalCursorPos");
    Find(F.EvaluateProximityToRect, User, "EvaluateProximityToRect");
    Find(F.PackTouchHitTestingProximityEvaluation, User, "PackTouchHitTestingProximityEvaluation");

    // The null test keeps a repeated start-up from taking a second reference, which the single
    // FreeLibrary at shutdown would not release.
    if (!ShcoreLibrary) ShcoreLibrary = LoadLibraryExW(L"SHCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    Find(F.GetDpiForMonitor, ShcoreLibrary, "GetDpiForMonitor");
}

void BindTouchFunctions()
{
    TOptionalFunctions& F = OptionalFunctions;
    HMODULE User = GetModuleHandleW(L"user32");
    Find(F.GetTouchInputInfo, User, "GetTouchInputInfo");
    Find(F.CloseTouchInputHandle, User, "CloseTouchInputHandle");
    Find(F.RegisterTouchWindow, User, "RegisterTouchWindow");
    Find(F.UnregisterTouchWindow, User, "UnregisterTouchWindow");
    Find(F.IsTouchWindow, User, "IsTouchWindow");
    // Registering without a way to read, close or undo is no use.
    if (!F.GetTouchInputInfo || !F.CloseTouchInputHandle || !F.UnregisterTouchWindow || !F.IsTouchWindow)
        F.RegisterTouchWindow = nullptr;
    // These two keep their own lookup results, whatever the check above decided.
    Find(F.RegisterTouchHitTestingWindow, User, "RegisterTouchHitTestingWindow");
    Find(F.SetGestureConfig, User, "SetGestureConfig");
}

void OptionalFunctionsShutdown()
{
    // Emptied before the libraries are freed, so no slot points into unloaded code. This clears
    // the user32 and touch slots as well; the touch ones need BindTouchFunctions to come back.
    OptionalFunctions = TOptionalFunctions();
    if (DwmLibrary) FreeLibrary(DwmLibrary);
    if (ShcoreLibrary) FreeLibrary(ShcoreLibrary);
    DwmLibrary = nullptr;
    ShcoreLibrary = nullptr;
}

// Swaps only the slots, not the library handles. Passing the returned record back in restores the
// earlier state.
TOptionalFunctions ReplaceOptionalFunctions(const TOptionalFunctions& Value)
{
    TOptionalFunctions Old = OptionalFunctions;
    OptionalFunctions = Value;
    return Old;
}

bool DwmAvailable() { return OptionalFunctions.DwmIsCompositionEnabled != nullptr; }

bool IsCompositionEnabled()
{
    if (!OptionalFunctions.DwmIsCompositionEnabled) return false;
    BOOL Enabled = FALSE;
    // A failed query counts as composition being off, so the blur and glass wrappers then do
    // nothing.
    if (FAILED(OptionalFunctions.DwmIsCompositionEnabled(&Enabled))) return false;
    return Enabled != FALSE;
}

bool EnableBlurBehind(HWND Wnd, bool Enable, bool TransitionOnMaximize, HRGN Region)
{
    if (!OptionalFunctions.DwmEnableBlurBehindWindow || !IsCompositionEnabled()) return false;
    TDwmBlurBehind B{};
    // Both flags are set even for false values, so that turning blur or the transition off is sent
    // to the system too.
    B.dwFlags = DWM_BB_ENABLE_ | DWM_BB_TRANSITIONONMAXIMIZED_;
    B.fEnable = Enable ? -1 : 0;
    B.fTransitionOnMaximized = TransitionOnMaximize ? -1 : 0;
    B.hRgnBlur = nullptr;
    // 1 is a marker and not a real region handle, so it must not reach the system. EnableBlur
    // passes it to ask for blur without a region.
    if (Region != nullptr && Region != reinterpret_cast<HRGN>(1)) {
        B.dwFlags |= DWM_BB_BLURREGION_;
        B.hRgnBlur = Region;
    }
    return OptionalFunctions.DwmEnableBlurBehindWindow(Wnd, &B) >= 0;
}

bool EnableBlur(HWND Wnd, bool Enable) { return EnableBlurBehind(Wnd, Enable, false, reinterpret_cast<HRGN>(1)); }

int GlassFormFlags = 0;

bool ExtendGlassFrame(HWND Wnd, const MARGINS& Margins)
{
    // Composition is queried afresh at each call, so the answer follows a change made while the
    // program runs.
    if (!OptionalFunctions.DwmExtendFrameIntoClientArea || !IsCompositionEnabled()) return false;
    return OptionalFunctions.DwmExtendFrameIntoClientArea(Wnd, &Margins) >= 0;
}

HRESULT GetCompositionTimingInfo(HWND Wnd, void* Info)
{
    if (!OptionalFunctions.DwmGetCompositionTimingInfo) return E_NOTIMPL;
    return OptionalFunctions.DwmGetCompositionTimingInfo(Wnd, Info);
}

void LogicalToPhysicalPoint(HWND Wnd, POINT& Point)
{
    // The function's BOOL answer is not passed on; the caller just gets the point as the call left
    // it.
    if (OptionalFunctions.LogicalToPhysicalPoint) OptionalFunctions.LogicalToPhysicalPoint(Wnd, &Point);
}

bool GetPhysicalCursor(POINT& Point)
{
    if (OptionalFunctions.GetPhysicalCursorPos) return OptionalFunctions.GetPhysicalCursorPos(&Point) != FALSE;
    return GetCursorPos(&Point) != FALSE;
}

bool SetPhysicalCursor(int X, int Y)
{
    if (OptionalFunctions.SetPhysicalCursorPos) return OptionalFunctions.SetPhysicalCursorPos(X, Y) != FALSE;
    return SetCursorPos(X, Y) != FALSE;
}

bool EvaluateProximity(const RECT& Box, const TOUCH_HIT_TESTING_INPUT& Input,
                       TOUCH_HIT_TESTING_PROXIMITY_EVALUATION& Eval)
{
    if (OptionalFunctions.EvaluateProximityToRect)
        return OptionalFunctions.EvaluateProximityToRect(&Box, &Input, &Eval) != FALSE;
    // PtInRect leaves out the right and bottom edges. For a Box from 0,0 to 10,10 the point 9,9
    // scores 0 and the point 10,10 scores 4095.
    bool Inside = PtInRect(&Box, Input.point) != FALSE;
    Eval.score = Inside ? TOUCH_HIT_TESTING_PROXIMITY_CLOSEST : TOUCH_HIT_TESTING_PROXIMITY_FARTHEST;
    Eval.adjustedPoint = Input.point;
    // True even for a point outside Box, so callers must compare scores to tell a hit from a miss.
    return true;
}

LRESULT PackProximityEvaluation(const TOUCH_HIT_TESTING_INPUT& Input,
                                const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION& Eval)
{
    if (!OptionalFunctions.PackTouchHitTestingProximityEvaluation) return TOUCH_HIT_TESTING_DEFAULT;
    return OptionalFunctions.PackTouchHitTestingProximityEvaluation(&Input, &Eval);
}
