/*
 * Ties a side list to its owner and derives its request from Kind.
 */
#include "framework/SideIO.h"

#include "framework/host_interface.h"

TRegisteredSideIOList::TRegisteredSideIOList(TNativeVexoPlug* Owner, uint8_t Kind)
    : Owner(Owner), Kind(Kind),
      RequestNumber(Kind == 0 ? REQ_SideInputs : Kind == 1 ? REQ_SideOutputs : -1)
{
}
