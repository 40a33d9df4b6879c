// Event properties: an (object, handler) pair, comparable and cheap to copy,
// like the method pointers the form library's events are made of.
#pragma once

#include <type_traits>
#include <utility>

namespace eventdetail {

// A handler may take its sender as the class it knows the sender to be
// (OnHint handlers take the application); the argument is converted with a
// checked cast and arrives as nullptr when the sender is of another class.
template <class P, class A>
P Arg(A&& Value)
{
    using S = std::remove_reference_t<A>;
    if constexpr (std::is_pointer_v<P> && std::is_pointer_v<S> && !std::is_convertible_v<S, P>)
        return dynamic_cast<P>(Value);
    else
        return std::forward<A>(Value);
}

template <class O, class K, class R, class... P, class... A>
void Call(O* Object, R (K::*Method)(P...), A&&... Values)
{
    (static_cast<K*>(Object)->*Method)(Arg<P>(std::forward<A>(Values))...);
}

}   // namespace eventdetail

template <class... Args>
struct TEvent {
    void* Data = nullptr;
    void (*Code)(void* Data, Args... A) = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    void operator()(Args... A) const { Code(Data, A...); }
    bool operator==(const TEvent&) const = default;

    // The event that calls (Object->*Method)(args).
    template <auto Method, class C>
    static TEvent Bind(C* Object)
    {
        return TEvent{Object, [](void* D, Args... A) { eventdetail::Call(static_cast<C*>(D), Method, A...); }};
    }
};

class TObject;
// The sender-only event every component uses (OnClick, OnChange, OnCreate …).
using TNotifyEvent = TEvent<TObject*>;
