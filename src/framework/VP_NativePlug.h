// TNativeVexoPlug: the framework layer every plug-in of the maker derives
// from. It talks to the host while it is constructed, ties the instance into
// the process-wide registry, owns the objects every plug-in needs and gives
// the default answers of slots 0, 1, 2 and 5.
#pragma once

#include "framework/SideIO.h"
#include "framework/SoundProcs.h"
#include "framework/VP_PathManager.h"
#include "framework/VP_PlugClass.h"

class TControl;
class TWinControl;

#include <memory>
#include <optional>
#include <string>

class TCustomForm;
struct TEditorPicture;

class TNativeVexoPlug : public TVexoPlug {
public:
    TNativeVexoPlug(intptr_t Tag, TVexoHost* Host);

    void Release() override;                                                // 0
    intptr_t Command(int32_t Command, intptr_t Index, intptr_t Value) override;  // 1
    void HostSlot2() override;                                              // 2
    intptr_t HostSlot5(int32_t Selector, int32_t Value) override;           // 5

    virtual void ShowHint(const std::wstring& Text);                        // 20
    virtual std::wstring& GetNameFolder(std::wstring& Out);                 // 21
    virtual void AnimationTick();                                           // 22

    // After the contracted slots, so it shifts none of them.
    virtual ~TNativeVexoPlug();

    // Sends a request to this instance's host.
    intptr_t Request(int32_t Number, intptr_t Index, intptr_t Value);
    void ReleaseBuffer();
    // The progress hook's handler: request 22 with the thread's progress text.
    void Progress(int32_t Position, int32_t Total);

    // Editor bookkeeping of command 0: the hint tracker while any editor is
    // shown, this instance's tick while its own is.
    void ShowEditor();
    void HideEditor();
    // Command 35: the editor's top-left part into the host's record.
    void TakeEditorPicture(TEditorPicture& Record);

    TVexoHost* Host = nullptr;
    // The editor form; created by the concrete plug-in, freed here.
    TCustomForm* EditorForm = nullptr;
    std::unique_ptr<TAudioRenderer> Renderer;
    uint8_t* Buffer = nullptr;
    int32_t BufferSize = 0;
    int32_t HostSlot5Value = 0;
    std::wstring HostText;
    bool PictureTaken = false;
    bool KeepTickOnHide = false;
    // Plain records, made in place: a host makes and frees hundreds of
    // instances while it reads a project.
    std::optional<TPathManagerWrapper> PathManager;
    std::optional<TRegisteredSideIOList> SideInputs;
    std::optional<TRegisteredSideIOList> SideOutputs;

private:
    // The destructor's work; safe on a partly built object.
    void Teardown() noexcept;
};

// Paints C and its subtree into the host's picture record: at most
// MaxWidth × MaxHeight, three bytes per pixel, bottom row first.
void PaintEditorPicture(TWinControl* C, TEditorPicture& Record);
// Whether a control belongs to an instance's editor.
bool EditorContains(TNativeVexoPlug* Instance, TControl* Control);

// The progress hook's plain-function form, with the instance as object.
void NativePlugProgress(void* Instance, int32_t Position, int32_t Total);
