// Growable pointer arrays that trade the checks of a general container for
// speed: no bounds checks, no change events, an optional O(1) delete that
// does not keep the order, and (in TBufList) fixed-size records that are
// allocated once and recycled instead of freed.
//
// Nothing here checks an index: callers obtain indexes from IndexOf and test
// them, or walk 0 .. Count - 1.
#pragma once

#include <cstdint>

class TCustomQuickList {
public:
    explicit TCustomQuickList(bool KeepOrder) : FKeepOrder(KeepOrder) {}
    virtual ~TCustomQuickList();
    TCustomQuickList(const TCustomQuickList&) = delete;
    TCustomQuickList& operator=(const TCustomQuickList&) = delete;

    // Both raise EAbstractError on the base class.
    virtual void SetCapacity(int32_t NewCapacity);
    virtual void SetCount(int32_t NewCount);

    void Clear();
    void Grow();
    int32_t IndexOf(const void* Item) const;
    void Delete(int32_t Index);

    void** Items() const { return FItems; }
    void* operator[](int32_t Index) const { return FItems[Index]; }
    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return FCapacity; }
    bool KeepOrder() const { return FKeepOrder; }

protected:
    void ReallocItems(int32_t NewCapacity);  // keeps the leading slots; throws std::bad_alloc

    void** FItems = nullptr;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    bool FKeepOrder;
};

// A list of untyped pointers; it never owns what it points to.
class TQuickList : public TCustomQuickList {
public:
    explicit TQuickList(bool KeepOrder) : TCustomQuickList(KeepOrder) {}
    ~TQuickList() override;

    void SetCapacity(int32_t NewCapacity) override;
    // Slots between the old and the new Count are not initialised.
    void SetCount(int32_t NewCount) override;

    void Add(void* Item) {
        if (FCount == FCapacity) Grow();
        FItems[FCount++] = Item;
    }
    void Remove(const void* Item) {
        int32_t I = IndexOf(Item);
        if (I >= 0) Delete(I);
    }
    // Adds Item unless it is already in the list.
    void AddIfAbsent(void* Item) {
        if (IndexOf(Item) < 0) Add(Item);
    }
};

// A list of ItemSize-byte buffers that the list allocates and owns. Every
// non-null slot, below or above Count, points to such a buffer; slots from
// Count up hold spares for reuse. Buffer contents are never cleared.
class TBufList : public TCustomQuickList {
public:
    TBufList(int32_t ItemSize, bool KeepOrder);
    ~TBufList() override;

    void SetCapacity(int32_t NewCapacity) override;
    void SetCount(int32_t NewCount) override;

    void* NewBuffer() const;  // ItemSize uninitialised bytes
    void* Add();
    void* Insert(int32_t Index);
    void Delete(int32_t Index);

    int32_t ItemSize() const { return FItemSize; }

private:
    int32_t FItemSize;
};
