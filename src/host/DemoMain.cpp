// The demo host: lays out a plug-in installation with a copy of the library
// in the folder of every identity, and for each one creates an instance,
// prints its info record, restores states of several sizes, saves them and
// checks that every byte came back.
#include "host/SharedInstall.h"
#include "host/TestHost.h"

#include <cmath>
#include <cstdio>
#include <random>

using namespace host;

namespace {

struct Place {
    const wchar_t* Folder;      // relative to the installation
};

const Place Places[] = {
    {L"Generators\\Vexo Quarn"}, {L"Generators\\Tolvex"}, {L"Generators\\Marnel"},
    {L"Generators\\Corvant Jax"}, {L"Effects\\Vexo Fentor"}, {L"Generators\\HESK"},
    {L"Generators\\HESK ZR"}, {L"Generators\\Vexo Prask Player"}, {L"Generators\\Jorvinworks"},
    {L"Effects\\Jorvinworks"}, {L"Generators\\Zilbar Generator Adapter"}, {L"Effects\\Zilbar Effect Adapter"},
    {L"Effects\\Ulmo Tavish"}, {L"Effects\\SV Klamb"},
};

std::vector<std::vector<uint8_t>> States()
{
    std::mt19937 Rng(20261222);
    auto Random = [&](size_t N) {
        std::vector<uint8_t> V(N);
        for (auto& B : V) B = uint8_t(Rng());
        return V;
    };
    return {{}, {0x5A}, Random(1234), Random(1 << 20), Random(77777)};
}

} // namespace

int wmain(int Argc, wchar_t** Argv)
{
    std::wstring Root;
    for (int I = 1; I + 1 < Argc; ++I)
        if (std::wstring(Argv[I]) == L"--install") Root = Argv[I + 1];
    if (Root.empty()) Root = TempFolder(L"DummyX64Demo");
    if (Root.back() != L'\\') Root += L'\\';
    RemoveTree(Root);
    if (!MakeFolders(Root)) {
        std::fprintf(stderr, "cannot create %s\n", Narrow(Root).c_str());
        return 2;
    }
    // The host's installation: the support libraries in the shared folder,
    // named by the shared-paths key.
    SharedInstall Shared({BuildFile(L"dsp_ippv2_x64.dll"), BuildFile(L"RovizOdovEzuza_x64.dll")}, Root + L"Shared\\");
    Shared.AddFonts({OpenSansFile(L"OpenSans-Regular.ttf"), OpenSansFile(L"OpenSans-CondLight.ttf")});
    std::printf("Plug-in installation: %s\n", Narrow(Root).c_str());
    std::printf("Shared folder:        %s (%s)\n\n", Narrow(Shared.Folder()).c_str(),
                Shared.Ok() ? (std::to_string(Shared.Copied().size()) + " support libraries").c_str() : "not written");
    std::printf("%-36s %-26s %-12s %-10s %6s %6s %6s  %s\n", "folder", "LongName", "ShortName", "Flags", "Params",
                "Poly", "OutCC", "states           effect");

    const auto Data = States();
    int Failures = 0;
    for (const Place& P : Places) {
        std::wstring Dll = InstallLibrary(Root + P.Folder);
        std::string Name = Narrow(P.Folder);
        if (Dll.empty()) {
            std::printf("%-36s cannot install the library\n", Name.c_str());
            ++Failures;
            continue;
        }
        PlugLibrary Lib(Dll);
        TestHost Host;
        PlugObject* Plug = Lib.Loaded() ? Lib.Create(Host, 1) : nullptr;
        if (!Plug) {
            std::printf("%-36s no plug-in (load error %lu)\n", Name.c_str(), Lib.Error());
            ++Failures;
            continue;
        }
        const TPlugInfo* I = Plug->Info;
        int Good = 0;
        for (const auto& D : Data)
            if (RoundTrip(Plug, D) == D) ++Good;
        // An effect slot passes its input through unchanged.
        std::vector<double> In(4096), Out(4096, 0.0);
        for (size_t K = 0; K < In.size(); ++K) In[K] = std::sin(double(K) * 0.01);
        Plug->Ops->RenderEffect(Plug, In.data(), Out.data(), int32_t(In.size()));
        bool Through = In == Out;
        bool Ok = Good == int(Data.size()) && Through;
        if (!Ok) ++Failures;
        std::printf("%-36s %-26s %-12s 0x%06X %6d %6d %6d  %d/%d %-9s %s\n", Name.c_str(), I->LongName,
                    I->ShortName, unsigned(I->Flags), I->ParamCount, I->DefaultPolyphony, I->OutputControllerCount,
                    Good, int(Data.size()), Good == int(Data.size()) ? "identical" : "MISMATCH",
                    Through ? "passes" : "ALTERS");
        Plug->Ops->Release(Plug);
    }
    std::printf("\n%d identities, %d with every state returned byte for byte, %d failed\n", int(std::size(Places)),
                int(std::size(Places)) - Failures, Failures);
    return Failures ? 1 : 0;
}
