// The side inputs and outputs a plug-in registers with its host, one list
// per kind.
#pragma once

#include <cstdint>
#include <vector>

class TNativeVexoPlug;

#pragma pack(push, 1)
// One registered side input or output.
struct TRegisteredSideIO {
    int32_t Id;
    int32_t Channels;
    int32_t Flags;
};
#pragma pack(pop)
static_assert(sizeof(TRegisteredSideIO) == 12);

class TRegisteredSideIOList {
public:
    // Kind 0 = side inputs (request 72), 1 = side outputs (request 73);
    // any other kind has no request (-1).
    TRegisteredSideIOList(TNativeVexoPlug* Owner, uint8_t Kind);

    TNativeVexoPlug* Owner;
    uint8_t Kind;
    std::vector<TRegisteredSideIO> Items;
    intptr_t RequestNumber;
};
