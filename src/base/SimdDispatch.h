// Choosing a family's function table by CPU feature, once. A family has a
// baseline table that runs on every processor the product runs on and
// variants built with wider instruction sets, each in a file of its own with
// its own compile flags; the dispatch code itself is built with the baseline
// flags only, since it runs before anything is known about the processor.
#pragma once

#include "base/CpuFeatures.h"

#include <type_traits>

// The variant's table when the processor has every feature in Needs, else
// null. Get is called only then.
template <class Table>
const Table* SimdVariant(uint32_t Needs, const Table& (*Get)())
{
    return HasCPUFeatures(Needs) ? &Get() : nullptr;
}

// The table of the first variant that answers one (each a function giving
// a table pointer or null, widest first), else the baseline's. Chosen on the
// first call (thread-safe) and never changed afterwards.
template <auto Baseline, auto... Variants>
const auto& ActiveSimdTable()
{
    using Table = std::remove_cvref_t<decltype(Baseline())>;
    static const Table* const Active = [] {
        const Table* Chosen = nullptr;
        ((Chosen = Chosen ? Chosen : Variants()), ...);
        return Chosen ? Chosen : &Baseline();
    }();
    return *Active;
}
