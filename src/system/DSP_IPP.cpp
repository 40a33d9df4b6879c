/*
 * Loads the signal library and fills the shared Ipp record by walking the table of names and
 * offsets, then sets the floating-point modes. A non-null Library marks the bound state that the
 * lookups depend on; unbinding resets both it and the record.
 */
#include "system/DSP_IPP.h"

#include "system/CpuSupport.h"
#include "system/SharedPaths.h"
#include "base/TextConv.h"

#include <windows.h>

#include <cstring>

const wchar_t SignalLibraryName[] = L"dsp_ippv2.dll";

TIppMessageHook IppMessageHook = nullptr;

namespace {

HMODULE Library = nullptr;

void ReportMissing(const char* Name)
{
    std::wstring Text = L"IPP function not found: " + Utf8ToWide(Name);
    OutputDebugStringW(Text.c_str());
    if (IppMessageHook) IppMessageHook(Text);
}

} // namespace

void* FindSignalFunction(const char* Name)
{
    if (!Library) return nullptr;
    FARPROC F = GetProcAddress(Library, Name);
    if (!F) F = GetProcAddress(Library, (std::string(IppLegacyPrefix) + Name).c_str());
    return reinterpret_cast<void*>(F);
}

bool BindFunctionAddress(void*& Slot, const char* Name, bool FreeOnMissing)
{
    Slot = FindSignalFunction(Name);
    if (Slot) return true;
    // Unloading also empties the whole Ipp record, not just this slot.
    if (FreeOnMissing) UnbindSignalLibrary();
    ReportMissing(Name);
    return false;
}

void* SignalLibraryHandle() { return Library; }

void SetSignalFPModes()
{
    // The library's own switches first; a library that lacks them leaves
    // the modes to the control registers below.
    if (Ipp.ippSetFlushToZero) Ipp.ippSetFlushToZero(1, nullptr);
    if (Ipp.ippSetDenormAreZeros) Ipp.ippSetDenormAreZeros(1);
    const uint16_t ControlWord = 0x033F;   // all exceptions masked, extended precision, round to nearest
    // fnclex comes first because fldcw would raise an exception still pending from earlier x87
    // code.
    asm volatile("fnclex\n\tfldcw %0" : : "m"(ControlWord));
    // Loaded last, so ProcessMXCSR decides the final SSE modes whatever the library's switches
    // did.
    LoadProcessMXCSR();
}

bool BindSignalLibrary(const std::wstring& Name)
{
    if (Library) return true;
    // The SSE value loaded below is computed by the processor start-up.
    CpuSupportStartup();
    Library = LoadSharedLibrary(Name, true);
    if (!Library) return false;
    bool All = true;
    auto* Slots = reinterpret_cast<unsigned char*>(&Ipp);
    // A missing name does not stop the loop: its slot gets null, All turns false, and the other
    // slots are still filled.
    for (size_t I = 0; I < IppBindingCount && Library; ++I) {
        void* Address = nullptr;
        All &= BindFunctionAddress(Address, IppBindings[I].Name, false);
        // Copying the pointer's bytes to the offset fills the slot without knowing its function
        // type.
        std::memcpy(Slots + IppBindings[I].Offset, &Address, sizeof Address);
    }
    // Must follow the loop, since it calls through two of the slots just filled.
    SetSignalFPModes();
    return All;
}

void UnbindSignalLibrary()
{
    Ipp = TIppFunctions();
    if (!Library) return;
    FreeLibrary(Library);
    Library = nullptr;
}
