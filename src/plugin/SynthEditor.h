// The placeholder's editor: a dark panel with the stood-in plug-in's name
// and three lines telling the user that there is no 64-bit version, that
// the settings were kept and which host opens the project.
#pragma once

#include "forms/WPForms.h"

#include <cstdint>
#include <string>

class TNativeVexoPlug;
class TQuickLabel;
class TWPControlForm;

class TSynthEditorForm : public TPluginSupportForm {
public:
    // Reads the stored form now: the controls exist when it returns.
    explicit TSynthEditorForm(TComponent* AOwner);
    // The bare form: its stored content (values, controls, the create
    // event) is read at its first need, ReadContent.
    struct TDeferContent {};
    TSynthEditorForm(TComponent* AOwner, TDeferContent);

    // Reads the stored content once; answers whether the controls exist.
    bool ReadContent();
    // The name row's caption, kept until the content exists.
    void SetPluginName(const std::wstring& Name);

    void FormCreate(TObject* Sender);

    TWPControlForm* SynthPanel = nullptr;
    TQuickLabel* lblMessage1 = nullptr;
    TQuickLabel* lblMessage2 = nullptr;
    TQuickLabel* lblMessage3 = nullptr;
    TQuickLabel* lblPluginName = nullptr;

private:
    void FindFields();

    bool FContentRead = false;
    bool FHasName = false;
    std::wstring FPluginName;
};

// The placeholder's constructor: a hidden editor form with the plug-in's
// name. A host sees nothing of the form until command 0 shows its panel, so
// its content is read then (ReadContent), not for every instance a project
// loads.
void CreateEditor(TNativeVexoPlug* Plug);
// Command 0: the panel goes into the host's window Value, or back under
// the hidden form for 0; EditorHandle is the panel's window either way.
void AttachEditor(TNativeVexoPlug* Plug, intptr_t Value);

// Registers the form's class with the form-description reader.
void RegisterSynthEditorClasses();
