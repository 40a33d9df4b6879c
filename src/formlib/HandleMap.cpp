#include "formlib/HandleMap.h"

namespace {

// Handles are small multiples of a step; a multiplicative hash spreads them.
std::size_t HashOf(const void* Key)
{
    auto V = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Key));
    return static_cast<std::size_t>((V * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

std::size_t THandleMap::SlotOf(const void* Key) const
{
    const std::size_t Mask = FSlots.size() - 1;
    std::size_t I = HashOf(Key) & Mask;
    while (FSlots[I].Key && FSlots[I].Key != Key) I = (I + 1) & Mask;
    return I;
}

void* THandleMap::Find(const void* Key) const
{
    if (!Key || FSlots.empty()) return nullptr;
    return FSlots[SlotOf(Key)].Value;
}

void THandleMap::Grow()
{
    std::vector<TSlot> Old = std::move(FSlots);
    FSlots.assign(Old.empty() ? 64 : Old.size() * 2, TSlot{});
    for (const TSlot& S : Old)
        if (S.Key) FSlots[SlotOf(S.Key)] = S;
}

void THandleMap::Set(const void* Key, void* Value)
{
    if (!Key) return;
    if (!Value) {
        Remove(Key);
        return;
    }
    // At most half full keeps the probe runs short.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    TSlot& S = FSlots[SlotOf(Key)];
    if (!S.Key) {
        S.Key = Key;
        ++FCount;
    }
    S.Value = Value;
}

void THandleMap::EraseAt(std::size_t I)
{
    const std::size_t Mask = FSlots.size() - 1;
    FSlots[I] = TSlot{};
    --FCount;
    // Moves back each following entry whose home is not between the hole
    // and its own slot, so every remaining key stays reachable.
    for (std::size_t J = (I + 1) & Mask; FSlots[J].Key; J = (J + 1) & Mask) {
        std::size_t Home = HashOf(FSlots[J].Key) & Mask;
        bool Reachable = (I <= J) ? (I < Home && Home <= J) : (I < Home || Home <= J);
        if (Reachable) continue;
        FSlots[I] = FSlots[J];
        FSlots[J] = TSlot{};
        I = J;
    }
}

void THandleMap::Remove(const void* Key)
{
    if (!Key || FSlots.empty()) return;
    std::size_t I = SlotOf(Key);
    if (FSlots[I].Key) EraseAt(I);
}

void THandleMap::RemoveIf(const void* Key, const void* Value)
{
    if (!Key || FSlots.empty()) return;
    std::size_t I = SlotOf(Key);
    if (FSlots[I].Key && FSlots[I].Value == Value) EraseAt(I);
}
