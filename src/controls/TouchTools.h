// Touch input: the process-wide engine that turns WM_TOUCH into contacts
// grouped by the control under each finger, gesture blocking while a
// toolkit menu is open, and window registration for touch.
//
// Wine has the touch functions but they fail, so everything here goes
// through the slots of OptionalFunctions (tests put fakes there).
#pragma once

#include "formlib/Classes.h"
#include "formlib/Controls.h"
#include "graphics/QuickLists.h"

#include <windows.h>

#include <cstdint>

// State word of a contact: the system's TOUCHEVENTF_… flags in the low
// bits, and three of the engine's own.
enum : uint32_t {
    tcNew = 1u << 29,        // started on its control while no other contact was on it
    tcDelivered = 1u << 30,  // handed to the control at least once
    tcUnchanged = 1u << 31,  // flags, position and size as at the previous delivery
};

// One finger or pen tip. The list's items are 68 bytes; what follows Size
// is reserved.
struct TTouchContact {
    TControl* Control;   // the control it belongs to; null once that control is gone
    DWORD ID;            // the system's touch identifier
    DWORD Time;          // the input's time stamp
    uint32_t State;      // see above
    float X, Y;          // in the control's client coordinates, hundredths of a pixel kept
    float CX, CY;        // contact size in pixels, -1 when the system gives none
};
constexpr int32_t TouchContactSize = 68;
static_assert(sizeof(TTouchContact) <= TouchContactSize);

class TTouchEngine : public TComponent {
public:
    explicit TTouchEngine(TComponent* AOwner = nullptr);
    ~TTouchEngine() override;

    // Handles one WM_TOUCH of Window: reads its inputs, updates the
    // contacts and lets each control with a changed contact react through
    // DoTouch. The input handle is always closed; nothing escapes. False
    // when Window was freed meanwhile: the caller must not touch itself.
    bool ProcessTouch(TWinControl* Window, TMessage& Message);

    // While a control's DoTouch runs: the number of its contacts and the
    // I-th of them (0 <= I < ContactCount(), not checked). Outside DoTouch
    // the count is 0. A contact's Control may turn null during the call
    // when that control is freed.
    int32_t ContactCount() const { return FCount; }
    const TTouchContact& Contact(int32_t I) const { return *At(FStart + I); }

    // The whole list, for tests and diagnostics.
    int32_t TotalContacts() const { return FContacts.Count(); }
    const TTouchContact& ContactAt(int32_t I) const { return *At(I); }
    TWinControl* CurrentWindow() const { return FWindow; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TTouchContact* At(int32_t I) const { return static_cast<TTouchContact*>(FContacts[I]); }
    int32_t Find(DWORD ID) const;
    bool Tracked(const TControl* C) const;
    void Untrack(TControl* C);
    void SetWindow(TWinControl* Window);
    void Update(const TOUCHINPUT& Input);
    void Deliver();
    void Prune();

    TWinControl* FWindow = nullptr;
    TBufList FContacts{TouchContactSize, true};
    int32_t FStart = 0;
    int32_t FCount = 0;
    int32_t FDepth = 0;   // deliveries in progress (DoTouch may run a message loop)
    // The windows whose WM_TOUCH is being handled, innermost first.
    struct TWatch {
        TComponent* Window;
        bool Gone;
        TWatch* Outer;
    };
    TWatch* FWatch = nullptr;
};

// The engine of the process; null before the touch start-up and after its
// shutdown.
extern TTouchEngine* TouchEngine;

// Order 14 of the start-up: binds the touch functions, detects the input
// device and creates the engine. The shutdown frees the engine.
void TouchStartup();
void TouchShutdown();

// The largest input count ProcessTouch reads from one message; the system
// never reports more fingers than this.
constexpr UINT MaxTouchInputs = 256;

// The system version as major * 256 + minor; touch hit-testing is
// registered from 6.2 (0x602) on. Read at start; tests may set it.
extern uint32_t TouchSystemVersion;

// The keyboard shift state plus ssLeft, ssTouch and ssCommand: a mouse call
// that the toolkit makes from touch.
TShiftState TouchShiftState();

// Registers a window that accepts touch for WM_TOUCH (without the slot:
// nothing); answers whether it was registered.
bool RegisterForTouch(HWND Wnd);
// Keeps a window's registration for WM_TOUCH in step with whether it
// accepts touch: a window that stops accepting it is unregistered, so the
// system's touch-to-mouse conversion serves it again.
void FollowTouchAcceptance(HWND Wnd, bool Accepts);
// Registers a window for touch hit-testing when the system is 6.2 or later.
bool RegisterForTouchHitTesting(HWND Wnd);

// The answer to WM_GESTURENOTIFY of a form or a windowed control whose form
// is Form: true when the gestures of Wnd were blocked because a toolkit
// menu is open (the caller answers the message itself), false when the
// platform handles it.
bool BlockGesturesForMenu(HWND Wnd, const TCustomForm* Form);

// The tablet-options notification's part after the platform's handling:
// with toFlickFallbackKeys the interactive gestures are turned off.
void ApplyParentTabletOptions(TTouchManager* Touch);
