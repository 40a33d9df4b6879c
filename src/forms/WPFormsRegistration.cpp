// The painted panel's and the support form's classes and published
// properties for the form-description reader.
#include "forms/WPForms.h"

#include "formlib/Published.h"
#include "graphics/BmpLists.h"

void RegisterFormClasses()
{
    if (IsComponentClassRegistered("TWPControl")) return;
    RegisterQuickControlClasses();

    const std::string P = "TWPControl";
    RegisterComponentClass(P, "TExtraQuickCustomControl", &ComponentFactory<TWPControl>);
    Publish<TSetOf<WPControlOptionNames>, &TWPControl::SetOptions>(P, "Options");
    Publish<&TWPControl::SetBorder>(P, "Border");
    Publish<&TWPControl::SetWindowBorder>(P, "WindowBorder");
    // The panel copies the bitmap into its own wallpaper.
    RegisterComponentProperty(P, "WallPaper", [](TComponent* C, const TPropValue& V, TReader&) {
        TDIB Decoded;
        ReadBitmapValue(V, Decoded);
        CheckedCast<TWPControl>(C)->SetWallPaper(&Decoded);
    });
    Publish<&TWPControl::OnMove>(P, "OnMove");
    Publish<&TWPControl::OnPaint>(P, "OnPaint");
    Publish<&TWPControl::SetOnDropFiles>(P, "OnDropFiles");
    Publish<&TWinControl::DockSite>(P, "DockSite");
    Publish<&TWinControl::SetAutoSize>(P, "AutoSize");
    Publish<&TWinControl::OnDockDrop>(P, "OnDockDrop");
    Publish<&TWinControl::OnDockOver>(P, "OnDockOver");
    Publish<&TWinControl::OnUnDock>(P, "OnUnDock");
    Publish<&TWinControl::OnGetSiteInfo>(P, "OnGetSiteInfo");
    RegisterComponentClass("TWPControlForm", P, &ComponentFactory<TWPControlForm>);

    const std::string F = "TCustomWPForm";
    RegisterComponentClass(F, "TForm", nullptr);
    Publish<TSetOf<WPControlOptionNames>, &TCustomWPForm::SetOptions>(F, "Options");
    Publish<&TCustomWPForm::SetWindowBorder>(F, "WindowBorder");
    Publish<&TCustomWPForm::SetMinMax>(F, "MinMax");
    Publish<&TCustomWPForm::SetDirectMinMax>(F, "DirectMinMax");
    Publish<&TCustomWPForm::SetSizingSnap>(F, "SizingSnap");
    Publish<&TCustomWPForm::SetCaptionSize>(F, "CaptionSize");
    Publish<&TCustomWPForm::SetCaptionized>(F, "Captionized");
    Publish<&TCustomWPForm::SetMaximized>(F, "Maximized");
    RegisterComponentClass("TPluginSupportForm", F, nullptr);
}
