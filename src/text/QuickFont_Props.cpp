#include "text/QuickFont_Props.h"

#include "formlib/FormReader.h"
#include "formlib/Graphics.h"
#include "text/QuickFont_win.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace {

using TNames = std::vector<std::pair<const wchar_t*, int>>;

const TNames& FilterNames()
{
    static const TNames Names{{L"QFF_None", QFF_None},
                              {L"QFF_Default", QFF_Default},
                              {L"QFF_Sharper", QFF_Sharper},
                              {L"QFF_Smoother", QFF_Smoother},
                              {L"QFF_Greyscale", QFF_Greyscale},
                              {L"QFF_Blur", QFF_Blur},
                              {L"QFF_LightShadow", QFF_LightShadow},
                              {L"QFF_StrongShadow", QFF_StrongShadow},
                              {L"QFF_Glow", QFF_Glow},
                              {L"QFF_OutGlow", QFF_OutGlow}};
    return Names;
}

const TNames& HintingNames()
{
    static const TNames Names{{L"QFH_None", QFH_None},
                              {L"QFH_Default", QFH_Default},
                              {L"QFH_Light", QFH_Light},
                              {L"QFH_Internal", QFH_Internal},
                              {L"QFH_LCD", QFH_LCD}};
    return Names;
}

// One property's effect on a font, given the reader for enumerations.
using TFontSetter = void (*)(TQuickFont& F, const TPropValue& V, TReader& R);

struct TFontProp {
    const char* Name;
    TFontSetter Set;
};

float Single(const TPropValue& V) { return float(V.AsReal()); }

// A string, or an identifier for a preset written bare (P_Normal).
std::string FontName(const TPropValue& V)
{
    return ToSystemCodePage(V.Kind == TPropValue::vkIdent ? V.AsIdent() : V.AsString());
}

// An integer (-1 = not set) or a colour name of the form library.
int32_t FontColor(const TPropValue& V)
{
    if (V.Kind == TPropValue::vkInt) return int32_t(V.Int);
    TColor C = 0;
    if (!IdentToColor(V.AsIdent(), C)) throw EReadError("Invalid property value");
    return C;
}

constexpr TFontProp Props[] = {
    {"QuickFont.Name", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetName(FontName(V)); }},
    {"QuickFont.Height", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetHeight(Single(V)); }},
    {"QuickFont.Size", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetSize(Single(V)); }},
    {"QuickFont.Aspect", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetAspect(Single(V)); }},
    {"QuickFont.Weight", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetWeight(Single(V)); }},
    {"QuickFont.WeightAspect", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetWeightAspect(Single(V)); }},
    {"QuickFont.Italic", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetItalic(Single(V)); }},
    {"QuickFont.Sharpness", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetSharpness(Single(V)); }},
    {"QuickFont.Filter",
     [](TQuickFont& F, const TPropValue& V, TReader& R) { F.SetFilter(TQFFilter(R.EnumValue(V, FilterNames()))); }},
    {"QuickFont.Hinting",
     [](TQuickFont& F, const TPropValue& V, TReader& R) { F.SetHinting(TQFHinting(R.EnumValue(V, HintingNames()))); }},
    {"QuickFont.XSpacing", [](TQuickFont& F, const TPropValue& V, TReader&) { F.XSpacing = V.AsReal(); }},
    {"QuickFont.YSpacing", [](TQuickFont& F, const TPropValue& V, TReader&) { F.YSpacing = V.AsReal(); }},
    {"QuickFont.MaxXSpacing", [](TQuickFont& F, const TPropValue& V, TReader&) { F.MaxXSpacing = V.AsReal(); }},
    {"QuickFont.YOffset", [](TQuickFont& F, const TPropValue& V, TReader&) { F.YOffset = V.AsReal(); }},
    {"QuickFont.Color", [](TQuickFont& F, const TPropValue& V, TReader&) { F.SetColor(FontColor(V)); }},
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
