/*
 * Ties one plug-in instance to its host and to the shared registry, from construction to release.
 * The constructor exchanges requests with the host, enters the instance in the live list and
 * builds its helper objects; Teardown undoes this for both the destructor and a failed
 * constructor. Command shows or hides the editor, which adds or removes animation ticks and the
 * entry in the editor list, or paints the editor into a host record. Requests and hints go out
 * under a THostCallout, so a release made from inside such a call does not idle the modules too
 * early.
 */
#include "framework/VP_NativePlug.h"

#include "controls/QuickControls.h"
#include "formlib/Application.h"
#include "formlib/Forms.h"
#include "graphics/DIBmp.h"
#include "framework/LibraryStartup.h"
#include "framework/PlugHelper.h"
#include "menus/QuickPopup.h"
#include "base/Debug.h"
#include "text/AnimationTimer.h"
#include "system/Progress.h"
#include "base/TextConv.h"

#include <algorithm>
#include <cstdlib>

TNativeVexoPlug::TNativeVexoPlug(intptr_t Tag, TVexoHost* Host) : Host(Host)
{
    this->Tag = Tag;
    try {
        // Request reads Host and Tag, so both must be set before this first call.
        Request(REQ_Construct, 0, 0);
        Registry->LiveList->Add(this);
        Application->MainFormOnTaskBar = true;
        Registry->MainWindow = reinterpret_cast<HWND>(Request(REQ_MainWindow, 0, 0));
        Application->OnGetMainFormHandle = TGetHandleEvent::Bind<&TPlugHelper::GetMainFormHandle>(Registry);
        Application->OnHint = TNotifyEvent::Bind<&TPlugHelper::HintForwarder>(Registry);
        Application->SetHandle(reinterpret_cast<HWND>(Host->ApplicationWindow));
        Application->NoIdleHint = true;
        Renderer = std::make_unique<TAudioRenderer>();
        Renderer->SetSampleRate(44100);
        // The hook is shared, so the newest instance takes it over from the one before.
        ProgressHook = {&NativePlugProgress, this};
        PathManager.emplace(Request(REQ_PathManager, 0, 0));
        if (const char* Text = reinterpret_cast<const char*>(Request(REQ_HostText, 0, 0)))
            HostText = Utf8ToWide(Text);
        KeepTickOnHide = false;
        SideInputs.emplace(this, 0);
        SideOutputs.emplace(this, 1);
    } catch (...) {
        // C++ runs no destructor for an object whose constructor throws, so the list entry and the
        // hook must be undone here.
        Teardown();
        throw;
    }
}

TNativeVexoPlug::~TNativeVexoPlug() { Teardown(); }

void TNativeVexoPlug::Teardown() noexcept
{
    UnregisterAnimationObject(this);
    if (Registry) {
        Registry->LiveList->Remove(this);
        // A released instance must never be reachable through the editor
        // list, whether or not its editor was hidden first; nor may the hint
        // tracker outlive the last shown editor.
        if (Registry->EditorList->IndexOf(this) >= 0) {
            Registry->EditorList->Remove(this);
            if (Registry->EditorList->Count() == 0) UnregisterHintTracker();
        }
        // The hook may name the instance that is going, so it moves to the first one still live,
        // or is emptied after the last.
        if (Registry->LiveList->Count() > 0)
            ProgressHook = {&NativePlugProgress, Registry->LiveInstance(0)};
        else
            ProgressHook = {};
    }
    Renderer.reset();
    if (TCustomForm* F = EditorForm) {
        // Cleared before the delete, so anything that runs while the form is destroyed, such as
        // EditorContains, finds no editor form.
        EditorForm = nullptr;
        try {
            delete F;
        } catch (...) {
            ReportException(L"Freeing the editor");
        }
    }
    ReleaseBuffer();
    PathManager.reset();
    SideInputs.reset();
    SideOutputs.reset();
}

void TNativeVexoPlug::Release()
{
    // Held across both the deletion and the idle check, so no other thread can create an instance
    // between them. After the deletion no member may be touched.
    TLibraryLock Lock;
    GuardedVoid(L"Release", [&] { delete this; });
    // The last instance gives back the system objects of the library's
    // modules, here rather than in DllMain, where the loader lock forbids
    // that work.
    ReleaseWhenIdle();
}

intptr_t TNativeVexoPlug::Command(int32_t Command, intptr_t Index, intptr_t Value)
{
    switch (Command) {
    case CMD_ShowEditor:
        if (Value) ShowEditor();
        else HideEditor();
        return 0;
    case CMD_HostNavigate:
        return HostNavigate(int32_t(Index), int32_t(Value)) ? 1 : 0;
    case CMD_TakePicture:
        if (Value) TakeEditorPicture(*reinterpret_cast<TEditorPicture*>(Value));
        return 0;
    default: return 0;
    }
}

namespace {

void InstanceTick(void* Object, fontcache::AnimTimer*)
{
    GuardedVoid(L"AnimationTick", [&] { static_cast<TNativeVexoPlug*>(Object)->AnimationTick(); });
}

fontcache::TickPair TickOf(TNativeVexoPlug* P) { return {&InstanceTick, P}; }

}  // namespace

void TNativeVexoPlug::ShowEditor()
{
    RefreshSettingsForEditor();
    // The count is tested before this instance is added, so the tracker is registered when the
    // list goes from empty to one editor.
    if (Registry->EditorList->Count() == 0) RegisterHintTracker();
    Registry->EditorList->AddIfAbsent(this);
    RegisterAnimationTick(TickOf(this), false);
}

void TNativeVexoPlug::HideEditor()
{
    // With KeepTickOnHide set, AnimationTick keeps being called while the editor is hidden;
    // Teardown ends it at the latest.
    if (!KeepTickOnHide && AnimationTimer) UnregisterAnimationTick(TickOf(this));
    Registry->EditorList->Remove(this);
    if (Registry->EditorList->Count() == 0 && AnimationTimer) UnregisterHintTracker();
}

void TNativeVexoPlug::TakeEditorPicture(TEditorPicture& Record)
{
    // A record whose Width is already nonzero counts as filled and is left alone.
    if (!EditorHandle || Record.Width != 0) return;
    PictureTaken = true;
    TWinControl* C = FindControl(reinterpret_cast<HWND>(EditorHandle));
    if (!C) return;
    // When the editor's window is not a TQuickWinControl itself, its first direct child of that
    // type is painted; without one, the window itself is.
    if (!dynamic_cast<TQuickWinControl*>(C)) {
        for (int I = 0; I < C->ControlCount(); ++I)
            if (auto* Q = dynamic_cast<TQuickWinControl*>(C->Controls(I))) {
                C = Q;
                break;
            }
    }
    PaintEditorPicture(C, Record);
}

void PaintEditorPicture(TWinControl* C, TEditorPicture& Record)
{
    // A control 500 wide with MaxWidth 200 gives 200; a negative size or limit gives 0.
    const int32_t W = std::max(0, std::min(C->Width(), Record.MaxWidth));
    const int32_t H = std::max(0, std::min(C->Height(), Record.MaxHeight));
    Record.Width = W;
    Record.Height = H;
    // The size is already in the record, so a caller that passes no pixel memory still learns it.
    if (W == 0 || H == 0 || !Record.Pixels) return;
    TDIB* S = AcquireScratchDIB(W, H, false);
    try {
        PaintControlToDIB(C, *S, 0, 0);
        // The host's rows are unpadded and bottom-up.
        std::unique_ptr<TDIB> Wrap(TDIB::CreateOnMemory(Record.Pixels + ptrdiff_t(H - 1) * W * 3, W, H, -3 * W, 24));
        // For W = 2 and H = 3 a row takes 6 bytes: the wrapper starts at byte 12 and steps back 6
        // per row, so the top row lands at 12 and the last at 0.
        S->CopyTo(*Wrap, 0, 0, Bounds(0, 0, W, H));
    } catch (...) {
        // The scratch bitmap goes back on the failing path too, before the caller sees the
        // exception.
        ReleaseScratchDIB(S);
        throw;
    }
    ReleaseScratchDIB(S);
}

bool EditorContains(TNativeVexoPlug* Instance, TControl* Control)
{
    if (!Instance || !Control || !Instance->EditorForm) return false;
    // Ownership by the form settles it without window handles; other controls are judged by their
    // place in the window tree.
    if (Control->Owner() == Instance->EditorForm) return true;
    if (!Instance->EditorHandle) return false;
    auto* W = dynamic_cast<TWinControl*>(Control);
    // A control without a window of its own is judged by its parent's window.
    if (!W) W = Control->Parent();
    if (!W) return false;
    HWND H = W->Handle();
    HWND E = reinterpret_cast<HWND>(Instance->EditorHandle);
    return H && (H == E || IsChild(E, H));
}

void TNativeVexoPlug::HostSlot2() {}

intptr_t TNativeVexoPlug::HostSlot5(int32_t Selector, int32_t Value)
{
    if (Selector == 1) HostSlot5Value = Value;
    return 0;
}

void TNativeVexoPlug::ShowHint(const std::wstring& Text)
{
    std::string Utf8 = WideToUtf8(Text);
    THostCallout Callout;
    Host->Ops->SetHintText(Host, Tag, Utf8.c_str());
}

std::wstring& TNativeVexoPlug::GetNameFolder(std::wstring& Out)
{
    // Without an Info record or a long name, the result is a lone backslash.
    Out = Utf8ToWide(Info && Info->LongName ? Info->LongName : "");
    Out += L'\\';
    return Out;
}

void TNativeVexoPlug::AnimationTick() {}

intptr_t TNativeVexoPlug::Request(int32_t Number, intptr_t Index, intptr_t Value)
{
    // Lives until the host has answered, so a ReleaseWhenIdle reached from inside the request puts
    // off its work.
    THostCallout Callout;
    return Host->Ops->Request(Host, Tag, Number, Index, Value);
}

void TNativeVexoPlug::ReleaseBuffer()
{
    // Buffer must come from the malloc family. Freeing null does nothing, so repeated calls are
    // harmless.
    std::free(Buffer);
    Buffer = nullptr;
    BufferSize = 0;
}

void TNativeVexoPlug::Progress(int32_t Position, int32_t Total)
{
    std::string Text;
    if (Total <= 0) {
        Text = WideToUtf8(ProgressText);
    } else {
        // Position is clamped to 0..Total, giving the letters 'a' to 'u': 50 of 200 is 50 * 20 /
        // 200 = 5, an 'f'. In 32 bits the product would overflow above about 107 million.
        int64_t P = Position < 0 ? 0 : Position > Total ? Total : Position;
        Text = "^.";
        Text += char('a' + P * 20 / Total);
        Text += WideToUtf8(ProgressText);
    }
    // Text is a local string, so the pointer is valid only until Request returns.
    Request(REQ_Progress, 0, reinterpret_cast<intptr_t>(Text.c_str()));
}

void NativePlugProgress(void* Instance, int32_t Position, int32_t Total)
{
    // The cast is right only for a pointer stored as TNativeVexoPlug*, as the constructor and
    // Teardown store it.
    static_cast<TNativeVexoPlug*>(Instance)->Progress(Position, Total);
}
