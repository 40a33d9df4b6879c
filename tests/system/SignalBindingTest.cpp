// The signal-processing binding against a stand-in library that lacks one
// name and exports another only under its legacy name.
#include "support/SharedInstall.h"
#include "system/CpuSupport.h"
#include "system/DSP_IPP.h"
#include "system/QuickRegistry.h"
#include "system/SharedPaths.h"

#include "support/SystemFixtures.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The probe library fills this in and hands out a pointer to it. The pointer is cast without any
// check by the compiler, so order and types of the fields must match the library's own.
struct TProbeState {
    int FlushToZeroCalls;
    int FlushToZeroValue;
    const void* FlushToZeroMask;
    int DenormAreZerosCalls;
    int DenormAreZerosValue;
};

std::vector<std::wstring> Messages;

void Record(const std::wstring& Text) { Messages.push_back(Text); }

const char MissingName[] = "ippiResizeSqrPixel_8u_C1R";
// Exported only with the prefix legacy90 in front, so its slot is filled through the fallback
// name.
const char LegacyName[] = "ippiFilterBox_8u_C4IR";

class SignalBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No installation: the probe is found in the program's folder.
        SharedPathsKey = systest::UniqueKey(L"Paths");
        ClearPaths();
        Messages.clear();
        IppMessageHook = Record;
    }
    // Unbinding comes first and is harmless when the test has already unbound. The MXCSR is
    // reloaded because tests and the binding change it for the whole thread.
    void TearDown() override
    {
        UnbindSignalLibrary();
        IppMessageHook = nullptr;
        ClearPaths();
        SharedPathsKey = SharedPathsKeyName;
        SetDllDirectoryW(nullptr);
        LoadProcessMXCSR();
    }
    // Reads a slot of Ipp by its byte offset, as the binding table gives it. The slots have
    // differing function pointer types, so the bytes are copied rather than read through a pointer
    // of the wrong type.
    static void* Slot(size_t Offset)
    {
        void* P;
        std::memcpy(&P, reinterpret_cast<const unsigned char*>(&Ipp) + Offset, sizeof P);
        return P;
    }
    // Looks the export up afresh each time, because unbinding unloads the library and an address
    // kept from before would point into freed memory.
    static TProbeState* Probe()
    {
        auto* Get = reinterpret_cast<TProbeState* (*)()>(
            reinterpret_cast<void*>(GetProcAddress(HMODULE(SignalLibraryHandle()), "ProbeState")));
        return Get ? Get() : nullptr;
    }
};

TEST_F(SignalBinding, EverySlotHoldsItsExportAndOneMessageNamesTheMissingOne)
{
    // One missing name makes the answer false, yet the library stays loaded and the other slots
    // stay usable.
    EXPECT_FALSE(BindSignalLibrary(L"ipp_probe.dll")) << "a name is missing";
    HMODULE M = HMODULE(SignalLibraryHandle());
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(systest::SamePath(systest::ModulePath(M), host::ExeFolder() + L"ipp_probe_x64.dll"));
    for (size_t I = 0; I < IppBindingCount; ++I) {
        const TIppBinding& B = IppBindings[I];
        void* Want = reinterpret_cast<void*>(GetProcAddress(M, B.Name));
        if (B.Name == std::string(LegacyName))
            Want = reinterpret_cast<void*>(GetProcAddress(M, (std::string("legacy90") + B.Name).c_str()));
        if (B.Name == std::string(MissingName)) {
            EXPECT_EQ(Slot(B.Offset), nullptr);
            // Leaves before the ASSERT below, which would end the test because this name has no
            // export to compare with.
            continue;
        }
        ASSERT_NE(Want, nullptr) << B.Name;
        EXPECT_EQ(Slot(B.Offset), Want) << B.Name;
    }
    // One message in all also shows that falling back to the legacy name is not reported as a
    // miss.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], L"IPP function not found: ippiResizeSqrPixel_8u_C1R");
    // The typed slot reaches the export: the probe answers its own code.
    ASSERT_NE(Ipp.ippiFilterBox_8u_C4IR, nullptr);
    EXPECT_EQ(Ipp.ippiFilterBox_8u_C4IR(nullptr, 0, IppiSize{0, 0}, IppiSize{1, 1}, IppiPoint{0, 0}), 1028);
}

TEST_F(SignalBinding, BindsOnceAndUnbindsCompletely)
{
    BindSignalLibrary(L"ipp_probe.dll");
    void* First = SignalLibraryHandle();
    Messages.clear();
    // True here means that a library is bound, not that every name was found: the first call
    // answered false for the same file.
    EXPECT_TRUE(BindSignalLibrary(L"ipp_probe.dll")) << "an already bound library answers true at once";
    EXPECT_EQ(SignalLibraryHandle(), First);
    EXPECT_TRUE(Messages.empty()) << "bound twice";
    // The call count shows that the second binding did not set the floating-point modes again.
    ASSERT_EQ(Probe()->FlushToZeroCalls, 1);

    UnbindSignalLibrary();
    EXPECT_EQ(SignalLibraryHandle(), nullptr);
    // GetModuleHandleW adds no reference, so null proves that the last one was released. A second
    // load hidden in the repeated binding would keep the module here.
    EXPECT_EQ(GetModuleHandleW(L"ipp_probe_x64.dll"), nullptr) << "the library stays loaded";
    for (size_t I = 0; I < IppBindingCount; ++I)
        EXPECT_EQ(Slot(IppBindings[I].Offset), nullptr) << IppBindings[I].Name << " points into the freed library";
    UnbindSignalLibrary();   // a second unbinding is harmless
}

TEST_F(SignalBinding, AMissingLibraryLeavesEverySlotEmptyAndSaysNothing)
{
    EXPECT_FALSE(BindSignalLibrary(L"no_such_signal_library.dll"));
    EXPECT_EQ(SignalLibraryHandle(), nullptr);
    for (size_t I = 0; I < IppBindingCount; ++I) EXPECT_EQ(Slot(IppBindings[I].Offset), nullptr);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(SignalBinding, SetsTheFloatingPointModesAfterBinding)
{
    CpuSupportStartup();
    // The default value has flush-to-zero and denormals-are-zero off, so finding them on
    // afterwards is the work of the binding.
    _mm_setcsr(0x1F80);
    systest::SetX87ControlWord(0x037F);
    // The flag is sticky and stays until it is cleared. The control word set above masks the
    // exception, so it is recorded without trapping.
    systest::RaiseX87DivideByZero();
    ASSERT_NE(systest::X87StatusWord() & 0x3F, 0) << "the test's premise: an x87 exception is pending";

    BindSignalLibrary(L"ipp_probe.dll");
    uint32_t MXCSR = ReadMXCSR();
    uint16_t Control = systest::X87ControlWord();
    uint16_t Status = systest::X87StatusWord();
    TProbeState* P = Probe();
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->FlushToZeroCalls, 1);
    EXPECT_EQ(P->FlushToZeroValue, 1);
    EXPECT_EQ(P->FlushToZeroMask, nullptr);
    EXPECT_EQ(P->DenormAreZerosCalls, 1);
    EXPECT_EQ(P->DenormAreZerosValue, 1);
    // Bit 6 is reserved and reads back as the processor keeps it.
    EXPECT_EQ(Control & 0x0FBF, 0x033F);
    EXPECT_EQ(Status & 0x3F, 0) << "pending x87 exceptions are cleared";
    EXPECT_EQ(MXCSR & ~0x3Fu, ProcessMXCSR) << "the process's value is loaded last";
    EXPECT_NE(MXCSR & 0x8000, 0u) << "flush-to-zero";
    EXPECT_EQ((MXCSR & 0x40) != 0, (CPUFeatures & cfFXSR) != 0) << "denormals-are-zero with FXSR";
}

TEST_F(SignalBinding, BindFunctionTakesTheLegacyNameAndCanUnloadOnAMiss)
{
    BindSignalLibrary(L"ipp_probe.dll");
    Messages.clear();
    IppStatus (*Box)(Ipp8u*, int, IppiSize, IppiSize, IppiPoint) = nullptr;
    EXPECT_TRUE(BindFunction(Box, LegacyName, true));
    EXPECT_NE(Box, nullptr);
    // Unloading on a miss was asked for, so a library that is still bound shows that the legacy
    // name counted as found.
    EXPECT_EQ(SignalLibraryHandle() != nullptr, true);
    // A miss without unloading keeps the library.
    void* Unknown = reinterpret_cast<void*>(1);
    EXPECT_FALSE(BindFunctionAddress(Unknown, "ippsNoSuchFunction", false));
    EXPECT_EQ(Unknown, nullptr);
    EXPECT_NE(SignalLibraryHandle(), nullptr);
    EXPECT_FALSE(BindFunctionAddress(Unknown, "ippsNoSuchFunction2", true));
    EXPECT_EQ(SignalLibraryHandle(), nullptr) << "FreeOnMissing unloads the library";
    const std::vector<std::wstring> Want = {L"IPP function not found: ippsNoSuchFunction",
                                            L"IPP function not found: ippsNoSuchFunction2"};
    EXPECT_EQ(Messages, Want);
}

TEST_F(SignalBinding, TheInstalledLibraryIsFoundInTheSharedFolderFirst)
{
    // The real binding looks for dsp_ippv2_x64.dll; put the probe under that
    // name into a shared folder, ahead of whatever the program's folder has.
    SharedFolder = host::TempFolder(L"sharedipp");
    ASSERT_TRUE(CopyFileW((host::ExeFolder() + L"ipp_probe_x64.dll").c_str(),
                          (SharedFolder + L"dsp_ippv2_x64.dll").c_str(), FALSE));
    // False because the probe lacks a name under this file name as well; the handle below shows
    // that it was loaded all the same.
    EXPECT_FALSE(BindSignalLibrary());
    HMODULE M = HMODULE(SignalLibraryHandle());
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(systest::SamePath(systest::ModulePath(M), SharedFolder + L"dsp_ippv2_x64.dll"));
    // Has to come before the folder is removed, since the loaded copy in it cannot be deleted.
    UnbindSignalLibrary();
    host::RemoveTree(SharedFolder);
}

} // namespace
