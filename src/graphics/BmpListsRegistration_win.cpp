// TDIBmpList in form descriptions: Glyph takes a PNG file as binary data
// (FormReader.h), and its ILCount and DrawMode are published with it.
#include "graphics/BmpLists.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Published.h"

void ReadBitmapValue(const TPropValue& Value, TDIB& Into)
{
    const std::vector<uint8_t>& Png = Value.AsBinary();
    Into.LoadPNG(Png.data(), Png.size());
}

void RegisterBmpListClasses()
{
    // Its ancestor's properties (Name, Tag) come with the form library's classes.
    RegisterFormLibClasses();
    RegisterComponentClass("TDIBmpList", "TComponent", &ComponentFactory<TDIBmpList>);
    // Loading decodes the PNG into the strip the list owns.
    RegisterComponentProperty("TDIBmpList", "Glyph", [](TComponent* C, const TPropValue& V, TReader&) {
        // Decoded aside, so a damaged file leaves the strip as it was; the
        // strip keeps its ILCount and DrawMode.
        TDIB Decoded;
        ReadBitmapValue(V, Decoded);
        CheckedCast<TDIBmpList>(C)->Glyph()->Assign(&Decoded);
    });
    Publish<&TDIBmpList::Glyph, &TDIBmp::SetILCount>("TDIBmpList", "Glyph.ILCount");
    Publish<&TDIBmpList::Glyph, &TDIBmp::DrawMode>("TDIBmpList", "Glyph.DrawMode");
    Publish<&TDIBmpList::DefaultWidth>("TDIBmpList", "DefaultWidth");
    Publish<&TDIBmpList::DefaultHeight>("TDIBmpList", "DefaultHeight");
}
