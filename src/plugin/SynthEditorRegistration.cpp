// The editor form's class for the form-description reader.
#include "plugin/SynthEditor.h"

#include "formlib/FormReader.h"

void RegisterSynthEditorClasses()
{
    if (IsComponentClassRegistered("TSynthEditorForm")) return;
    RegisterComponentClass("TSynthEditorForm", "TPluginSupportForm", nullptr);
}
