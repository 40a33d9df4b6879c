// Names of enumeration values and set bits as form descriptions write them.
// Each table is declared once, beside its enumeration: an enumeration that
// a setter takes specialises TEnumNames, a set (an integer of bits) has a
// constexpr table of its own that its properties name.
#pragma once

struct TIdentName {
    const wchar_t* Name;
    int Value;
};

// Specialised as
//     template <> struct TEnumNames<TAlign> {
//         static constexpr TIdentName Names[] = {{L"alNone", alNone}, ...};
//     };
template <class E>
struct TEnumNames {};
