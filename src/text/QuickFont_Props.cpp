#include "text/QuickFont_Props.h"

#include "formlib/FormLibRegistration.h"
#include "formlib/Published.h"
#include "text/QuickFont_win.h"

#include <array>
#include <cctype>
#include <utility>

namespace {

// One property's effect on a font, given the reader for enumerations.
using TFontSetter = void (*)(TQuickFont& F, const TPropValue& V, TReader& R);

struct TFontProp {
    const char* Name;
    TFontSetter Set;
};

// A string, or an identifier for a preset written bare (P_Normal), in the
// system code page as font names are kept.
void SetFontName(TQuickFont& F, const TPropValue& V, TReader&)
{
    F.SetName(ToSystemCodePage(V.Kind == TPropValue::vkIdent ? V.AsIdent() : V.AsString()));
}

constexpr TFontProp Props[] = {
    {"QuickFont.Name", &SetFontName},
    {"QuickFont.Height", &SetPublished<&TQuickFont::SetHeight>},
    {"QuickFont.Size", &SetPublished<&TQuickFont::SetSize>},
    {"QuickFont.Aspect", &SetPublished<&TQuickFont::SetAspect>},
    {"QuickFont.Weight", &SetPublished<&TQuickFont::SetWeight>},
    {"QuickFont.WeightAspect", &SetPublished<&TQuickFont::SetWeightAspect>},
    {"QuickFont.Italic", &SetPublished<&TQuickFont::SetItalic>},
    {"QuickFont.Sharpness", &SetPublished<&TQuickFont::SetSharpness>},
    {"QuickFont.Filter", &SetPublished<&TQuickFont::SetFilter>},
    {"QuickFont.Hinting", &SetPublished<&TQuickFont::SetHinting>},
    {"QuickFont.XSpacing", &SetPublished<&TQuickFont::XSpacing>},
    {"QuickFont.YSpacing", &SetPublished<&TQuickFont::YSpacing>},
    {"QuickFont.MaxXSpacing", &SetPublished<&TQuickFont::MaxXSpacing>},
    {"QuickFont.YOffset", &SetPublished<&TQuickFont::YOffset>},
    // -1 (not set), another number, or a colour name of the form library.
    {"QuickFont.Color", &SetPublishedWith<TColorValue, &TQuickFont::SetColor>},
    {"QuickFont.OnChange", &SetPublished<&TQuickFont::OnChange>},
};
constexpr size_t PropCount = std::size(Props);

// The reader calls plain functions that are not told which class they
// were registered for, so each registered class gets a slot of its own
// whose setters know where that class's accessor is kept.
constexpr size_t SlotCount = 64;

std::array<TQuickFont* (*)(TComponent*), SlotCount> Accessors{};
std::array<std::string, SlotCount> SlotClasses;

template <size_t Slot, size_t Prop>
void SlotSetter(TComponent* Instance, const TPropValue& Value, TReader& Reader)
{
    Props[Prop].Set(*Accessors[Slot](Instance), Value, Reader);
}

using TSlotTable = std::array<TPropSetter, PropCount>;

template <size_t Slot, size_t... Prop>
constexpr TSlotTable SlotTable(std::index_sequence<Prop...>)
{
    return {&SlotSetter<Slot, Prop>...};
}

template <size_t... Slot>
constexpr std::array<TSlotTable, SlotCount> AllSlots(std::index_sequence<Slot...>)
{
    return {SlotTable<Slot>(std::make_index_sequence<PropCount>())...};
}

constexpr std::array<TSlotTable, SlotCount> Setters = AllSlots(std::make_index_sequence<SlotCount>());

std::string Upper(std::string S)
{
    for (char& C : S) C = char(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

}   // namespace

void RegisterQuickFontProperties(const std::string& ClassName, TQuickFont* (*GetFont)(TComponent* Instance))
{
    // Registering a class again replaces its accessor in its own slot.
    const std::string Key = Upper(ClassName);
    size_t Slot = 0;
    while (Slot < SlotCount && !SlotClasses[Slot].empty() && SlotClasses[Slot] != Key) ++Slot;
    if (Slot == SlotCount) throw Exception("Too many classes with QuickFont properties");
    SlotClasses[Slot] = Key;
    Accessors[Slot] = GetFont;
    for (size_t P = 0; P < PropCount; ++P) RegisterComponentProperty(ClassName, Props[P].Name, Setters[Slot][P]);
}
