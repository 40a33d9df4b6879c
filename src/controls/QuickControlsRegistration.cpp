// The control bases' classes and published properties for the
// form-description reader.
#include "controls/QuickControls.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Published.h"

// Makes the control bases known to the form reader by name, each class after the parent it names,
// and then ties property names to the setters or fields they write.
void RegisterQuickControlClasses()
{
    RegisterFormLibClasses();
    // The first class name stands for the whole set, so a repeated call stops here and registers
    // nothing twice.
    if (IsComponentClassRegistered("TQuickGraphicControl")) return;
    RegisterComponentClass("TQuickGraphicControl", "TControl", nullptr);
    RegisterComponentClass("TQuickWinControl", "TWinControl", nullptr);
    RegisterComponentClass("TQuickCustomControl", "TQuickWinControl", nullptr);
    RegisterComponentClass("TExtraQuickCustomControl", "TQuickCustomControl", nullptr);
    Publish<&TQuickGraphicControl::SetNoScroll>("TQuickGraphicControl", "NoScroll");
    Publish<&TQuickWinControl::SetNoScroll>("TQuickWinControl", "NoScroll");
    Publish<&TQuickWinControl::SetNoFlicker>("TQuickWinControl", "NoFlicker");
    Publish<&TQuickWinControl::SetTransparent>("TQuickWinControl", "Transparent");
    Publish<&TExtraQuickCustomControl::FillAlpha>("TExtraQuickCustomControl", "FillAlpha");
}
