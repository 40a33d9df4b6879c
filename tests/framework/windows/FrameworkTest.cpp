// The framework layer and the process glue, driven directly with the host
// stand-in as host.
#include "formlib/Application.h"
#include "framework/LibraryStartup.h"
#include "framework/PlugHelper.h"
#include "framework/VP_NativePlug.h"
#include "host/HostStandIn.h"
#include "plugin/Identities.h"
#include "plugin/TestPlug.h"
#include "support/Pump.h"
#include "system/CpuSupport.h"
#include "system/Progress.h"
#include "text/AnimationTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives plug instances directly against a recording host and checks what they send, what they
// answer and what they leave behind. The module start-ups run once for the suite, so the registry,
// the application object and the progress hook are shared by its tests. A test creates its
// instances with new, acts on them through their slots or through the application, and ends them
// with Release. SetUp and TearDown both demand an empty live list, so an instance that is not
// released fails its own test and the next one.
class Framework : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RunModuleStartups()); }
    // The next suite of the same process finds the table as a fresh load
    // does.
    static void TearDownTestSuite() { RunModuleShutdowns(); }
    void SetUp() override
    {
        // Has to be chosen before an instance is constructed: the construction test expects to
        // find this record in Info.
        SelectedInfo = IdentityKeys[2].Generator;   // Vexo Marnel
        ASSERT_EQ(Registry->LiveList->Count(), 0);
    }
    void TearDown() override { EXPECT_EQ(Registry->LiveList->Count(), 0) << "an instance was left alive"; }
};

// A framework object with no placeholder on top, to reach the framework's
// own slot answers.
struct BarePlug : TNativeVexoPlug {
    using TNativeVexoPlug::TNativeVexoPlug;
};

// Slot numbers follow the order in which the virtual methods are declared, base class first: 0 to
// 19 belong to TVexoPlug and 20 to 22 are appended by TNativeVexoPlug. Inserting, removing or
// reordering a virtual method shifts every slot after it, so a caller that goes by position would
// reach the wrong method.
TEST_F(Framework, SlotsSitAtTheirContractedPositions)
{
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::Release), 0);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::Command), 1);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot2), 2);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::SaveRestoreState), 3);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot4), 4);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot5), 5);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot6), 6);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::RenderEffect), 7);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot8), 8);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot9), 9);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot10), 10);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot11), 11);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot12), 12);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot13), 13);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot14), 14);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot15), 15);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot16), 16);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot17), 17);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot18), 18);
    EXPECT_EQ(VirtualSlotOf(&TVexoPlug::HostSlot19), 19);
    EXPECT_EQ(VirtualSlotOf(&TNativeVexoPlug::ShowHint), 20);
    EXPECT_EQ(VirtualSlotOf(&TNativeVexoPlug::GetNameFolder), 21);
    EXPECT_EQ(VirtualSlotOf(&TNativeVexoPlug::AnimationTick), 22);
    // The placeholder's overrides fill the same slots.
    EXPECT_EQ(VirtualSlotOf(&TTestPlug::SaveRestoreState), 3);
    EXPECT_EQ(VirtualSlotOf(&TTestPlug::HostSlot19), 19);
}

TEST_F(Framework, ConstructionSendsItsRequestsInOrderAndSetsEveryField)
{
    host::HostStandIn Host;
    // The two bytes C3 A9 are UTF-8 for é; HostText below must hold the one decoded character.
    Host.HostText = "caf\xC3\xA9";
    auto* P = new TTestPlug(77, Host.Object());
    // The vectors are compared element by element, so a request that is added, dropped or moved
    // fails here.
    const std::vector<int32_t> Want = {13, 46, 71, 29, 33};
    EXPECT_EQ(Host.RequestNumbers(), Want);
    for (const host::RequestRecord& R : Host.Requests) EXPECT_EQ(R.Tag, 77);
    EXPECT_EQ(Host.Requests.back().Value, 1);
    EXPECT_EQ(P->Tag, 77);
    EXPECT_EQ(P->Host, Host.Object());
    EXPECT_EQ(P->Info, IdentityKeys[2].Generator);
    EXPECT_EQ(P->EditorHandle, 0);
    ASSERT_TRUE(P->Renderer);
    EXPECT_EQ(P->Renderer->SampleRate, 44100);
    ASSERT_TRUE(P->PathManager);
    EXPECT_EQ(P->PathManager->PathManager, Host.PathManagerAnswer);
    EXPECT_EQ(P->HostText, L"caf\u00e9");
    ASSERT_TRUE(P->SideInputs && P->SideOutputs);
    // 72 and 73 do not appear in the request list above: construction only stores these numbers
    // and sends nothing for them.
    EXPECT_EQ(P->SideInputs->RequestNumber, 72);
    EXPECT_EQ(P->SideOutputs->RequestNumber, 73);
    EXPECT_EQ(P->SideInputs->Owner, P);
    EXPECT_FALSE(P->KeepTickOnHide);
    for (uint8_t B : P->Reserved) ASSERT_EQ(B, 0);
    EXPECT_EQ(Registry->LiveList->IndexOf(P), 0);
    EXPECT_TRUE(Application->MainFormOnTaskBar);
    EXPECT_TRUE(Application->NoIdleHint);
    // The two handles have different sources: this one is the host's window, the next is the
    // host's answer for its main window.
    EXPECT_EQ(Application->Handle(), Host.Window());
    EXPECT_EQ(Application->MainFormHandle(), reinterpret_cast<HWND>(Host.MainWindowAnswer));
    EXPECT_EQ(ProgressHook.Object, P);
    P->Release();
}

// Both instances stay alive while the handles are read, so the test shows that a later
// construction replaces the values an earlier one set.
TEST_F(Framework, TheLastConstructedInstanceGivesTheMainFormHandle)
{
    host::HostStandIn A, B;
    A.MainWindowAnswer = 0x1111;
    B.MainWindowAnswer = 0x2222;
    auto* PA = new TTestPlug(1, A.Object());
    auto* PB = new TTestPlug(2, B.Object());
    EXPECT_EQ(Application->MainFormHandle(), reinterpret_cast<HWND>(0x2222));
    EXPECT_EQ(Application->Handle(), B.Window());
    PA->Release();
    PB->Release();
}

TEST_F(Framework, IdleRequestGoesThroughTheInstanceInTheFirstSlot)
{
    host::HostStandIn HA, HB, HC;
    auto* A = new TTestPlug(1, HA.Object());
    auto* B = new TTestPlug(2, HB.Object());
    auto* C = new TTestPlug(3, HC.Object());
    // Counts only the idle requests, because construction has already recorded others on each
    // host.
    auto Idles = [](const host::HostStandIn& H) {
        int N = 0;
        for (const auto& R : H.Requests) N += R.Number == REQ_Idle;
        return N;
    };
    bool Done = false;
    Application->DoIdle(Done);
    EXPECT_TRUE(Done);
    EXPECT_EQ(Idles(HA), 1);
    EXPECT_EQ(Idles(HB) + Idles(HC), 0);
    A->Release();
    Application->DoIdle(Done);
    // The list was A, B, C. With A gone the request goes to C and not to B, so the last entry has
    // moved into the freed first slot; a removal that shifted the entries down would have chosen
    // B.
    EXPECT_EQ(Idles(HC), 1);
    EXPECT_EQ(Idles(HB), 0);
    EXPECT_EQ(HC.Requests.back().Tag, 3);
    B->Release();
    C->Release();
    Application->DoIdle(Done);   // an empty registry sends nothing
    EXPECT_EQ(Idles(HC), 1);
}

// The letter is 'a' plus Position * 20 / Total, cut to a whole number and held between 'a' and
// 'u'. 5 of 10 gives 10, which is 'k'; 15 of 10 stops at 'u' and -3 at 'a'. A total of zero or
// less sends the text with no prefix. The last two cases overflow 32 bits when multiplied by 20,
// and 1073741823 of 2147483647 falls just short of 10, so it gives 'j'.
TEST_F(Framework, ProgressLettersRunFromAToU)
{
    host::HostStandIn H;
    auto* P = new TTestPlug(5, H.Object());
    ProgressText = L"Loading";
    struct Case { int32_t Position, Total; const char* Text; };
    const Case Cases[] = {
        {0, 0, "Loading"}, {7, -1, "Loading"}, {5, 10, "^.kLoading"}, {-3, 10, "^.aLoading"},
        {15, 10, "^.uLoading"}, {0, 10, "^.aLoading"}, {10, 10, "^.uLoading"},
        {2147483647, 2147483647, "^.uLoading"}, {1073741823, 2147483647, "^.jLoading"},
    };
    for (const Case& C : Cases) {
        // Drops the requests of the construction and of the previous case, so exactly one must
        // follow.
        H.Requests.clear();
        ReportProgress(C.Position, C.Total);
        ASSERT_EQ(H.Requests.size(), 1u);
        EXPECT_EQ(H.Requests[0].Number, REQ_Progress);
        EXPECT_EQ(H.Requests[0].Text, C.Text) << C.Position << "/" << C.Total;
    }
    ProgressText.clear();
    P->Release();
}

// The newest instance holds the hook. Releasing another one leaves it alone, and the last release
// clears both handler and object, so no later report can reach a deleted instance.
TEST_F(Framework, ProgressHookFollowsTheFirstRemainingInstance)
{
    host::HostStandIn H;
    auto* A = new TTestPlug(1, H.Object());
    auto* B = new TTestPlug(2, H.Object());
    EXPECT_EQ(ProgressHook.Object, B);
    A->Release();
    EXPECT_EQ(ProgressHook.Object, B);
    B->Release();
    EXPECT_EQ(ProgressHook.Handler, nullptr);
    EXPECT_EQ(ProgressHook.Object, nullptr);
}

TEST_F(Framework, FrameworkSlotsAnswerTheirDefaults)
{
    host::HostStandIn H;
    auto* P = new BarePlug(9, H.Object());
    // Given by hand here; the folder name checked below is this record's name with a backslash
    // added.
    P->Info = IdentityKeys[2].Generator;
    EXPECT_EQ(P->HostSlot5(2, 55), 0);
    // A first argument of 2 leaves the stored value alone and 1 stores the second argument; the
    // answer is 0 either way.
    EXPECT_EQ(P->HostSlot5Value, 0);
    EXPECT_EQ(P->HostSlot5(1, 55), 0);
    EXPECT_EQ(P->HostSlot5Value, 55);
    EXPECT_EQ(P->HostSlot5(2, 66), 0);
    EXPECT_EQ(P->HostSlot5Value, 55);
    for (int32_t Cmd : {0, 23, 35, 1, -1, 999}) EXPECT_EQ(P->Command(Cmd, 1, 2), 0);
    std::wstring Out = L"old";
    EXPECT_EQ(&P->GetNameFolder(Out), &Out);
    EXPECT_EQ(Out, L"Vexo Marnel\\");
    // Unfilled slots report the abstract-method error and answer neutrally:
    // nothing may cross into the host.
    EXPECT_EQ(P->HostSlot9(), 0);
    EXPECT_EQ(P->HostSlot6(1, 2), 0);
    // These two return nothing, so the check is simply that no exception leaves them, even with a
    // null stream.
    P->HostSlot4();
    P->SaveRestoreState(nullptr, 1);
    P->Release();
}

TEST_F(Framework, ShowHintSendsUtf8ToTheHost)
{
    host::HostStandIn H;
    auto* P = new TTestPlug(4, H.Object());
    P->ShowHint(L"Gain \u2013 d\u00e9cor");
    ASSERT_EQ(H.Hints.size(), 1u);
    EXPECT_EQ(H.Hints[0].Tag, 4);
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the c
    // of "cor" would be read as part of \xA9.
    EXPECT_EQ(H.Hints[0].Text, "Gain \xE2\x80\x93 d\xC3\xA9" "cor");
    P->Release();
}

// The long part is the text after the bar, or the whole text when there is no bar. The first hint
// is set while the editor list is empty and must not reach the host.
TEST_F(Framework, HintEventForwardsTheLongPartOnlyWhileAnEditorIsListed)
{
    host::HostStandIn H;
    auto* P = new TTestPlug(4, H.Object());
    Application->SetHint(L"Short|The long part");
    EXPECT_TRUE(H.Hints.empty());
    // Listed directly, without showing an editor, so only membership of the list is tested.
    Registry->EditorList->Add(P);
    Application->SetHint(L"Cut|Cutoff frequency");
    Application->SetHint(L"No bar at all");
    ASSERT_EQ(H.Hints.size(), 2u);
    EXPECT_EQ(H.Hints[0].Text, "Cutoff frequency");
    EXPECT_EQ(H.Hints[1].Text, "No bar at all");
    P->Release();
    EXPECT_EQ(Registry->EditorList->Count(), 0) << "a released instance stayed in the editor list";
    // The application object outlives the test, so its hint is emptied.
    Application->SetHint(L"");
}

// Flag 0 reads a block from the stream and flag 1 writes it. The second block is shorter on
// purpose: saving must give its 3 bytes alone, in one write, with nothing left of the earlier 10.
TEST_F(Framework, RestoreThenSaveKeepsTheLatestBlock)
{
    host::HostStandIn H;
    auto* P = new TTestPlug(1, H.Object());
    host::TestStream Ten, Three;
    Ten.Data.assign(10, 0x11);
    Three.Data = {1, 2, 3};
    P->SaveRestoreState(&Ten, 0);
    EXPECT_EQ(P->BlockSize, 10);
    P->SaveRestoreState(&Three, 0);
    EXPECT_EQ(P->BlockSize, 3);
    host::TestStream Out;
    P->SaveRestoreState(&Out, 1);
    EXPECT_EQ(Out.Data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Out.WriteCalls, 1);
    P->Release();
}

TEST_F(Framework, ShutdownClearsTheApplicationEventsAndTheRegistry)
{
    host::HostStandIn H;
    auto* P = new TTestPlug(1, H.Object());
    // Released before the shutdown, since the live list goes away with the registry.
    P->Release();
    ASSERT_TRUE(Application->OnHint);
    FrameworkShutdown();
    EXPECT_EQ(Registry, nullptr);
    EXPECT_EQ(Application->Handle(), nullptr);
    EXPECT_FALSE(Application->OnIdle);
    EXPECT_FALSE(Application->OnHint);
    EXPECT_FALSE(Application->OnGetMainFormHandle);
    EXPECT_TRUE(LibraryFolder.empty());
    // The suite's start-up does not run again between tests, and TearDown reads the registry, so
    // it has to be rebuilt here.
    FrameworkStartup();
    ASSERT_NE(Registry, nullptr);
    EXPECT_TRUE(Application->OnIdle);
    EXPECT_FALSE(LibraryFolder.empty());
    EXPECT_EQ(LibraryFolder.back(), L'\\');
}

// RegisterTick answers 1 for a pair it does not know and 2 for one already registered. Getting 1
// again after Release therefore proves that the instance's pair was removed, although the test and
// not the instance had registered it.
TEST_F(Framework, ReleaseRemovesEveryTickOfTheInstance)
{
    host::HostStandIn H;
    auto* P = new TTestPlug(1, H.Object());
    fontcache::AnimTimer* T = AcquireAnimationTimer();
    ASSERT_NE(T, nullptr) << "the font cache library's timer is available to tests";
    // Does nothing with its arguments, so the pair can be registered again below when its object
    // is already gone.
    auto Tick = [](void*, fontcache::AnimTimer*) {};
    const fontcache::TickPair Pair{Tick, P};
    ASSERT_EQ(T->Ops->RegisterTick(T, &Pair), 1);
    ASSERT_EQ(T->Ops->RegisterTick(T, &Pair), 2);
    P->Release();
    // The same pair is new again: the instance left nothing registered.
    EXPECT_EQ(T->Ops->RegisterTick(T, &Pair), 1);
    T->Ops->UnregisterTick(T, &Pair);
}

// An instance whose slot 22 counts the animation ticks that reach it.
struct TickingPlug : TNativeVexoPlug {
    using TNativeVexoPlug::TNativeVexoPlug;
    int Ticks = 0;
    void AnimationTick() override { ++Ticks; }
};

TEST_F(Framework, TheTimerCallsSlot22WhileTheEditorShowsAndAfterItsHideOnlyWithKeepTickOnHide)
{
    for (const bool Keep : {false, true}) {
        SCOPED_TRACE(Keep ? "KeepTickOnHide" : "no KeepTickOnHide");
        host::HostStandIn H;
        auto* P = new TickingPlug(5, H.Object());
        P->Info = IdentityKeys[2].Generator;
        // Set before the hide, which is where the two runs part: with the flag the ticks go on,
        // without it they stop.
        P->KeepTickOnHide = Keep;
        P->Command(CMD_ShowEditor, 0, 1);
        EXPECT_TRUE(PumpUntil([&] { return P->Ticks >= 3; }, 3000)) << "ticks seen: " << P->Ticks;
        P->Command(CMD_ShowEditor, 0, 0);
        // Lets a tick already under way at the hide arrive before the count is taken; otherwise it
        // would look like a tick that went on.
        PumpFor(40);
        const int AtHide = P->Ticks;
        PumpFor(250);
        if (Keep) EXPECT_GT(P->Ticks, AtHide) << "the tick stopped although it was to be kept";
        else EXPECT_EQ(P->Ticks, AtHide) << "the tick went on after the hide";
        P->Release();
    }
}

TEST_F(Framework, StartupLoadsTheProcessFloatingPointModes)
{
    // Read on the test's own thread, as each thread has its own MXCSR. It is checked field by
    // field because its low six bits are status flags that earlier arithmetic may have set.
    uint32_t Csr = ReadMXCSR();
    EXPECT_EQ(Csr & 0x1F80u, 0x1F80u) << "every exception masked";
    EXPECT_EQ(Csr & 0x8000u, 0x8000u) << "flush to zero";
    EXPECT_EQ(Csr & 0x6000u, 0u) << "round to nearest";
    // 0x9F80 is 0x8000 | 0x1F80, flush to zero with all exceptions masked. Bit 0x40 is left out
    // because it depends on the processor, and setting it on one without support raises a fault.
    EXPECT_EQ(ProcessMXCSR & ~0x40u, 0x9F80u);
    if (CPUFeatures & cfFXSR) {
        EXPECT_EQ(Csr & 0x40u, 0x40u) << "denormals are zero";
    }
}

} // namespace
