// TDIBmpList in form descriptions: Glyph takes a PNG file as binary data
// (FormReader.h), and its ILCount and DrawMode are published with it.
#include "graphics/BmpLists.h"

#include "formlib/FormReader.h"

namespace {

// The cast is unchecked, so AsList belongs only in setters that are registered under TDIBmpList.
TDIBmpList* AsList(TComponent* C) { return static_cast<TDIBmpList*>(C); }

}  // namespace

void RegisterBmpListClasses()
{
    RegisterComponentClass("TDIBmpList", "TComponent", &ComponentFactory<TDIBmpList>);
    auto P = [](const char* Name, TPropSetter S) { RegisterComponentProperty("TDIBmpList", Name, S); };
    P("Glyph", [](TComponent* C, const TPropValue& V, TReader&) {
        const std::vector<uint8_t>& Png = V.AsBinary();
        // The PNG is decoded straight into the strip the list owns, without a temporary bitmap in
        // between.
        AsList(C)->Glyph()->LoadPNG(Png.data(), Png.size());
    });
    P("Glyph.ILCount", [](TComponent* C, const TPropValue& V, TReader&) { AsList(C)->Glyph()->SetILCount(V.AsInt()); });
    P("Glyph.DrawMode", [](TComponent* C, const TPropValue& V, TReader& R) {
        AsList(C)->Glyph()->DrawMode = TDIBmpDrawMode(R.EnumValue(
            V, {{L"dmNormal", dmNormal}, {L"dmTransparent", dmTransparent}, {L"dmBlend", dmBlend},
                {L"dmAlphaBlend", dmAlphaBlend}}));
    });
    // This setter and the next write plain fields and leave the strip alone. A later change that
    // leaves the strip non-empty makes GlyphChanged replace both values with the strip's own frame
    // size.
    P("DefaultWidth", [](TComponent* C, const TPropValue& V, TReader&) { AsList(C)->DefaultWidth = V.AsInt(); });
    P("DefaultHeight", [](TComponent* C, const TPropValue& V, TReader&) { AsList(C)->DefaultHeight = V.AsInt(); });
}
