// Published properties from their setters. A property is the path from the
// registered class to what takes the value: a setter, a field, or getters
// followed by one of these (Font.Height is &TControl::Font, &TFont::SetHeight):
//
//     Publish<&TControl::SetLeft>("TControl", "Left");
//     Publish<&TControl::Font, &TFont::SetHeight>("TControl", "Font.Height");
//     Publish<&TCustomForm::Scaled>("TCustomForm", "Scaled");
//     Publish<TSetOf<AnchorNames>, &TControl::SetAnchors>("TControl", "Anchors");
//
// The value's converter is chosen by the type the setter takes (or the
// field's type): integers, bool, reals, std::wstring, std::string (as
// UTF-8), enumerations through their TEnumNames table, TRect and TPoint from
// (a, b, c, d) and (x, y), events through TReader::BindEvent, and pointers
// to components, found by name among the root's. A setter with several
// number arguments takes a tuple of as many. Sets and colours are integers
// to C++, so their properties name the converter (TSetOf, TColorValue).
// Every converter raises EReadError "Invalid property value" for a value of
// another kind; the registered class is reached by CheckedCast.
//
// Each property is one function made from its path at compile time;
// reading a value allocates no table.
#pragma once

#include "formlib/FormReader.h"
#include "formlib/IdentNames.h"
#include "base/Geometry.h"
#include "base/TextConv.h"

#include <concepts>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

// --- converters: From(Value, Reader) gives what the setter takes ---------------

template <class T>
struct TPropConvert;   // left undefined: a setter of an unknown type does not compile

template <>
struct TPropConvert<bool> {
    static bool From(const TPropValue& V, TReader&) { return V.AsBool(); }
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct TPropConvert<T> {
    static T From(const TPropValue& V, TReader&) { return T(V.AsInt()); }
};

template <std::floating_point T>
struct TPropConvert<T> {
    static T From(const TPropValue& V, TReader&) { return T(V.AsReal()); }
};

template <>
struct TPropConvert<std::wstring> {
    static const std::wstring& From(const TPropValue& V, TReader&) { return V.AsString(); }
};

template <>
struct TPropConvert<std::string> {
    static std::string From(const TPropValue& V, TReader&) { return WideToUtf8(V.AsString()); }
};

template <class E>
    requires(std::is_enum_v<E> && requires { TEnumNames<E>::Names; })
struct TPropConvert<E> {
    static E From(const TPropValue& V, TReader&) { return E(IdentValue(V, TEnumNames<E>::Names)); }
};

template <>
struct TPropConvert<TRect> {
    static TRect From(const TPropValue& V, TReader&)
    {
        const auto& T = V.AsTuple(4);
        return {int32_t(T[0]), int32_t(T[1]), int32_t(T[2]), int32_t(T[3])};
    }
};

template <>
struct TPropConvert<TPoint> {
    static TPoint From(const TPropValue& V, TReader&)
    {
        const auto& T = V.AsTuple(2);
        return {int32_t(T[0]), int32_t(T[1])};
    }
};

template <class... A>
struct TPropConvert<TEvent<A...>> {
    static TEvent<A...> From(const TPropValue& V, TReader& R)
    {
        TEvent<A...> E;
        R.BindEvent(E, V);
        return E;
    }
};

// Another component of the form, by name; one of another class is invalid.
// A name the form does not hold yet may be declared later in the
// description: the reader then sets the property again at the end.
template <std::derived_from<TComponent> T>
struct TPropConvert<T*> {
    static T* From(const TPropValue& V, TReader& R)
    {
        TComponent* Found = R.Root->FindComponent(V.AsIdent());
        if (!Found && R.DeferReferences) throw TDeferredReference{};
        auto* C = dynamic_cast<T*>(Found);
        if (!C) throw EReadError("Invalid property value");
        return C;
    }
};

// A set of bits written [a, b] with the names of a constexpr TIdentName table.
template <const auto& Names>
struct TSetOf {
    static int From(const TPropValue& V, TReader&) { return SetOfIdents(V, Names); }
};

// An enumeration whose setter takes a plain integer.
template <const auto& Names>
struct TEnumOf {
    static int From(const TPropValue& V, TReader&) { return IdentValue(V, Names); }
};

// --- the path ----------------------------------------------------------------

namespace publishdetail {

template <class M>
struct TMember;
template <class C, class T>
struct TMember<T C::*> {
    using Class = C;
};

template <class M>
struct TArgs;
#define DUMMY_PUBLISH_ARGS(QUALS)                                            \
    template <class R, class C, class... A>                                 \
    struct TArgs<R (C::*)(A...) QUALS> {                                    \
        static constexpr size_t Count = sizeof...(A);                       \
        template <size_t I>                                                 \
        using Arg = std::decay_t<std::tuple_element_t<I, std::tuple<A...>>>; \
    };
DUMMY_PUBLISH_ARGS()
DUMMY_PUBLISH_ARGS(const)
DUMMY_PUBLISH_ARGS(noexcept)
DUMMY_PUBLISH_ARGS(const noexcept)
#undef DUMMY_PUBLISH_ARGS

template <class T>
T* Address(T* P)
{
    return P;
}
template <class T>
T* Address(T& R)
{
    return &R;
}

// What a getter or a field of Obj leads to, as a pointer.
template <auto P, class O>
auto* Step(O* Obj)
{
    if constexpr (std::is_member_function_pointer_v<decltype(P)>) return Address((Obj->*P)());
    else return Address(Obj->*P);
}

template <class Conv, class T>
decltype(auto) Convert(const TPropValue& V, TReader& R)
{
    if constexpr (std::is_void_v<Conv>) return TPropConvert<T>::From(V, R);
    else return static_cast<T>(Conv::From(V, R));
}

template <class Conv, auto P, class O, size_t... I>
void CallWithTuple(O* Obj, const TPropValue& V, std::index_sequence<I...>)
{
    static_assert(std::is_void_v<Conv>, "a tuple setter takes no converter");
    using Args = TArgs<decltype(P)>;
    static_assert((std::is_arithmetic_v<typename Args::template Arg<I>> && ...), "a tuple holds numbers");
    const auto& T = V.AsTuple(sizeof...(I));
    (Obj->*P)(static_cast<typename Args::template Arg<I>>(T[I])...);
}

// Sets the last element of the path on Obj.
template <class Conv, auto P, class O>
void Assign(O* Obj, const TPropValue& V, TReader& R)
{
    if constexpr (std::is_member_function_pointer_v<decltype(P)>) {
        using Args = TArgs<decltype(P)>;
        if constexpr (Args::Count == 1)
            (Obj->*P)(Convert<Conv, typename Args::template Arg<0>>(V, R));
        else
            CallWithTuple<Conv, P>(Obj, V, std::make_index_sequence<Args::Count>());
    } else {
        auto& Field = Obj->*P;
        Field = Convert<Conv, std::decay_t<decltype(Field)>>(V, R);
    }
}

template <class Conv, auto P, auto... Rest>
struct TPath {
    template <class O>
    static void Set(O* Obj, const TPropValue& V, TReader& R)
    {
        if constexpr (sizeof...(Rest) == 0) Assign<Conv, P>(Obj, V, R);
        else TPath<Conv, Rest...>::Set(Step<P>(Obj), V, R);
    }
};

template <auto First>
using TFirstClass = typename TMember<decltype(First)>::Class;

}   // namespace publishdetail

// Sets the property the path names on an object of the path's first class.
template <class Conv, auto First, auto... Rest>
void SetPublishedWith(publishdetail::TFirstClass<First>& Object, const TPropValue& Value, TReader& Reader)
{
    publishdetail::TPath<Conv, First, Rest...>::Set(&Object, Value, Reader);
}
template <auto First, auto... Rest>
void SetPublished(publishdetail::TFirstClass<First>& Object, const TPropValue& Value, TReader& Reader)
{
    SetPublishedWith<void, First, Rest...>(Object, Value, Reader);
}

// The reader's setter for the path: the instance is cast to the path's
// first class, checked.
template <class Conv, auto First, auto... Rest>
void PublishedSetter(TComponent* Instance, const TPropValue& Value, TReader& Reader)
{
    SetPublishedWith<Conv, First, Rest...>(*CheckedCast<publishdetail::TFirstClass<First>>(Instance), Value, Reader);
}

template <auto First, auto... Rest>
void Publish(const std::string& ClassName, const std::string& Property)
{
    RegisterComponentProperty(ClassName, Property, &PublishedSetter<void, First, Rest...>);
}
template <class Conv, auto First, auto... Rest>
void Publish(const std::string& ClassName, const std::string& Property)
{
    RegisterComponentProperty(ClassName, Property, &PublishedSetter<Conv, First, Rest...>);
}
