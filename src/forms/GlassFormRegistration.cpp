// The vector and glass forms' classes and published properties for the
// form-description reader.
#include "forms/GlassForm.h"

#include "formlib/Published.h"
#include "forms/WPForms.h"
#include "graphics/BmpLists.h"

template <>
struct TEnumNames<TVectorFormStyle> {
    static constexpr TIdentName Names[] = {{L"fsSober", fsSober}, {L"fsFlat", fsFlat}};
};

void RegisterVectorFormClasses()
{
    if (IsComponentClassRegistered("TUnpaintedWPForm")) return;
    RegisterFormClasses();
    RegisterComponentClass("TUnpaintedWPForm", "TCustomWPForm", nullptr);

    const std::string W = "TWPForm";
    RegisterComponentClass(W, "TUnpaintedWPForm", nullptr);
    Publish<&TWPForm::SetBorder>(W, "Border");
    // The layout refers to the bitmap; the form keeps the one read here.
    RegisterComponentProperty(W, "Bmp", [](TComponent* C, const TPropValue& V, TReader&) {
        auto* F = CheckedCast<TWPForm>(C);
        auto B = std::make_unique<TDIBmp>();
        ReadBitmapValue(V, *B);
        F->SetBmp(B.get());
        F->DescribedBmp = std::move(B);
    });

    const std::string V = "TVectorForm";
    RegisterComponentClass(V, "TUnpaintedWPForm", nullptr);
    Publish<&TVectorForm::Style>(V, "Style");
    Publish<&TVectorForm::OnFocusFX>(V, "OnFocusFX");
    RegisterComponentClass("TChildVectorForm", V, nullptr);
    RegisterComponentClass("TBaseGlassForm", "TChildVectorForm", nullptr);
}
