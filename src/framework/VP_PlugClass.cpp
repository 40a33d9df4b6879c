/*
 * Gives every slot of the host's table a default body, so that a descendant need fill just the
 * slots it serves. Release deletes the object. The other slots go through Abstract, which raises
 * the abstract-method error inside Guarded and answers a neutral value to the host.
 */
#include "framework/VP_PlugClass.h"

#include "base/Debug.h"
#include "base/Errors.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
// The destructor is not virtual at this level, so this body ends the base part alone; a descendant
// with members to free has to override it.
void TVexoPlug::Release()
{
    GuardedVoid(L"Release", [&] { delete this; });
}
#pragma GCC diagnostic pop

namespace {

// An unfilled slot: the abstract-method error, reported at the boundary.
template <class R = int>
R Abstract(const wchar_t* Slot, R Neutral = R())
{
    // The lambda has no return because AbstractError does not come back. R() is 0 for the integer
    // slots; the void slots take the int default and drop it.
    return Guarded(Slot, Neutral, [&]() -> R { AbstractError(); });
}

} // namespace

intptr_t TVexoPlug::Command(int32_t, intptr_t, intptr_t) { return Abstract<intptr_t>(L"Command"); }
void TVexoPlug::HostSlot2() { Abstract(L"slot 2"); }
void TVexoPlug::SaveRestoreState(IStream*, int32_t) { Abstract(L"SaveRestoreState"); }
void TVexoPlug::HostSlot4() { Abstract(L"slot 4"); }
intptr_t TVexoPlug::HostSlot5(int32_t, int32_t) { return Abstract<intptr_t>(L"slot 5"); }
int32_t TVexoPlug::HostSlot6(int32_t, int32_t) { return Abstract<int32_t>(L"slot 6"); }
void TVexoPlug::RenderEffect(const void*, void*, int32_t) { Abstract(L"RenderEffect"); }
void TVexoPlug::HostSlot8() { Abstract(L"slot 8"); }
intptr_t TVexoPlug::HostSlot9() { return Abstract<intptr_t>(L"slot 9"); }
void TVexoPlug::HostSlot10() { Abstract(L"slot 10"); }
void TVexoPlug::HostSlot11() { Abstract(L"slot 11"); }
intptr_t TVexoPlug::HostSlot12() { return Abstract<intptr_t>(L"slot 12"); }
int32_t TVexoPlug::HostSlot13(intptr_t, intptr_t, int32_t*) { return Abstract<int32_t>(L"slot 13"); }
void TVexoPlug::HostSlot14() { Abstract(L"slot 14"); }
void TVexoPlug::HostSlot15() { Abstract(L"slot 15"); }
void TVexoPlug::HostSlot16() { Abstract(L"slot 16"); }
void TVexoPlug::HostSlot17() { Abstract(L"slot 17"); }
intptr_t TVexoPlug::HostSlot18() { return Abstract<intptr_t>(L"slot 18"); }
void TVexoPlug::HostSlot19() { Abstract(L"slot 19"); }
