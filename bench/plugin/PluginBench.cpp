// The placeholder through the host interface, as a host drives it, side by
// side with a reference in the same process:
// - state restore plus save against two copies of the same size by rep
//   movsb, which under Wine is faster than msvcrt's memcpy;
// - the effect slot against rep movsb;
// - an instance's life (create, restore up to 4 KB, save, release) against
//   a minimal library that keeps the same contract (MinimalPlug.cpp), both
//   loaded by the same host code and driven interleaved, with the host
//   side's own share (its two memory streams copying the bytes, answering
//   and recording the same requests) timed beside them and taken off both;
// - the editor shown, pictured (command 35) and hidden, against the minimal
//   library's plain GDI-drawn panel doing the same.
// Every row first checks that both sides gave the host the same result.
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"

#include "BenchTable.h"
#include "MemoryLimits.h"

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace host;

namespace {

// A stream over caller-owned buffers that copies once per call, so that the
// measurement sees the placeholder's cost and not a growing container's.
class FixedStream : public TestStream {
public:
    const uint8_t* Source = nullptr;
    uint8_t* Sink = nullptr;
    size_t Size = 0;
    size_t Pos = 0;

    HRESULT STDMETHODCALLTYPE Read(void* Buffer, ULONG Count, ULONG* Done) override
    {
        size_t N = std::min<size_t>(Count, Size - Pos);
        std::memcpy(Buffer, Source + Pos, N);
        Pos += N;
        if (Done) *Done = ULONG(N);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* Buffer, ULONG Count, ULONG* Done) override
    {
        size_t N = std::min<size_t>(Count, Size - Pos);
        std::memcpy(Sink + Pos, Buffer, N);
        Pos += N;
        if (Done) *Done = ULONG(N);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* S, DWORD) override
    {
        std::memset(S, 0, sizeof *S);
        S->cbSize.QuadPart = Size;
        return S_OK;
    }
};

// Committed bytes of the process (Wine reports no private usage).
size_t CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS M{};
    M.cb = sizeof M;
    GetProcessMemoryInfo(GetCurrentProcess(), &M, sizeof M);
    return M.PagefileUsage;
}

std::wstring MinimalLibrary(const std::wstring& Folder)
{
    MakeFolders(Folder);
    std::wstring Target = Folder + L"Dummy_x64.dll";
    if (!CopyFileW((ExeFolder() + L"minimal_plug.dll").c_str(), Target.c_str(), FALSE)) return {};
    return Target;
}

// What a host sees of one life: the requests, the info record, the state
// given back.
struct Life {
    std::vector<int32_t> Requests;
    std::string Name;
    int32_t Flags = 0, Params = 0;
    std::vector<uint8_t> Saved;
};

Life LiveOnce(PlugLibrary& Lib, HostStandIn& Host, const std::vector<uint8_t>& State)
{
    Life L;
    Host.Requests.clear();
    PlugObject* P = Lib.Create(Host, 2);
    if (!P) return L;
    L.Name = P->Info && P->Info->LongName ? P->Info->LongName : "";
    L.Flags = P->Info ? P->Info->Flags : 0;
    L.Params = P->Info ? P->Info->ParamCount : 0;
    IStream* In = MemStream(State);
    P->Ops->SaveRestoreState(P, In, 0);
    In->Release();
    IStream* Out = MemStream({});
    P->Ops->SaveRestoreState(P, Out, 1);
    L.Saved = StreamBytes(Out);
    Out->Release();
    P->Ops->Release(P);
    L.Requests = Host.RequestNumbers();
    Host.Requests.clear();
    return L;
}

struct Picture {
    std::vector<uint8_t> Bytes;
    TEditorPicture Record{};
};

// Show in the host's window, take the picture, hide: what a host does when
// the user opens the plug-in's window and closes it again.
void ShowPictureHide(PlugObject* P, HWND Window, Picture& Pic)
{
    P->Ops->Command(P, 0, 0, reinterpret_cast<intptr_t>(Window));
    Pic.Record = TEditorPicture{Pic.Bytes.data(), 400, 300, 0, 0, 0};
    P->Ops->Command(P, 35, 0, reinterpret_cast<intptr_t>(&Pic.Record));
    P->Ops->Command(P, 0, 0, 0);
}

// Both pictures must be of the editor: the same size, the panel's colour at
// the corners, and ink (text) in each of the four rows of lines and nowhere
// else. Their pixels differ by the text engine, so they are not compared.
std::string SamePicture(const Picture& A, const Picture& B)
{
    if (A.Record.Width != B.Record.Width || A.Record.Height != B.Record.Height) return "picture sizes differ";
    const int W = A.Record.Width, H = A.Record.Height;
    if (W <= 0 || H <= 0) return "no picture";
    for (const Picture* P : {&A, &B}) {
        auto At = [&](int X, int Y) { return P->Bytes.data() + (size_t(H - 1 - Y) * W + X) * 3; };
        auto Background = [&](int X, int Y) {
            const uint8_t* Q = At(X, Y);
            return Q[0] == 0x3B && Q[1] == 0x37 && Q[2] == 0x31;
        };
        if (!Background(0, 0) || !Background(W - 1, H - 1)) return "the panel's colour is missing";
        for (int Top : {45, 70, 90, 110}) {
            bool Ink = false;
            for (int Y = Top; Y < Top + 15 && !Ink; ++Y)
                for (int X = 0; X < W && !Ink; ++X) Ink = !Background(X, Y);
            if (!Ink) return "a line of text is missing";
        }
        for (int Y = 140; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                if (!Background(X, Y)) return "ink below the lines";
    }
    return {};
}

}  // namespace

int main()
{
    std::wstring Root = TempFolder(L"DummyX64Bench");
    SharedInstall Shared(SupportLibraries(), Root + L"Shared\\");
    Shared.AddFonts(SharedFonts());
    PlugLibrary Lib(InstallLibrary(Root + L"Generators\\HESK"));
    PlugLibrary Min(MinimalLibrary(Root + L"Minimal\\HESK\\"));
    HostStandIn Host;
    ShowWindow(Host.Window(), SW_SHOWNA);
    PlugObject* Plug = Lib.Create(Host, 1);
    if (!Plug || !Min.Loaded()) {
        std::fprintf(stderr, "cannot create the placeholder or load the minimal library\n");
        return 1;
    }
    const PlugOps* Ops = Plug->Ops;

    for (size_t Size : {size_t(1) << 20, size_t(64) << 20}) {
        const std::string Name = "state restore+save " + std::to_string(Size >> 20) + " MB vs 2 rep movsb";
        std::vector<uint8_t> In(Size), Out(Size, 0), Mid(Size), RefOut(Size, 0);
        for (size_t I = 0; I < Size; ++I) In[I] = uint8_t(I * 7 + (I >> 12));
        FixedStream S;
        S.Source = In.data();
        S.Sink = Out.data();
        S.Size = Size;
        auto Mine = [&] {
            S.Pos = 0;
            Ops->SaveRestoreState(Plug, &S, 0);
            S.Pos = 0;
            Ops->SaveRestoreState(Plug, &S, 1);
        };
        auto Ref = [&] {
            bench::RepMovsb(Mid.data(), In.data(), Size);
            bench::RepMovsb(RefOut.data(), Mid.data(), Size);
        };
        Mine();
        Ref();
        bench::Check(Out == In, Name, "the placeholder's save differs from the restored state");
        bench::Check(RefOut == In, Name, "the reference copy differs");
        bench::Row(Name, bench::Interleaved(Mine, Ref, 9, Size > (8u << 20) ? 0.05 : 0.01), bench::Kind::Time, 1.5);
    }

    for (int32_t N : {512, 8192}) {
        const std::string Name = "effect slot " + std::to_string(N) + " doubles vs rep movsb";
        std::vector<double> A(static_cast<size_t>(N)), B(static_cast<size_t>(N), -1.0), C(static_cast<size_t>(N), -1.0);
        for (int32_t I = 0; I < N; ++I) A[size_t(I)] = std::sin(I * 0.01);
        auto Mine = [&] { Ops->RenderEffect(Plug, A.data(), B.data(), N); };
        auto Ref = [&] { bench::RepMovsb(reinterpret_cast<uint8_t*>(C.data()), reinterpret_cast<const uint8_t*>(A.data()), size_t(N) * 8); };
        Mine();
        Ref();
        bench::Check(B == A, Name, "the effect output is not its input");
        bench::Check(C == A, Name, "the reference copy differs");
        bench::Row(Name, bench::Interleaved(Mine, Ref, 11, 0.01), bench::Kind::Time, 1.2);
    }
    Ops->Release(Plug);

    {
        // Lives with states of every size up to 4 KB, the same sequence on
        // both sides.
        const std::string Name = "instance life (create, restore <=4 KB, save, release) vs minimal library";
        std::vector<std::vector<uint8_t>> States;
        for (size_t K = 0; K < 16; ++K) {
            std::vector<uint8_t> St(K * 4096 / 15);
            for (size_t I = 0; I < St.size(); ++I) St[I] = uint8_t(I * 31 + K);
            States.push_back(std::move(St));
        }
        for (const auto& St : States) {
            Life A = LiveOnce(Lib, Host, St), B = LiveOnce(Min, Host, St);
            bench::Check(A.Saved == St, Name, "the placeholder did not give back the restored bytes");
            bench::Check(B.Saved == St, Name, "the minimal library did not give back the restored bytes");
            bench::Check(A.Requests == B.Requests, Name, "the two libraries sent different requests");
            bench::Check(A.Name == B.Name && A.Flags == B.Flags && A.Params == B.Params, Name,
                         "the two libraries answered different info records");
        }
        // What the host does in one life without any library: the same
        // requests answered and recorded, the state read out of one memory
        // stream and written into another, the saved bytes taken back.
        const std::vector<RequestRecord> Sent = [&] {
            Host.Requests.clear();
            PlugObject* P = Min.Create(Host, 2);
            IStream* In = MemStream(States.back());
            P->Ops->SaveRestoreState(P, In, 0);
            In->Release();
            P->Ops->Release(P);
            std::vector<RequestRecord> R = Host.Requests;
            Host.Requests.clear();
            return R;
        }();
        std::vector<uint8_t> Block(4096);
        auto HostSide = [&](const std::vector<uint8_t>& St) {
            Host.Requests.clear();
            TVexoHost* H = Host.Object();
            for (const RequestRecord& R : Sent) H->Ops->Request(H, R.Tag, R.Number, R.Index, R.Value);
            IStream* In = MemStream(St);
            STATSTG Stat{};
            In->Stat(&Stat, STATFLAG_NONAME);
            if (!St.empty()) In->Read(Block.data(), ULONG(Stat.cbSize.QuadPart), nullptr);
            In->Release();
            IStream* Out = MemStream({});
            if (!St.empty()) Out->Write(Block.data(), ULONG(St.size()), nullptr);
            const std::vector<uint8_t> Saved = StreamBytes(Out);
            Out->Release();
            const std::vector<int32_t> Numbers = Host.RequestNumbers();
            Host.Requests.clear();
            return Saved.size() == St.size() && Numbers.size() == Sent.size();
        };
        for (const auto& St : States) bench::Check(HostSide(St), Name, "the host side alone lost bytes or requests");
        size_t K = 0, J = 0, L = 0;
        auto Mine = [&] { LiveOnce(Lib, Host, States[K++ % States.size()]); };
        auto Ref = [&] { LiveOnce(Min, Host, States[J++ % States.size()]); };
        auto Alone = [&] { HostSide(States[L++ % States.size()]); };
        for (int I = 0; I < 1000; ++I) Mine();   // reach the allocators' steady state
        const size_t Before = CommittedBytes();
        // Three sides in turn, each repetition a batch of lives per side.
        const int Repetitions = bench::Repeat(11);
        const long Lives = bench::Quick() ? 50 : 2000;
        std::vector<double> TM, TR, TH;
        auto Time = [&](auto& F, std::vector<double>& Out) {
            const double T0 = bench::Now();
            for (long I = 0; I < Lives; ++I) F();
            Out.push_back((bench::Now() - T0) / double(Lives));
        };
        for (int R = 0; R < Repetitions; ++R) {
            if (R % 2 == 0) {
                Time(Mine, TM);
                Time(Alone, TH);
                Time(Ref, TR);
            } else {
                Time(Ref, TR);
                Time(Alone, TH);
                Time(Mine, TM);
            }
        }
        bench::Info(Name, bench::FromTimes(TM, TR));
        bench::Info("instance life: the host side alone vs the minimal library's whole life", bench::FromTimes(TH, TR));
        std::vector<double> OwnM, OwnR;
        for (size_t I = 0; I < TM.size(); ++I) {
            OwnM.push_back(TM[I] - TH[I]);
            OwnR.push_back(TR[I] - TH[I]);
        }
        bench::Row("instance life: the libraries' own cost (life minus the host side) vs minimal library's",
                   bench::FromTimes(OwnM, OwnR), bench::Kind::Time, 3.0);
        const size_t After = CommittedBytes();
        std::printf("ROW\tinstance lives: committed bytes before and after\t%zu\t%zu\tbytes\t-\t-\t= (no growth)\t%s\n",
                    Before, After, After <= Before ? "yes" : "NO");
    }

    {
        const std::string Name = "editor shown, pictured, hidden vs plain GDI panel";
        PlugObject* A = Lib.Create(Host, 3);
        PlugObject* B = Min.Create(Host, 4);
        Picture PA, PB;
        PA.Bytes.assign(400 * 300 * 3, 0);
        PB.Bytes.assign(400 * 300 * 3, 0);
        ShowPictureHide(A, Host.Window(), PA);
        ShowPictureHide(B, Host.Window(), PB);
        const std::string Why = SamePicture(PA, PB);
        bench::Check(Why.empty(), Name, Why);
        bench::Row(Name, bench::Interleaved([&] { ShowPictureHide(A, Host.Window(), PA); },
                                            [&] { ShowPictureHide(B, Host.Window(), PB); }, 21, 0.05),
                   bench::Kind::Time, 1.0);
        A->Ops->Release(A);
        B->Ops->Release(B);

        // The first showing of a new instance, and its release.
        const std::string First = "instance life with its editor shown once vs plain GDI panel";
        auto Once = [&](PlugLibrary& L, Picture& P) {
            PlugObject* O = L.Create(Host, 5);
            ShowPictureHide(O, Host.Window(), P);
            O->Ops->Release(O);
            Host.Requests.clear();
        };
        Once(Lib, PA);
        Once(Min, PB);
        const std::string Why2 = SamePicture(PA, PB);
        bench::Check(Why2.empty(), First, Why2);
        bench::Row(First, bench::Interleaved([&] { Once(Lib, PA); }, [&] { Once(Min, PB); }, 21, 0.05),
                   bench::Kind::Time, 1.0);
    }
    RemoveTree(Root);
    return 0;
}
