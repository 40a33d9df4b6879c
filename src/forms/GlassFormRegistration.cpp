// The vector and glass forms' classes and published properties for the
// form-description reader.
#include "forms/GlassForm.h"

#include "formlib/Published.h"
#include "forms/WPForms.h"

void RegisterVectorFormClasses()
{
    if (IsComponentClassRegistered("TUnpaintedWPForm")) return;
    RegisterFormClasses();
    RegisterComponentClass("TUnpaintedWPForm", "TCustomWPForm", nullptr);
    RegisterComponentClass("TWPForm", "TUnpaintedWPForm", nullptr);
    Publish<&TWPForm::SetBorder>("TWPForm", "Border");
    RegisterComponentClass("TVectorForm", "TUnpaintedWPForm", nullptr);
    RegisterComponentClass("TChildVectorForm", "TVectorForm", nullptr);
    RegisterComponentClass("TBaseGlassForm", "TChildVectorForm", nullptr);
}
