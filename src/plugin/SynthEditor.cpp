/*
 * Builds the placeholder's editor from a form description kept as text, either at once or when a
 * host first shows it. CreateEditor makes a bare form and hands it the plug-in's name;
 * AttachEditor has ReadContent build the controls, then moves the panel into the host's window and
 * records its handle. A name that arrives before the controls waits in the form and is put on the
 * label once the content is read. FindFields has to follow the reading of the description, as it
 * looks the controls up by name and throws when one is absent.
 */
#include "plugin/SynthEditor.h"

#include "controls/CommonQuickControls.h"
#include "controls/QuickControls.h"
#include "formlib/FormReader.h"
#include "forms/WPControl.h"
#include "framework/VP_NativePlug.h"
#include "base/TextConv.h"

#include <windows.h>

#include <string>

namespace {

// The form as it is stored; sizes at 96 pixels per inch.
constexpr const char* SynthEditorText = R"(SynthEditorForm: TSynthEditorForm {
  Left = 243
  Top = 123
  BorderIcons = []
  BorderStyle = bsSingle
  Caption = "SynthForm"
  ClientHeight = 245
  ClientWidth = 377
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = "MS Sans Serif"
  Font.Style = []
  OldCreateOrder = false
  Position = poDefault
  Scaled = false
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  SynthPanel: TWPControlForm {
    Left = 0
    Top = 0
    Width = 356
    Height = 201
    NoFlicker = true
    Transparent = false
    Color = 3880753
    ParentColor = false
    ShowHint = true
    lblMessage1: TQuickLabel {
      Left = 5
      Top = 70
      Width = 336
      Height = 15
      Alignment = taCenter
      Caption = "This plugin doesn't have a 64 bit version."
      Options = [loTransparent, loNoFlicker, loNoClicks]
      QuickFont.Name = "P_Normal"
      QuickFont.Color = 13486271
      ParentFont = false
    }
    lblMessage2: TQuickLabel {
      Left = 5
      Top = 90
      Width = 336
      Height = 15
      Alignment = taCenter
      Caption = "Your settings have been saved."
      Options = [loTransparent, loNoFlicker, loNoClicks]
      QuickFont.Name = "P_Normal"
      QuickFont.Color = 13486271
      ParentFont = false
    }
    lblMessage3: TQuickLabel {
      Left = 5
      Top = 110
      Width = 336
      Height = 15
      Alignment = taCenter
      Caption = "Open this project in Sonvale 32 bit to use this plugin."
      Options = [loTransparent, loNoFlicker, loNoClicks]
      QuickFont.Name = "P_Normal"
      QuickFont.Color = 13486271
      ParentFont = false
    }
    lblPluginName: TQuickLabel {
      Left = 5
      Top = 45
      Width = 336
      Height = 18
      Alignment = taCenter
      Caption = "Dummy x64"
      Options = [loTransparent, loNoFlicker, loNoClicks]
      QuickFont.Name = "P_LargeBold"
      QuickFont.Color = 13486271
      ParentFont = false
    }
  }
}
)";

const TFormDescription& SynthEditorDescription()
{
    // Built at the first call and shared by the forms after that. The entry's string is the name
    // OnCreate carries in the text, so the two must change together.
    static const TFormDescription D{
        SynthEditorText,
        {MethodEntry<TNotifyEvent, &TSynthEditorForm::FormCreate, TSynthEditorForm>("FormCreate")},
    };
    return D;
}

template <class T>
T* Field(TComponent* Root, const wchar_t* Name)
{
    // A name that is not found and a control of another class both give null here, so both end in
    // the same exception.
    auto* C = dynamic_cast<T*>(Root->FindComponent(Name));
    if (!C) throw EReadError("Component " + WideToUtf8(Name) + " missing from the editor form");
    return C;
}

}  // namespace

// The base constructor gets the description, so the controls can be looked up in the body.
// FContentRead starts true to keep a later ReadContent from reading everything a second time.
TSynthEditorForm::TSynthEditorForm(TComponent* AOwner)
    : TPluginSupportForm(AOwner, &SynthEditorDescription()), FContentRead(true)
{
    FindFields();
}

// Without a description the control pointers stay null and FContentRead false, until ReadContent
// does the rest.
TSynthEditorForm::TSynthEditorForm(TComponent* AOwner, TDeferContent) : TPluginSupportForm(AOwner, nullptr) {}

bool TSynthEditorForm::ReadContent()
{
    // If reading the description threw, SynthPanel is still null, and later calls answer false
    // without another try.
    if (FContentRead) return SynthPanel != nullptr;
    // Once only: a description that fails to read leaves the form bare.
    FContentRead = true;
    // The reader creates the form's class by name; registered here, when the
    // editor is first shown, rather than for every instance.
    RegisterSynthEditorClasses();
    // As the eager constructor does it: the stored values, then what the
    // support form imposes on them, then the create event.
    ReadDescription(SynthEditorDescription());
    ApplySupportDefaults();
    FindFields();
    if (OnCreate) OnCreate(this);
    // Comes last because the description has just given the label its stored caption, "Dummy x64",
    // which would otherwise hide a name set earlier.
    if (FHasName) lblPluginName->SetCaption(FPluginName);
    return true;
}

void TSynthEditorForm::SetPluginName(const std::wstring& Name)
{
    FPluginName = Name;
    // A flag of its own, since an empty name counts as set: CreateEditor passes one when the
    // plug-in has no long name.
    FHasName = true;
    if (lblPluginName) lblPluginName->SetCaption(Name);
}

void TSynthEditorForm::FindFields()
{
    SynthPanel = Field<TWPControlForm>(this, L"SynthPanel");
    lblMessage1 = Field<TQuickLabel>(this, L"lblMessage1");
    lblMessage2 = Field<TQuickLabel>(this, L"lblMessage2");
    lblMessage3 = Field<TQuickLabel>(this, L"lblMessage3");
    lblPluginName = Field<TQuickLabel>(this, L"lblPluginName");
}

void TSynthEditorForm::FormCreate(TObject*)
{
    ScaleToMainMetrics(this);
    // Found by name and not through the field lblMessage3: in the eager constructor the fields are
    // filled only after the base constructor has returned.
    if (auto* L = dynamic_cast<TQuickLabel*>(FindComponent(L"lblMessage3")))
        L->SetCaption(L"Open this project in Sonvale 32 bit to use this plugin.");
}

namespace {

// The host's names are in the system's 8-bit code page, whose first 128
// characters are ASCII in every code page Windows offers for it; the names
// of the table are ASCII, and widen without asking the system.
std::wstring HostNameToWide(const char* Name)
{
    std::wstring Wide;
    for (const char* C = Name; *C; ++C) {
        // Without the cast a signed char would be negative here and never reach 0x80. One such
        // byte is enough to convert the whole name again from its start.
        if (static_cast<unsigned char>(*C) >= 0x80) {
            // The length -1 makes N count the terminator: a name of four characters gives N = 5
            // and a string of 4, whose own terminator takes the fifth. A failed call gives 0 and
            // so an empty name.
            int N = MultiByteToWideChar(CP_ACP, 0, Name, -1, nullptr, 0);
            Wide.assign(size_t(N > 0 ? N - 1 : 0), L'\0');
            if (N > 1) MultiByteToWideChar(CP_ACP, 0, Name, -1, Wide.data(), N);
            return Wide;
        }
        Wide += wchar_t(*C);
    }
    return Wide;
}

} // namespace

void CreateEditor(TNativeVexoPlug* Plug)
{
    auto* F = TObject::Create<TSynthEditorForm>(nullptr, TSynthEditorForm::TDeferContent{});
    Plug->EditorForm = F;
    F->SetPluginName(HostNameToWide(Plug->Info && Plug->Info->LongName ? Plug->Info->LongName : ""));
}

void AttachEditor(TNativeVexoPlug* Plug, intptr_t Value)
{
    // With no form, one of another class or one without content, the call ends here and
    // EditorHandle keeps its value.
    auto* F = dynamic_cast<TSynthEditorForm*>(Plug->EditorForm);
    if (!F || !F->ReadContent()) return;
    TWPControlForm* P = F->SynthPanel;
    if (Value == 0) P->AttachToWindow(nullptr, F);
    else P->AttachToWindow(reinterpret_cast<HWND>(Value), nullptr);
    Plug->EditorHandle = reinterpret_cast<intptr_t>(P->Handle());
}

