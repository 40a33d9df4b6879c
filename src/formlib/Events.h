// Event properties: an (object, handler) pair, comparable and cheap to copy,
// like the method pointers the form library's events are made of.
#pragma once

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
        return TEvent{Object, [](void* D, Args... A) { (static_cast<C*>(D)->*Method)(A...); }};
    }
};
