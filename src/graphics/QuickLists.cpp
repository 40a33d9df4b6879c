/*
 * Keeps arrays of raw pointers whose capacity and count change through two virtual setters, so the
 * base's Clear and Grow serve both derived lists. TQuickList stores pointers only, while TBufList
 * owns the buffers behind its slots and parks removed ones above Count for reuse. Shrinking the
 * capacity does not lower Count, so Count has to come down first, as in Clear.
 */
#include "graphics/QuickLists.h"

#include "base/Errors.h"

#include <cstdlib>
#include <cstring>
#include <new>

TCustomQuickList::~TCustomQuickList()
{
    // Clear dispatches to the derived SetCount/SetCapacity, which no longer
    // exist here; the derived destructors clear before this runs.
    std::free(FItems);
}

void TCustomQuickList::SetCapacity(int32_t) { AbstractError(); }
void TCustomQuickList::SetCount(int32_t) { AbstractError(); }

void TCustomQuickList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

void TCustomQuickList::Grow()
{
    // From empty the capacity runs 16, 32, 48, 64, 80, then grows by a quarter: 80 becomes 100.
    int32_t Delta = FCapacity > 64 ? FCapacity / 4 : 16;
    SetCapacity(FCapacity + Delta);
}

int32_t TCustomQuickList::IndexOf(const void* Item) const
{
    for (int32_t I = 0; I < FCount; ++I)
        if (FItems[I] == Item) return I;
    return -1;
}

void TCustomQuickList::Delete(int32_t Index)
{
    // With Count 5 and Index 1, Count becomes 4, then three pointers move down or the last one
    // fills the gap.
    --FCount;
    if (Index >= FCount) return;
    if (FKeepOrder)
        std::memmove(FItems + Index, FItems + Index + 1, size_t(FCount - Index) * sizeof(void*));
    else
        FItems[Index] = FItems[FCount];
}

void TCustomQuickList::ReallocItems(int32_t NewCapacity)
{
    // Zero is handled apart because realloc with size 0 may return null, which would pass for a
    // failure below.
    if (NewCapacity <= 0) {
        std::free(FItems);
        FItems = nullptr;
        return;
    }
    void* P = std::realloc(FItems, size_t(NewCapacity) * sizeof(void*));
    if (!P) throw std::bad_alloc();  // the list keeps its previous state
    FItems = static_cast<void**>(P);
}

TQuickList::~TQuickList() { Clear(); }

void TQuickList::SetCapacity(int32_t NewCapacity)
{
    if (NewCapacity == FCapacity) return;
    ReallocItems(NewCapacity);
    FCapacity = NewCapacity;
}

void TQuickList::SetCount(int32_t NewCount)
{
    if (NewCount > FCapacity) SetCapacity(NewCount);
    FCount = NewCount;
}

TBufList::TBufList(int32_t ItemSize, bool KeepOrder) : TCustomQuickList(true), FItemSize(ItemSize)
{
    FKeepOrder = KeepOrder;
}

TBufList::~TBufList() { Clear(); }

void* TBufList::NewBuffer() const
{
    void* P = std::malloc(size_t(FItemSize > 0 ? FItemSize : 1));
    if (!P) throw std::bad_alloc();
    return P;
}

void TBufList::SetCapacity(int32_t NewCapacity)
{
    if (NewCapacity == FCapacity) return;
    if (NewCapacity < FCapacity) {
        for (int32_t I = NewCapacity; I < FCapacity; ++I) {
            std::free(FItems[I]);
            // A null slot can be freed again or refilled if the reallocation throws.
            FItems[I] = nullptr;
        }
        ReallocItems(NewCapacity);
    } else {
        ReallocItems(NewCapacity);
        // Null marks a slot without a buffer, which Add, Insert and SetCount test before
        // allocating.
        std::memset(FItems + FCapacity, 0, size_t(NewCapacity - FCapacity) * sizeof(void*));
    }
    FCapacity = NewCapacity;
}

void TBufList::SetCount(int32_t NewCount)
{
    if (NewCount > FCapacity) SetCapacity(NewCount);
    for (int32_t I = FCount; I < NewCount; ++I)
        if (!FItems[I]) FItems[I] = NewBuffer();
    FCount = NewCount;
}

void* TBufList::Add()
{
    if (FCount == FCapacity) Grow();
    void* B = FItems[FCount];
    if (!B) FItems[FCount] = B = NewBuffer();
    ++FCount;
    return B;
}

void* TBufList::Insert(int32_t Index)
{
    if (FCount == FCapacity) Grow();
    if (Index < FCount) {
        // The shift overwrites slot Count, so its spare is saved first: with Count 3 and Index 1,
        // slots 1 and 2 move to 2 and 3, and old slot 3 lands in 1.
        void* Spare = FItems[FCount];
        std::memmove(FItems + Index + 1, FItems + Index, size_t(FCount - Index) * sizeof(void*));
        FItems[Index] = Spare;
    }
    void* B = FItems[Index];
    if (!B) FItems[Index] = B = NewBuffer();
    ++FCount;
    return B;
}

void TBufList::Delete(int32_t Index)
{
    --FCount;
    if (Index >= FCount) return;
    // The removed buffer moves to slot Count as a spare; dropping the pointer would leak it.
    void* B = FItems[Index];
    if (FKeepOrder) {
        std::memmove(FItems + Index, FItems + Index + 1, size_t(FCount - Index) * sizeof(void*));
        FItems[FCount] = B;
    } else {
        FItems[Index] = FItems[FCount];
        FItems[FCount] = B;
    }
}
