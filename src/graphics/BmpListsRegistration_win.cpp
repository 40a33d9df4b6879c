// TDIBmpList in form descriptions: Glyph takes a PNG file as binary data
// (FormReader.h), and its ILCount and DrawMode are published with it.
#include "graphics/BmpLists.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Published.h"

void RegisterBmpListClasses()
{
    // Its ancestor's properties (Name, Tag) come with the form library's classes.
    RegisterFormLibClasses();
    RegisterComponentClass("TDIBmpList", "TComponent", &ComponentFactory<TDIBmpList>);
    // Loading decodes the PNG into the strip the list owns.
    RegisterComponentProperty("TDIBmpList", "Glyph", [](TComponent* C, const TPropValue& V, TReader&) {
        const std::vector<uint8_t>& Png = V.AsBinary();
        CheckedCast<TDIBmpList>(C)->Glyph()->LoadPNG(Png.data(), Png.size());
    });
    Publish<&TDIBmpList::Glyph, &TDIBmp::SetILCount>("TDIBmpList", "Glyph.ILCount");
    Publish<&TDIBmpList::Glyph, &TDIBmp::DrawMode>("TDIBmpList", "Glyph.DrawMode");
    Publish<&TDIBmpList::DefaultWidth>("TDIBmpList", "DefaultWidth");
    Publish<&TDIBmpList::DefaultHeight>("TDIBmpList", "DefaultHeight");
}
