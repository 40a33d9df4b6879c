// The product as a host sees it: copies of Dummy_x64.dll in real folders,
// loaded by path, reached only through CreatePlugInstance and the slot table.
#include "host/HostStandIn.h"
#include "support/SharedInstall.h"

#include "InstalledCopies.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstring>
#include <memory>
#include <random>

using namespace host;

namespace {

// One installation folder per test, removed afterwards.
class Installation : public InstalledCopies {
protected:
    // The base class keeps only the pointer to the prefix, so it has to outlive the test, as a
    // literal does.
    Installation() : InstalledCopies(L"DummyX64Test") {}
};

TEST_F(Installation, FolderNameSelectsTheIdentity)
{
    struct Case { const wchar_t* Folder; const char* LongName; int32_t Flags; };
    const Case Cases[] = {
        {L"Generators\\HESK", "HESK", 0x408011},
        {L"Generators\\hesk zr", "HESK ZR", 0x408011},
        {L"Effects\\Jorvinworks", "Morvay", 0x204020},
        {L"Generators\\Jorvinworks", "Morvay", 0x204031},
        {L"Generators\\HESK ZR X", nullptr, 0},
        {L"Generators\\Unknown Synth", nullptr, 0},
        {L"Generators\\Vexo Prask Player", "Vexo Prask Player", 0x618411},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(Narrow(C.Folder));
        PlugLibrary& Lib = Load(C.Folder);
        HostStandIn Host;
        PlugObject* P = Lib.Create(Host, 42);
        if (!C.LongName) {
            EXPECT_EQ(P, nullptr);
            EXPECT_TRUE(Host.Requests.empty()) << "nothing is sent for an unknown folder";
            continue;
        }
        ASSERT_NE(P, nullptr);
        EXPECT_STREQ(P->Info->LongName, C.LongName);
        EXPECT_EQ(P->Info->Flags, C.Flags);
        EXPECT_EQ(P->Info->SDKVersion, 1);
        EXPECT_EQ(P->Tag, 42);
        EXPECT_EQ(P->EditorHandle, 0);
        P->Ops->Release(P);
    }
}

TEST_F(Installation, FolderWithATrailingSpaceMatchesNothing)
{
    // Win32 strips trailing spaces from path components, so make the folder
    // through the \\?\ form, which keeps them.
    std::wstring Dir = L"\\\\?\\" + Root + L"HESK ";
    ASSERT_TRUE(CreateDirectoryW(Dir.c_str(), nullptr));
    std::wstring Dll = Dir + L"\\Dummy_x64.dll";
    ASSERT_TRUE(CopyFileW((ExeFolder() + L"Dummy_x64.dll").c_str(), Dll.c_str(), FALSE));
    {
        PlugLibrary Lib(Dll);
        ASSERT_TRUE(Lib.Loaded()) << Lib.Error();
        HostStandIn Host;
        EXPECT_EQ(Lib.Create(Host, 1), nullptr);
    }
    DeleteFileW(Dll.c_str());
    RemoveDirectoryW(Dir.c_str());
}

class Placeholder : public Installation {
protected:
    void SetUp() override
    {
        Installation::SetUp();
        Lib = &Load(L"Generators\\Tolvex");
        Plug = Lib->Create(Host, 7);
        ASSERT_NE(Plug, nullptr);
    }
    void TearDown() override
    {
        // The slot table leads to code inside the library, so the instance must be released before
        // the base class unloads it. Plug is null when creation failed.
        if (Plug) Plug->Ops->Release(Plug);
        Installation::TearDown();
    }
    // Numbers of the requests recorded from index From on. Tests pass the earlier size of the
    // list, which leaves out the construction requests.
    std::vector<int32_t> RequestsSince(size_t From) const
    {
        std::vector<int32_t> N;
        for (size_t I = From; I < Host.Requests.size(); ++I) N.push_back(Host.Requests[I].Number);
        return N;
    }

    HostStandIn Host;
    PlugLibrary* Lib = nullptr;
    PlugObject* Plug = nullptr;
};

// The order is part of what a host sees. Every request carries the tag given at creation, and the
// last one, 33, has the value 1.
TEST_F(Placeholder, ConstructionRequestsComeInOrder)
{
    EXPECT_EQ(Host.RequestNumbers(), (std::vector<int32_t>{13, 46, 71, 29, 33}));
    for (const RequestRecord& R : Host.Requests) {
        EXPECT_EQ(R.Tag, 7);
        EXPECT_EQ(R.Index, 0);
    }
    EXPECT_EQ(Host.Requests[4].Value, 1);
    EXPECT_STREQ(Plug->Info->LongName, "Tolvex");
}

TEST_F(Placeholder, StatesOfEverySizeComeBackByteForByte)
{
    // Covers the empty state, tiny and odd lengths, powers of two and a block of 3000007 bytes.
    const size_t Sizes[] = {0, 1, 2, 1234, 65536, 1 << 20, 3 * 1000 * 1000 + 7};
    unsigned Seed = 1;
    for (size_t N : Sizes) {
        auto Data = RandomBytes(N, Seed++);
        size_t Before = Host.Requests.size();
        EXPECT_EQ(RoundTrip(Plug, Data), Data) << N << " bytes";
        // RoundTrip restores and then saves, so exactly two new requests also prove that saving
        // sends none.
        EXPECT_EQ(RequestsSince(Before), (std::vector<int32_t>{8, 25})) << "restore sends 8 then 25, save nothing";
        for (size_t I = Before; I < Host.Requests.size(); ++I) EXPECT_EQ(Host.Requests[I].Value, 2147483647);
    }
}

TEST_F(Placeholder, SaveBeforeAnyRestoreWritesAndSendsNothing)
{
    size_t Before = Host.Requests.size();
    TestStream Out;
    // The last argument selects the direction: 1 saves into the stream, 0 restores from it.
    Plug->Ops->SaveRestoreState(Plug, &Out, 1);
    EXPECT_EQ(Out.WriteCalls, 0);
    EXPECT_TRUE(Out.Data.empty());
    EXPECT_EQ(Host.Requests.size(), Before);
}

// A stream of size 0 is a valid restore. It replaces the 100 bytes held before with nothing,
// without a single read, and the host still gets both requests.
TEST_F(Placeholder, EmptyRestoreDropsTheBlockAndStillReports)
{
    RoundTrip(Plug, RandomBytes(100, 9));
    TestStream Empty;
    size_t Before = Host.Requests.size();
    Plug->Ops->SaveRestoreState(Plug, &Empty, 0);
    EXPECT_EQ(Empty.ReadCalls, 0);
    EXPECT_EQ(RequestsSince(Before), (std::vector<int32_t>{8, 25}));
    EXPECT_TRUE(Save(Plug).empty());
}

// A restore replaces the state only when the stream delivered the size it
// reported without an error; otherwise a good state already held stays, and
// an instance without one keeps what did arrive. Valid streams, however they
// split their reads, give the whole state.
TEST_F(Placeholder, ABrokenStreamNeverCostsTheLastGoodState)
{
    const size_t N = 100000;
    const auto Data = RandomBytes(N, 77);
    const auto Good = RandomBytes(N, 78);
    const auto Other = RandomBytes(N, 79);
    const size_t Whole = N, None = 0;
    struct Case {
        const char* Name;
        void (*Setup)(TestStream&);
        bool Replaces;          // the stream's bytes replace a held state
        size_t KeptWhenFresh;   // bytes kept by an instance that held none
    };
    const Case Cases[] = {
        {"short reads", [](TestStream& S) { S.MaxPerRead = 7777; }, true, Whole},
        {"one thousand bytes per read", [](TestStream& S) { S.MaxPerRead = 1000; }, true, Whole},
        {"size claims less than the stream holds", [](TestStream& S) { S.StatSize = 1000; }, true, 1000},
        {"Stat fails", [](TestStream& S) { S.FailStat = true; }, false, None},
        {"Stat reports 2^31 bytes", [](TestStream& S) { S.StatSize = int64_t(1) << 31; }, false, None},
        {"Stat reports 2^40 bytes", [](TestStream& S) { S.StatSize = int64_t(1) << 40; }, false, None},
        {"first read fails", [](TestStream& S) { S.FailReadAfter = 0; }, false, None},
        {"read fails after 50,000 bytes", [](TestStream& S) { S.MaxPerRead = 50000; S.FailReadAfter = 1; }, false,
         50000},
        {"read answers S_OK with 0 bytes before the size",
         [](TestStream& S) { S.Data.resize(60000); S.StatSize = 100000; S.ShortReadResult = S_OK; }, false, 60000},
        {"stream delivers 60,000 of 100,000 bytes",
         [](TestStream& S) { S.Data.resize(60000); S.StatSize = 100000; }, false, 60000},
    };
    for (bool Held : {true, false}) {
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + (Held ? ", a good state held" : ", a fresh instance"));
            PlugObject* P = Lib->Create(Host, 11);
            ASSERT_NE(P, nullptr);
            if (Held) {
                // An earlier state of the same size first: the block it
                // leaves for reuse must never come back.
                ASSERT_EQ(RoundTrip(P, Other), Other);
                ASSERT_EQ(RoundTrip(P, Good), Good);
            }
            TestStream In;
            In.Data = Data;
            C.Setup(In);
            const size_t Before = Host.Requests.size();
            P->Ops->SaveRestoreState(P, &In, 0);
            std::vector<int32_t> Sent;
            for (size_t I = Before; I < Host.Requests.size(); ++I) Sent.push_back(Host.Requests[I].Number);
            EXPECT_EQ(Sent, (std::vector<int32_t>{8, 25}));
            const std::vector<uint8_t> Saved = Save(P);
            if (Held && !C.Replaces) {
                EXPECT_EQ(Saved, Good) << "the last good state is gone";
            } else {
                EXPECT_EQ(Saved, std::vector<uint8_t>(Data.begin(), Data.begin() + C.KeptWhenFresh));
            }
            if (In.FailStat || In.StatSize >= (int64_t(1) << 31)) {
                EXPECT_EQ(In.ReadCalls, 0) << "nothing is read without a usable size";
            }
            P->Ops->Release(P);
        }
    }
}

TEST_F(Placeholder, AnEmptyStreamGivesAnEmptyState)
{
    const auto Good = RandomBytes(5000, 3);
    ASSERT_EQ(RoundTrip(Plug, Good), Good);
    TestStream Empty;   // Stat 0, no bytes: a plug-in that saved nothing
    Plug->Ops->SaveRestoreState(Plug, &Empty, 0);
    EXPECT_TRUE(Save(Plug).empty());
}

TEST_F(Placeholder, ANullStreamChangesAndSendsNothing)
{
    const auto Good = RandomBytes(2000, 5);
    ASSERT_EQ(RoundTrip(Plug, Good), Good);
    const size_t Before = Host.Requests.size();
    Plug->Ops->SaveRestoreState(Plug, nullptr, 0);
    Plug->Ops->SaveRestoreState(Plug, nullptr, 1);
    EXPECT_EQ(Host.Requests.size(), Before);
    EXPECT_EQ(Save(Plug), Good);
}

TEST_F(Placeholder, SaveWritesTheWholeBlockThroughPartialWrites)
{
    const auto Data = RandomBytes(10000, 5);
    RoundTrip(Plug, Data);
    TestStream Out;
    Out.MaxPerWrite = 999;
    Plug->Ops->SaveRestoreState(Plug, &Out, 1);
    EXPECT_EQ(Out.Data, Data);
    // Ten writes of 999 bytes make 9990, and the eleventh takes the last 10.
    EXPECT_EQ(Out.WriteCalls, 11);
}

TEST_F(Placeholder, SaveStopsAtAFailingWrite)
{
    RoundTrip(Plug, RandomBytes(10000, 6));
    TestStream Out;
    Out.MaxPerWrite = 1000;
    Out.FailWriteAfter = 3;
    Plug->Ops->SaveRestoreState(Plug, &Out, 1);
    EXPECT_EQ(Out.Data.size(), 3000u);
    // Three writes of 1000 bytes succeed, the fourth fails, and there is no further attempt.
    EXPECT_EQ(Out.WriteCalls, 4);
    // The block itself is intact: a good stream gets all of it afterwards.
    EXPECT_EQ(Save(Plug).size(), 10000u);
}

TEST_F(Placeholder, EverySlotGivesItsFixedAnswer)
{
    const PlugOps* O = Plug->Ops;
    size_t Before = Host.Requests.size();
    O->Slot2(Plug);
    O->Slot4(Plug);
    EXPECT_EQ(O->Slot5(Plug, 1, 99), 0);
    // Slot6 hands back its last argument, negative values included.
    EXPECT_EQ(O->Slot6(Plug, 1, 42), 42);
    EXPECT_EQ(O->Slot6(Plug, 0, -5), -5);
    O->Slot8(Plug);
    EXPECT_EQ(O->Slot9(Plug), -1);
    O->Slot10(Plug);
    O->Slot11(Plug);
    EXPECT_EQ(O->Slot12(Plug), 0);
    // Starts at 7 so that the 0 below shows the slot really wrote to it, even though it answers
    // -1.
    int32_t Out = 7;
    EXPECT_EQ(O->Slot13(Plug, 1, 2, &Out), -1);
    EXPECT_EQ(Out, 0);
    O->Slot14(Plug);
    O->Slot15(Plug);
    O->Slot16(Plug);
    O->Slot17(Plug);
    EXPECT_EQ(O->Slot18(Plug), 0);
    O->Slot19(Plug);
    EXPECT_EQ(Host.Requests.size(), Before) << "fixed slots send nothing";
}

// Uses the plain command numbers as a host sends them: 0 shows the editor in a window or, with 0,
// takes it out again, and 35 fills the picture.
TEST_F(Placeholder, EditorCommandsThroughTheSlotTable)
{
    TEditorPicture Pic{};
    // Width stays 0 after the first, fruitless request, so the same record can be used again once
    // the editor is shown.
    std::vector<uint8_t> Pixels(100 * 100 * 3 + 3, 0xEE);
    Pic.Pixels = Pixels.data();
    Pic.MaxWidth = 100;
    Pic.MaxHeight = 100;
    EXPECT_EQ(Plug->Ops->Command(Plug, 35, 0, reinterpret_cast<intptr_t>(&Pic)), 0);
    EXPECT_EQ(Pic.Width, 0) << "no editor window before the first show";

    EXPECT_EQ(Plug->Ops->Command(Plug, 0, 0, reinterpret_cast<intptr_t>(Host.Window())), 0);
    HWND Panel = reinterpret_cast<HWND>(Plug->EditorHandle);
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(GetParent(Panel), Host.Window());
    EXPECT_EQ(Plug->Ops->Command(Plug, 35, 0, reinterpret_cast<intptr_t>(&Pic)), 0);
    EXPECT_EQ(Pic.Width, 100);
    EXPECT_EQ(Pic.Height, 100);
    // The panel's colour, blue green red, in the corner; nothing past the rows.
    EXPECT_EQ(Pixels[0], 0x3B);
    EXPECT_EQ(Pixels[1], 0x37);
    EXPECT_EQ(Pixels[2], 0x31);
    // The 100 by 100 picture takes 30000 bytes, and the first of the three guard bytes behind it
    // must be untouched.
    EXPECT_EQ(Pixels[100 * 100 * 3], 0xEE);
    EXPECT_EQ(Plug->Ops->Command(Plug, 23, 1, 1), 0) << "no popup menu takes the navigation";
    EXPECT_EQ(Plug->Ops->Command(Plug, 0, 0, 0), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(Plug->EditorHandle), Panel);
    EXPECT_FALSE(IsChild(Host.Window(), Panel));
    // Numbers without a meaning for the placeholder, negative ones included, are answered with 0.
    EXPECT_EQ(Plug->Ops->Command(Plug, 12345, 1, 1), 0);
    EXPECT_EQ(Plug->Ops->Command(Plug, -1, 0, 0), 0);
}

TEST_F(Placeholder, EffectSlotPassesAudioThrough)
{
    for (int32_t N : {1, 512, 8192}) {
        // One element more than Length serves as a guard. The input starts at -3 and rises, so a
        // copied sample could not pass for the guard's -7.
        std::vector<double> In(size_t(N) + 1), Out(size_t(N) + 1, -7.0);
        for (int32_t I = 0; I < N; ++I) In[size_t(I)] = I * 0.25 - 3;
        Plug->Ops->RenderEffect(Plug, In.data(), Out.data(), N);
        // Compares the bytes, so the samples must come through bit for bit and not just nearly
        // equal.
        EXPECT_EQ(std::memcmp(In.data(), Out.data(), size_t(N) * 8), 0) << N;
        EXPECT_EQ(Out[size_t(N)], -7.0) << "nothing past Length";
    }
    double A = 1, B = 2;
    // A length of zero or below writes nothing, so B keeps its 2.
    Plug->Ops->RenderEffect(Plug, &A, &B, 0);
    Plug->Ops->RenderEffect(Plug, &A, &B, -4);
    EXPECT_EQ(B, 2.0);
}

// SetUp has already created an instance on this thread, and the register belongs to the thread.
// 0x9F80 is flush-to-zero (0x8000) plus the masks of all six floating-point exceptions (0x1F80).
// Other bits are not checked.
TEST_F(Placeholder, FirstCreationLoadsTheProcessFloatingPointModes)
{
    uint32_t Csr = _mm_getcsr();
    EXPECT_EQ(Csr & 0x9F80u, 0x9F80u);
}

TEST_F(Installation, InstancesOfOneLibraryShareItsIdentityAndUnloadCleanly)
{
    for (int Round = 0; Round < 3; ++Round) {
        PlugLibrary& Lib = Load(L"Round" + std::to_wstring(Round) + L"\\Effects\\Jorvinworks");
        HostStandIn H1, H2;
        PlugObject* A = Lib.Create(H1, 1);
        PlugObject* B = Lib.Create(H2, 2);
        ASSERT_TRUE(A && B);
        EXPECT_EQ(A->Info, B->Info);
        EXPECT_EQ(A->Info->Flags, 0x204020);
        auto Data = RandomBytes(333, unsigned(Round));
        EXPECT_EQ(RoundTrip(A, Data), Data);
        EXPECT_TRUE(Save(B).empty()) << "instances keep their own states";
        A->Ops->Release(A);
        B->Ops->Release(B);
        Libraries.clear();   // FreeLibrary runs the shutdowns
    }
}

} // namespace
