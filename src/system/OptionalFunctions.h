// Operating-system functions of newer Windows versions, looked up by name at
// start-up so that the library loads where they are missing. Every slot is
// null when its function was not found; the wrappers give the defined
// fallback result then.
#pragma once

#include <windows.h>
#include <uxtheme.h>


struct TOptionalFunctions {
    // "dwmapi", from the system folder
    HRESULT(WINAPI* DwmIsCompositionEnabled)(BOOL* Enabled) = nullptr;
    HRESULT(WINAPI* DwmEnableBlurBehindWindow)(HWND Wnd, const void* BlurBehind) = nullptr;
    HRESULT(WINAPI* DwmGetCompositionTimingInfo)(HWND Wnd, void* TimingInfo) = nullptr;
    // "user32"
    BOOL(WINAPI* IsProcessDPIAware)() = nullptr;
    BOOL(WINAPI* LogicalToPhysicalPoint)(HWND Wnd, POINT* Point) = nullptr;
    BOOL(WINAPI* PhysicalToLogicalPoint)(HWND Wnd, POINT* Point) = nullptr;
    BOOL(WINAPI* GetPhysicalCursorPos)(POINT* Point) = nullptr;
    BOOL(WINAPI* SetPhysicalCursorPos)(int X, int Y) = nullptr;
    // Touch hit-testing of the forms; Wine has neither.
    BOOL(WINAPI* EvaluateProximityToRect)(const RECT* Box, const TOUCH_HIT_TESTING_INPUT* Input,
                                          TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* Eval) = nullptr;
    LRESULT(WINAPI* PackTouchHitTestingProximityEvaluation)(const TOUCH_HIT_TESTING_INPUT* Input,
                                                            const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION* Eval) = nullptr;
    // Touch input (bound by BindTouchFunctions). RegisterTouchWindow stays
    // empty unless the other four were found; Wine has them all, but they
    // fail.
    BOOL(WINAPI* GetTouchInputInfo)(HTOUCHINPUT Input, UINT Count, TOUCHINPUT* Inputs, int Size) = nullptr;
    BOOL(WINAPI* CloseTouchInputHandle)(HTOUCHINPUT Input) = nullptr;
    BOOL(WINAPI* RegisterTouchWindow)(HWND Wnd, ULONG Flags) = nullptr;
    BOOL(WINAPI* UnregisterTouchWindow)(HWND Wnd) = nullptr;
    BOOL(WINAPI* IsTouchWindow)(HWND Wnd, ULONG* Flags) = nullptr;
    // Windows 8 and later: a direct import would keep the library from
    // loading on older systems.
    BOOL(WINAPI* RegisterTouchHitTestingWindow)(HWND Wnd, ULONG Value) = nullptr;
    BOOL(WINAPI* SetGestureConfig)(HWND Wnd, DWORD Reserved, UINT Count, GESTURECONFIG* Config, UINT Size) = nullptr;
    // "SHCore.dll", from the system folder
    HRESULT(WINAPI* GetDpiForMonitor)(HMONITOR Monitor, int DpiType, UINT* DpiX, UINT* DpiY) = nullptr;
    // "dwmapi": the glass frame of the vector forms.
    HRESULT(WINAPI* DwmExtendFrameIntoClientArea)(HWND Wnd, const MARGINS* Margins) = nullptr;
};

extern TOptionalFunctions OptionalFunctions;

// The record DwmEnableBlurBehindWindow takes, laid out as the system's.
struct TDwmBlurBehind {
    DWORD dwFlags;
    BOOL fEnable;
    HRGN hRgnBlur;
    BOOL fTransitionOnMaximized;
};

constexpr DWORD DWM_BB_ENABLE_ = 0x1;
constexpr DWORD DWM_BB_BLURREGION_ = 0x2;
constexpr DWORD DWM_BB_TRANSITIONONMAXIMIZED_ = 0x4;

// Order 4 of the module start-up: fills every slot. The system libraries
// are loaded from the system folder only.
void OptionalFunctionsStartup();
// Fills the touch slots (the touch input's start-up; also safe later).
void BindTouchFunctions();
// Clears every slot and frees the libraries the start-up loaded.
void OptionalFunctionsShutdown();

// False when DwmIsCompositionEnabled is absent or fails.
bool IsCompositionEnabled();
bool DwmAvailable();
// False, with nothing changed, when the function is absent or composition is
// off. A Region of 0 or 1 sends no blur region.
bool EnableBlurBehind(HWND Wnd, bool Enable, bool TransitionOnMaximize, HRGN Region);
bool EnableBlur(HWND Wnd, bool Enable);
// E_NOTIMPL when the function is absent. Info points at the system's
// DWM_TIMING_INFO record with its cbSize set.
HRESULT GetCompositionTimingInfo(HWND Wnd, void* Info);
// Leaves the point unchanged when the function is absent.
void LogicalToPhysicalPoint(HWND Wnd, POINT& Point);
// The cursor position through GetPhysicalCursorPos, or GetCursorPos when it
// is absent; and the same for setting it.
bool GetPhysicalCursor(POINT& Point);
bool SetPhysicalCursor(int X, int Y);

// The system's evaluation of how close a touch is to Box. Without the
// function: score 0 (closest) at the touch point when the point lies in Box,
// else the farthest score, 4095, so that a caller picking the lowest score
// still picks a candidate the finger is on.
bool EvaluateProximity(const RECT& Box, const TOUCH_HIT_TESTING_INPUT& Input,
                       TOUCH_HIT_TESTING_PROXIMITY_EVALUATION& Eval);
// The answer to WM_TOUCHHITTESTING for the best evaluation; without the
// function TOUCH_HIT_TESTING_DEFAULT, which leaves the choice to the system.
LRESULT PackProximityEvaluation(const TOUCH_HIT_TESTING_INPUT& Input,
                                const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION& Eval);

// Tells the system the glass margins of Wnd (all -1 for a full sheet, all
// 0 for none) and so refreshes its frame. False, with nothing changed, when
// the function is absent or composition is off.
bool ExtendGlassFrame(HWND Wnd, const MARGINS& Margins);
// The shared glass setting of the vector forms: bit 0 lets forms inside
// other windows have glass, bit 1 floating (top-level) ones. 0, no glass,
// unless the host or a test sets it.
extern int GlassFormFlags;

// For tests: replaces the slots the wrappers use (a test can empty a slot
// or put a recorder in it) and answers the previous contents.
TOptionalFunctions ReplaceOptionalFunctions(const TOptionalFunctions& Value);
