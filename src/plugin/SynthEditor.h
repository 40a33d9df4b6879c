// The placeholder's editor: a dark panel with the stood-in plug-in's name
// and three lines telling the user that there is no 64-bit version, that
// the settings were kept and which host opens the project.
#pragma once

#include "forms/WPForms.h"

#include <cstdint>

class TNativeVexoPlug;
class TQuickLabel;
class TWPControlForm;

class TSynthEditorForm : public TPluginSupportForm {
public:
    explicit TSynthEditorForm(TComponent* AOwner);

    void FormCreate(TObject* Sender);

    TWPControlForm* SynthPanel = nullptr;
    TQuickLabel* lblMessage1 = nullptr;
    TQuickLabel* lblMessage2 = nullptr;
    TQuickLabel* lblMessage3 = nullptr;
    TQuickLabel* lblPluginName = nullptr;
};

// The placeholder's constructor: a hidden editor form with the plug-in's
// name.
void CreateEditor(TNativeVexoPlug* Plug);
// Command 0: the panel goes into the host's window Value, or back under
// the hidden form for 0; EditorHandle is the panel's window either way.
void AttachEditor(TNativeVexoPlug* Plug, intptr_t Value);

// Registers the form's class with the form-description reader.
void RegisterSynthEditorClasses();
