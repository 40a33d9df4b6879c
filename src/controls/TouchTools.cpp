/*
 * Turns the touch inputs of a window message into DoTouch calls on the controls under the fingers.
 * ProcessTouch reads the inputs, Update merges each into the contact list, Deliver calls the
 * controls, and Prune drops ended contacts and readies the rest for the next message. Contacts of
 * one control stay adjacent in the list, because Deliver hands them over as one range. DoTouch may
 * free controls or run a message loop, so freed controls are only cleared from the list and FDepth
 * holds back pruning during a delivery. TouchStartup has to run first, since it binds the system
 * functions used here.
 */
#include "controls/TouchTools.h"

#include "base/Debug.h"
#include "controls/QuickMenuSeam.h"
#include "formlib/Forms.h"
#include "system/OptionalFunctions.h"
#include "display/InputDevice_win.h"

#include <cmath>
#include <vector>

TTouchEngine* TouchEngine = nullptr;
// Major version in the high byte, minor in the low one: 6.2 becomes 0x602. Zero means not read,
// and fails every minimum-version test.
uint32_t TouchSystemVersion = 0;

namespace {

constexpr uint32_t FlagBits = 0x1F;   // move, down, up, in range, primary
constexpr int TouchInputSize = 48;    // sizeof(TOUCHINPUT) on x64
// GetTouchInputInfo rejects a wrong structure size, so a build where the size differs stops here.
static_assert(sizeof(TOUCHINPUT) == TouchInputSize);

// True for a contact that hovers without touching. Update looks up its target as for a down, and
// Prune removes it after the delivery.
bool OnlyInRange(uint32_t State)
{
    return (State & (TOUCHEVENTF_MOVE | TOUCHEVENTF_DOWN | TOUCHEVENTF_UP)) == 0 && (State & TOUCHEVENTF_INRANGE);
}

uint32_t ReadSystemVersion()
{
    // GetVersionEx answers what the manifest allows; the kernel's own
    // record tells the truth.
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW V{};
    V.dwOSVersionInfoSize = sizeof(V);
    if (HMODULE N = GetModuleHandleW(L"ntdll")) {
        auto* F = reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(N, "RtlGetVersion")));
        if (F && F(&V) == 0) return (V.dwMajorVersion << 8) | (V.dwMinorVersion & 0xFF);
    }
    return 0;
}

} // namespace

TTouchEngine::TTouchEngine(TComponent* AOwner) : TComponent(AOwner) {}

// The controls and the window still hold this engine for their free notifications, so it must
// withdraw before it goes.
TTouchEngine::~TTouchEngine()
{
    Destroying();
    for (int32_t I = 0; I < FContacts.Count(); ++I)
        if (At(I)->Control) RemoveFreeNotification(At(I)->Control);
    if (FWindow) RemoveFreeNotification(FWindow);
}

void TTouchEngine::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Only cleared: a delivery may be walking the list right now.
    for (int32_t I = 0; I < FContacts.Count(); ++I)
        if (At(I)->Control == AComponent) At(I)->Control = nullptr;
    if (FWindow == AComponent) FWindow = nullptr;
    // Messages can nest, so each running ProcessTouch on the window has to learn that it is gone,
    // not just the innermost.
    for (TWatch* W = FWatch; W; W = W->Outer)
        if (W->Window == AComponent) W->Gone = true;
}

int32_t TTouchEngine::Find(DWORD ID) const
{
    for (int32_t I = 0; I < FContacts.Count(); ++I)
        if (At(I)->ID == ID) return I;
    return -1;
}

bool TTouchEngine::Tracked(const TControl* C) const
{
    for (int32_t I = 0; I < FContacts.Count(); ++I)
        if (At(I)->Control == C) return true;
    return false;
}

// Withdraws the free notification once no contact, current window or running ProcessTouch refers
// to the control. Callers must remove their own reference first, or it still counts as in use.
void TTouchEngine::Untrack(TControl* C)
{
    if (!C || C == FWindow || Tracked(C)) return;
    for (TWatch* W = FWatch; W; W = W->Outer)
        if (W->Window == C) return;
    RemoveFreeNotification(C);
}

void TTouchEngine::SetWindow(TWinControl* Window)
{
    if (Window == FWindow) return;
    TWinControl* Old = FWindow;
    // Replaced before Untrack, which would otherwise take the old window for the current one and
    // keep its notification.
    FWindow = Window;
    if (Window) FreeNotification(Window);
    Untrack(Old);
}

void TTouchEngine::Update(const TOUCHINPUT& Input)
{
    // Hundredths of a physical pixel: the integer point is converted to
    // logical pixels, the fraction kept as it is.
    const double PX = Input.x * 0.01, PY = Input.y * 0.01;
    // Floor, not truncation, keeps the fraction between 0 and 1 left of the origin too: x = -150
    // gives -1.5, so -2 and 0.5.
    POINT P{LONG(std::floor(PX)), LONG(std::floor(PY))};
    const float FX = float(PX - P.x), FY = float(PY - P.y);
    if (OptionalFunctions.PhysicalToLogicalPoint && FWindow && FWindow->HandleAllocated())
        OptionalFunctions.PhysicalToLogicalPoint(FWindow->Handle(), &P);

    int32_t I = Find(Input.dwID);
    if (I >= 0 && !(At(I)->State & tcDelivered) && FDepth == 0) {
        // The same finger twice in one message: what the first input said
        // is delivered before the second overwrites it.
        Deliver();
        Prune();
        // Prune may have deleted or shifted entries, so the old index no longer holds.
        I = Find(Input.dwID);
    }
    const uint32_t Flags = Input.dwFlags;
    // The target is chosen on a down or a hover only. Moves and the up stay with the control where
    // the finger landed, even outside its bounds.
    if ((Flags & TOUCHEVENTF_DOWN) || OnlyInRange(Flags)) {
        TControl* Found = FindDragTarget(TPoint{P.x, P.y}, false);
        if (Found && !(Found->ControlStyle & csTouch)) Found = nullptr;
        if (I >= 0 && At(I)->Control != Found) {
            // The finger now belongs elsewhere: it joins that control's group.
            TControl* Was = At(I)->Control;
            FContacts.Delete(I);
            Untrack(Was);
            I = -1;
        }
        if (I < 0) {
            if (!Found) return;
            uint32_t Mark = 0;
            int32_t After = -1;
            // Finds the last contact of the same control. With contacts A, A, B a new finger on A
            // goes in at index 2, which keeps A's range unbroken.
            for (int32_t J = 0; J < FContacts.Count(); ++J)
                if (At(J)->Control == Found) After = J;
            if (After < 0) {
                // The first contact of a control carries tcNew, and the free notification is
                // requested with it, not again for further fingers.
                Mark = tcNew;
                FreeNotification(Found);
            }
            auto* C = static_cast<TTouchContact*>(FContacts.Insert(After < 0 ? FContacts.Count() : After + 1));
            *C = TTouchContact{Found, Input.dwID, 0, Mark, -1.f, -1.f, -1.f, -1.f};
            I = After < 0 ? FContacts.Count() - 1 : After + 1;
        }
    }
    // A move or up of a finger that never landed on a touch control ends here.
    if (I < 0) return;
    TTouchContact& C = *At(I);
    if (!C.Control) return;
    const TPoint Local = C.Control->ScreenToClient(TPoint{P.x, P.y});
    const float X = float(Local.X) + FX, Y = float(Local.Y) + FY;
    float CX = -1.f, CY = -1.f;
    if (Input.dwMask & TOUCHINPUTMASKF_CONTACTAREA) {
        CX = float(Input.cxContact * 0.01);
        CY = float(Input.cyContact * 0.01);
    }
    // Compared before the fields are overwritten. A down (0xA) becomes a move (0x9) in Prune, so a
    // following 0x9 at the same point counts as unchanged.
    const bool Same = (C.State & FlagBits) == (Flags & FlagBits) && C.X == X && C.Y == Y && C.CX == CX && C.CY == CY;
    C.Time = Input.dwTime;
    C.X = X;
    C.Y = Y;
    C.CX = CX;
    C.CY = CY;
    // Leaving out tcDelivered marks the contact as pending again, while tcNew is carried over from
    // the old state.
    C.State = (Flags & ~(tcNew | tcDelivered | tcUnchanged)) | (C.State & tcNew) | (Same ? uint32_t(tcUnchanged) : 0u);
}

void TTouchEngine::Deliver()
{
    ++FDepth;
    // DoTouch finds its contacts through FStart and FCount. A nested delivery overwrites both, so
    // they are restored for the outer one.
    const int32_t SavedStart = FStart, SavedCount = FCount;
    int32_t I = 0;
    // Count is read anew every step: DoTouch may free controls (their
    // contacts lose the control) or run a message loop.
    while (I < FContacts.Count()) {
        TControl* Control = At(I)->Control;
        int32_t End = I + 1;
        while (End < FContacts.Count() && At(End)->Control == Control) ++End;
        bool Changed = false;
        // One changed finger is enough to deliver the control's whole group; a group without
        // changes is skipped.
        for (int32_t J = I; J < End; ++J)
            if (!(At(J)->State & tcUnchanged)) Changed = true;
        if (Control && Changed) {
            FStart = I;
            FCount = End - I;
            // An exception from one control is reported here, so the remaining groups are still
            // delivered and FDepth is lowered again.
            try {
                Control->DoTouch();
            } catch (...) {
                ReportException(L"touch delivery");
            }
        }
        I = End;
    }
    FStart = SavedStart;
    FCount = SavedCount;
    --FDepth;
}

void TTouchEngine::Prune()
{
    if (FDepth > 0) return;   // the outer delivery prunes
    // Runs backwards so that a deletion does not shift entries still to be visited.
    for (int32_t I = FContacts.Count() - 1; I >= 0; --I) {
        TTouchContact& C = *At(I);
        if (!C.Control) {
            FContacts.Delete(I);
            continue;
        }
        if (!(C.State & TOUCHEVENTF_UP) && !OnlyInRange(C.State)) {
            C.State |= tcDelivered;
            // The finger may be delivered again because another one on the control changed; it
            // must not then report a second down.
            if (C.State & TOUCHEVENTF_DOWN) C.State = (C.State & ~uint32_t(TOUCHEVENTF_DOWN)) | TOUCHEVENTF_MOVE;
            continue;
        }
        TControl* Control = C.Control;
        // Read before the deletion, after which C no longer refers to this contact.
        const bool WasUp = C.State & TOUCHEVENTF_UP;
        FContacts.Delete(I);
        if (WasUp) Untrack(Control);
    }
}

// Returns false when Window was freed during the delivery; the caller must then not touch it any
// more.
bool TTouchEngine::ProcessTouch(TWinControl* Window, TMessage& Message)
{
    const auto Handle = reinterpret_cast<HTOUCHINPUT>(Message.LParam);
    TWatch Watch{Window, false, FWatch};
    try {
        SetWindow(Window);
        FWatch = &Watch;
        // The count comes from the message: a zero reads nothing, and no
        // more inputs are read than a system can report.
        UINT Count = LOWORD(Message.WParam);
        if (Count > MaxTouchInputs) Count = MaxTouchInputs;
        if (Count > 0 && OptionalFunctions.GetTouchInputInfo) {
            std::vector<TOUCHINPUT> Inputs(Count);
            if (OptionalFunctions.GetTouchInputInfo(Handle, Count, Inputs.data(), TouchInputSize)) {
                for (const TOUCHINPUT& In : Inputs) Update(In);
                Deliver();
                Prune();
            }
        }
    } catch (...) {
        ReportException(L"touch input");
    }
    // Placed after the catch, so the watch, a local of this call, is unlinked and the handle
    // closed on failure as well.
    FWatch = Watch.Outer;
    if (OptionalFunctions.CloseTouchInputHandle) OptionalFunctions.CloseTouchInputHandle(Handle);
    return !Watch.Gone;
}

// A repeated call keeps the existing engine and a version already set.
void TouchStartup()
{
    BindTouchFunctions();
    DetectInputDevice();
    if (!TouchSystemVersion) TouchSystemVersion = ReadSystemVersion();
    if (!TouchEngine) TouchEngine = new TTouchEngine(nullptr);
}

void TouchShutdown()
{
    delete TouchEngine;
    TouchEngine = nullptr;
}

TShiftState TouchShiftState() { return KeyboardStateToShiftState() | ssLeft | ssTouch | ssCommand; }

bool RegisterForTouch(HWND Wnd)
{
    if (!Wnd || !OptionalFunctions.RegisterTouchWindow) return false;
    return OptionalFunctions.RegisterTouchWindow(Wnd, 0) != FALSE;
}

// Changes the registration only when it differs from what the control accepts, so it can be called
// repeatedly.
void FollowTouchAcceptance(HWND Wnd, bool Accepts)
{
    // The four other functions are bound whenever RegisterTouchWindow is.
    if (!Wnd || !OptionalFunctions.RegisterTouchWindow) return;
    ULONG Flags = 0;
    const bool Registered = OptionalFunctions.IsTouchWindow(Wnd, &Flags) != FALSE;
    if (Accepts && !Registered) RegisterForTouch(Wnd);
    else if (!Accepts && Registered) OptionalFunctions.UnregisterTouchWindow(Wnd);
}

bool RegisterForTouchHitTesting(HWND Wnd)
{
    // 0x602 is Windows 8, the first version with touch hit testing.
    if (!Wnd || TouchSystemVersion < 0x602 || !OptionalFunctions.RegisterTouchHitTestingWindow) return false;
    return OptionalFunctions.RegisterTouchHitTestingWindow(Wnd, TOUCH_HIT_TESTING_CLIENT) != FALSE;
}

// Gestures are blocked only while a menu is open that an outside click does not close, and not for
// the menu's own window.
bool BlockGesturesForMenu(HWND Wnd, const TCustomForm* Form)
{
    if (!QuickMenus::IsMenuOpen()) return false;
    if (Form && QuickMenus::IsMenuWindow(Form)) return false;
    if (QuickMenus::CloseIfClickAnyOutside()) return false;
    // ID 0 with only the block field set to 1 turns off all gestures for the window.
    GESTURECONFIG Config{0, 0, 1};
    if (OptionalFunctions.SetGestureConfig) OptionalFunctions.SetGestureConfig(Wnd, 0, 1, &Config, sizeof(Config));
    return true;
}

// Without toFlickFallbackKeys the manager is left as it is; with it, its gestures are cleared and
// igoParentPassthrough alone is taken out of the options.
void ApplyParentTabletOptions(TTouchManager* Touch)
{
    if (!Touch || !(Touch->TabletOptions & toFlickFallbackKeys)) return;
    Touch->InteractiveGestures = 0;
    Touch->InteractiveGestureOptions &= ~TInteractiveGestureOptions(igoParentPassthrough);
}
