#include "framework/VP_NativePlug.h"

#include "formlib/Application.h"
#include "framework/PlugHelper.h"
#include "system/Debug.h"
#include "text/AnimationTimer.h"
#include "system/Progress.h"
#include "system/TextConv.h"

#include <cstdlib>

TNativeVexoPlug::TNativeVexoPlug(intptr_t Tag, TVexoHost* Host) : Host(Host)
{
    this->Tag = Tag;
    try {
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
        ProgressHook = {&NativePlugProgress, this};
        PathManager = std::make_unique<TPathManagerWrapper>(Request(REQ_PathManager, 0, 0));
        if (const char* Text = reinterpret_cast<const char*>(Request(REQ_HostText, 0, 0)))
            HostText = Utf8ToWide(Text);
        KeepTickOnHide = false;
        SideInputs = std::make_unique<TRegisteredSideIOList>(this, 0);
        SideOutputs = std::make_unique<TRegisteredSideIOList>(this, 1);
    } catch (...) {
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
        // list, whether or not its editor was hidden first.
        Registry->EditorList->Remove(this);
        if (Registry->LiveList->Count() > 0)
            ProgressHook = {&NativePlugProgress, Registry->LiveInstance(0)};
        else
            ProgressHook = {};
    }
    Renderer.reset();
    ReleaseBuffer();
    PathManager.reset();
    SideInputs.reset();
    SideOutputs.reset();
}

void TNativeVexoPlug::Release()
{
    GuardedVoid(L"Release", [&] { delete this; });
}

intptr_t TNativeVexoPlug::Command(int32_t, intptr_t, intptr_t)
{
    // FIXME: commands 0 (editor shown or hidden), 23 (popup navigation) and
    // 35 (editor picture) need the editor; until then every command answers 0.
    return 0;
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
    Host->Ops->SetHintText(Host, Tag, Utf8.c_str());
}

std::wstring& TNativeVexoPlug::GetNameFolder(std::wstring& Out)
{
    Out = Utf8ToWide(Info && Info->LongName ? Info->LongName : "");
    Out += L'\\';
    return Out;
}

void TNativeVexoPlug::AnimationTick() {}

intptr_t TNativeVexoPlug::Request(int32_t Number, intptr_t Index, intptr_t Value)
{
    return Host->Ops->Request(Host, Tag, Number, Index, Value);
}

void TNativeVexoPlug::ReleaseBuffer()
{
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
        int64_t P = Position < 0 ? 0 : Position > Total ? Total : Position;
        Text = "^.";
        Text += char('a' + P * 20 / Total);
        Text += WideToUtf8(ProgressText);
    }
    Request(REQ_Progress, 0, reinterpret_cast<intptr_t>(Text.c_str()));
}

void NativePlugProgress(void* Instance, int32_t Position, int32_t Total)
{
    static_cast<TNativeVexoPlug*>(Instance)->Progress(Position, Total);
}
