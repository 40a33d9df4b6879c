// THandleMap: the window-to-object table of the library's window procedure.
// Keeping it in the process instead of the window's extra bytes saves a
// round trip to the window server at each window's creation and
// destruction (writing the extra bytes goes through the server).
//
// Open addressing with linear probing; removal shifts the following entries
// back, so there are no tombstones and a lookup ends at the first empty
// slot. Keys are window handles (never null); values are never null either:
// storing null removes the key. Not thread-safe by itself: its user locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class THandleMap {
public:
    void* Find(const void* Key) const;
    // Stores Value under Key, replacing what was there; a null Value removes.
    void Set(const void* Key, void* Value);
    void Remove(const void* Key);
    // Removes Key only while it still maps to Value: an object letting go
    // of its old handle must not remove a newer window that reused it.
    void RemoveIf(const void* Key, const void* Value);
    std::size_t Size() const { return FCount; }

private:
    struct TSlot {
        const void* Key = nullptr;
        void* Value = nullptr;
    };
    std::size_t SlotOf(const void* Key) const;
    void Grow();
    void EraseAt(std::size_t I);

    std::vector<TSlot> FSlots;
    std::size_t FCount = 0;
};
