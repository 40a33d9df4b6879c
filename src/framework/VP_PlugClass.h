// TVexoPlug: the plug-in object as the host sees it. Its operation table is
// the host's contract: slots 0 to 19 in exactly this order, the fields Tag,
// Info and EditorHandle at offsets 8, 16 and 24, then 136 reserved bytes.
// No virtual destructor comes before the contracted slots; an object ends
// through Release.
#pragma once

#include "framework/host_interface.h"

#include <cstddef>
#include <cstdint>

struct TVexoPlugFields {
    intptr_t Tag = 0;
    const TPlugInfo* Info = nullptr;
    intptr_t EditorHandle = 0;          // window handle of the editor; 0 until shown
    uint8_t Reserved[136] = {};
};

class TVexoPlug : public TVexoPlugFields {
public:
    // Slots 1 to 19 raise the abstract-method error unless a descendant
    // fills them; the error is reported and the neutral value answered.
    virtual void Release();                                                 // 0
    virtual intptr_t Command(int32_t Command, intptr_t Index, intptr_t Value);  // 1
    virtual void HostSlot2();                                               // 2
    virtual void SaveRestoreState(IStream* Stream, int32_t Save);           // 3
    virtual void HostSlot4();                                               // 4
    virtual intptr_t HostSlot5(int32_t A, int32_t B);                       // 5
    virtual int32_t HostSlot6(int32_t A, int32_t B);                        // 6
    virtual void RenderEffect(const void* Source, void* Dest, int32_t Length);  // 7
    virtual void HostSlot8();                                               // 8
    virtual intptr_t HostSlot9();                                           // 9
    virtual void HostSlot10();                                              // 10
    virtual void HostSlot11();                                              // 11
    virtual intptr_t HostSlot12();                                          // 12
    virtual int32_t HostSlot13(intptr_t A, intptr_t B, int32_t* Out);       // 13
    virtual void HostSlot14();                                              // 14
    virtual void HostSlot15();                                              // 15
    virtual void HostSlot16();                                              // 16
    virtual void HostSlot17();                                              // 17
    virtual intptr_t HostSlot18();                                          // 18
    virtual void HostSlot19();                                              // 19

    TVexoPlug(const TVexoPlug&) = delete;
    TVexoPlug& operator=(const TVexoPlug&) = delete;

protected:
    // Only descendants exist. The first of them that owns anything
    // (TNativeVexoPlug) declares a virtual destructor after the contracted
    // slots and overrides Release to run it.
    TVexoPlug() = default;
    ~TVexoPlug() = default;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(TVexoPlugFields) == 160);
static_assert(sizeof(TVexoPlug) == 168);
static_assert(offsetof(TVexoPlug, Tag) == 8);
static_assert(offsetof(TVexoPlug, Info) == 16);
static_assert(offsetof(TVexoPlug, EditorHandle) == 24);
static_assert(offsetof(TVexoPlug, Reserved) == 32);
#pragma GCC diagnostic pop

// The slot a virtual operation occupies in the table, read from its member
// pointer (the Itanium C++ ABI that MinGW's g++ follows encodes a virtual
// member pointer as 1 + the byte offset of its slot). Tests use it to check
// the contract.
template <class M>
std::ptrdiff_t VirtualSlotOf(M Member)
{
    static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t Raw[2];
    __builtin_memcpy(Raw, &Member, sizeof Raw);
    return (Raw[0] & 1) ? (Raw[0] - 1) / std::ptrdiff_t(sizeof(void*)) : -1;
}
