// The control bases' classes and published properties for the
// form-description reader.
#include "controls/QuickControls.h"

#include "formlib/FormReader.h"

namespace {

template <class T>
T* As(TComponent* C)
{
    auto* P = dynamic_cast<T*>(C);
    if (!P) throw EReadError("Invalid property value");
    return P;
}

}  // namespace

void RegisterQuickControlClasses()
{
    if (IsComponentClassRegistered("TQuickGraphicControl")) return;
    RegisterComponentClass("TQuickGraphicControl", "TControl", nullptr);
    RegisterComponentClass("TQuickWinControl", "TWinControl", nullptr);
    RegisterComponentClass("TQuickCustomControl", "TQuickWinControl", nullptr);
    RegisterComponentClass("TExtraQuickCustomControl", "TQuickCustomControl", nullptr);
    RegisterComponentProperty("TQuickGraphicControl", "NoScroll", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickGraphicControl>(C)->SetNoScroll(V.AsBool());
    });
    RegisterComponentProperty("TQuickWinControl", "NoScroll", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickWinControl>(C)->SetNoScroll(V.AsBool());
    });
    RegisterComponentProperty("TQuickWinControl", "NoFlicker", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickWinControl>(C)->SetNoFlicker(V.AsBool());
    });
    RegisterComponentProperty("TQuickWinControl", "Transparent", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TQuickWinControl>(C)->SetTransparent(V.AsBool());
    });
    RegisterComponentProperty("TExtraQuickCustomControl", "FillAlpha", [](TComponent* C, const TPropValue& V, TReader&) {
        As<TExtraQuickCustomControl>(C)->FillAlpha = V.AsInt();
    });
}
