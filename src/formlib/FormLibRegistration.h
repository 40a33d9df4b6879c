// The form library's own classes and their published properties for the
// form-description reader, and the converter of colour values.
//
// Every family registers its classes the same way: in its own
// <Family>Registration.cpp beside its sources, the only file of the family
// that includes formlib/Published.h, through a Register...Classes()
// declared in the family's header, which registers the bases first and
// does nothing the second time. The library start-up calls them.
#pragma once

#include "formlib/Graphics.h"
#include "formlib/Published.h"

// Registers TComponent, the controls, forms and menus; once, at the form
// library's start-up (later calls do nothing).
void RegisterFormLibClasses();

// A colour: a number, or a colour name of the library ("clBtnFace").
struct TColorValue {
    static TColor From(const TPropValue& V, TReader&)
    {
        if (V.Kind == TPropValue::vkInt) return TColor(V.Int);
        TColor C = 0;
        if (!IdentToColor(V.AsIdent(), C)) throw EReadError("Invalid property value");
        return C;
    }
};
