// The demo host: lays out a plug-in installation with a copy of the library
// in the folder of every identity, and for each one creates an instance,
// prints its info record, restores states of several sizes, saves them and
// checks that every byte came back; then shows the identity's editor in the
// host window and saves its picture (command 35) as a PNG file.
//   dummyhost [--install DIR]     lays out the installation in DIR (a new
//                                 temporary folder without it)
//   dummyhost --probe DIR         drives the copies of an installation
//                                 made by another program (the installer)
#include "graphics/DIBmp.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "host/HostStandIn.h"
#include "framework/host_interface.h"
#include "plugin/Identities.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace host;

namespace {

const char Usage[] =
    "usage: dummyhost [--install DIR]   lay out a plug-in installation in DIR (default: a new temporary folder)\n"
    "                                   and drive every identity: states, effect slot, editor pictures\n"
    "       dummyhost --probe DIR       drive the copies of an installation made by another program\n"
    "       dummyhost --screenshot DIR [--main-ppi N]   hold HESK's editor on the screen (scripts/screenshot.sh)\n"
    "A DIR that exists must be empty or a folder of an earlier --install run (it holds " "dummyhost-demo.txt).\n";

// The demo deletes and remakes its installation folder on every run: the
// marker tells a folder it made from one that merely has the same name.
const wchar_t DemoMarker[] = L"dummyhost-demo.txt";

bool FolderIsEmpty(const std::wstring& Folder)
{
    WIN32_FIND_DATAW F;
    HANDLE H = FindFirstFileW((Folder + L"*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return true;
    bool Empty = true;
    do {
        const std::wstring Name = F.cFileName;
        if (Name != L"." && Name != L"..") Empty = false;
    } while (Empty && FindNextFileW(H, &F));
    FindClose(H);
    return Empty;
}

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

// The editor's four labels as rows of its picture at 96 PPI (top, height):
// the name, then the three message lines.
struct TBand {
    int Top, Height;
};
constexpr TBand LabelRows[4] = {{45, 18}, {70, 15}, {90, 15}, {110, 15}};
constexpr int LabelLeft = 5, LabelWidth = 336;

// Which pixels of a label's row are ink: within 48 per channel of the
// labels' text colour (red 0xBF, green 0xC8, blue 0xCD) on the panel's
// dark background. Pixels: a picture of command 35, bottom row first.
std::vector<bool> InkOf(const std::vector<uint8_t>& Pixels, int Width, int Height, TBand B)
{
    std::vector<bool> Ink;
    for (int Y = B.Top; Y < B.Top + B.Height && Y < Height; ++Y) {
        const uint8_t* Row = Pixels.data() + size_t(Height - 1 - Y) * Width * 3;
        for (int X = LabelLeft; X < LabelLeft + LabelWidth && X < Width; ++X) {
            const uint8_t* P = Row + X * 3;
            Ink.push_back(std::abs(P[0] - 0xCD) <= 48 && std::abs(P[1] - 0xC8) <= 48 && std::abs(P[2] - 0xBF) <= 48);
        }
    }
    return Ink;
}

// FNV-1a of an ink mask: what a row reads, as drawn with the shipped fonts.
uint64_t Fingerprint(const std::vector<bool>& Ink)
{
    uint64_t H = 0xcbf29ce484222325ull;
    for (bool B : Ink) H = (H ^ uint64_t(B)) * 0x100000001b3ull;
    return H;
}

// What the three message lines read when right ("This plugin doesn't have
// a 64 bit version.", "Your settings have been saved.", "Open this project
// in Sonvale 32 bit to use this plugin."), drawn at 96 PPI with the shipped
// fonts. Held here rather than rendered by the demo: a rendering of its own
// would run the plug-in's code and share its faults. A deliberate change of
// the fonts or of the text rasterizer changes them; the demo prints the new
// values when they differ.
constexpr uint64_t MessageFingerprints[3] = {0x8680ca9b38d178bfull, 0xf19333bed8c264a9ull, 0x88ecd8510f17aaf2ull};

// The labels of one identity's picture: each row holds ink; the message
// rows read as the reference says. Prints what is wrong; Name receives
// the name row's ink.
bool LabelsRead(const std::vector<uint8_t>& Pixels, SIZE Pic, std::vector<bool>& Name)
{
    bool Ok = true;
    for (int I = 0; I < 4; ++I) {
        const std::vector<bool> Ink = InkOf(Pixels, Pic.cx, Pic.cy, LabelRows[I]);
        const long Count = long(std::count(Ink.begin(), Ink.end(), true));
        if (I == 0) Name = Ink;
        if (Count < 20) {
            std::printf("  label row %d (%s) draws nothing near the text colour (%ld ink pixels)\n", I,
                        I == 0 ? "name" : "message", Count);
            Ok = false;
        } else if (I > 0 && Fingerprint(Ink) != MessageFingerprints[I - 1]) {
            std::printf("  message line %d reads wrong: fingerprint 0x%016llx, the reference 0x%016llx\n", I,
                        (unsigned long long)Fingerprint(Ink), (unsigned long long)MessageFingerprints[I - 1]);
            Ok = false;
        }
    }
    return Ok;
}

// The scale the editor is drawn at for a main display scale of Asked
// pixels per inch: clipped so that 512 scaled pixels fit the desktop's
// height, never below 96.
int32_t DrawnPPI(int32_t Asked)
{
    const int32_t Limit = GetSystemMetrics(SM_CYVIRTUALSCREEN) * 96 / 512;
    return std::max(96, std::min(Asked, Limit));
}

// Shows the editor in the host's window, takes its picture and writes it
// to File with the resolution PPI, the scale the editor was drawn at;
// answers the picture's size (0 x 0 on failure, or when the file does not
// read back with that resolution). Kept, when given, receives the
// picture's pixels (bottom row first).
SIZE ShowAndPicture(PlugObject* Plug, HostStandIn& Host, const std::wstring& File, int32_t PPI = 96,
                    std::vector<uint8_t>* Kept = nullptr)
{
    ShowWindow(Host.Window(), SW_SHOWNA);
    Plug->Ops->Command(Plug, CMD_ShowEditor, 0, intptr_t(Host.Window()));
    PumpMessages();
    const int Max = 1024;
    std::vector<uint8_t> Pixels(size_t(Max) * Max * 3);
    TEditorPicture R{Pixels.data(), Max, Max, 0, 0, 0};
    Plug->Ops->Command(Plug, CMD_TakePicture, 0, intptr_t(&R));
    Plug->Ops->Command(Plug, CMD_ShowEditor, 0, 0);
    if (R.Width <= 0 || R.Height <= 0) return SIZE{0, 0};
    try {
        // The record's rows are bottom-up: the first row in memory is the last.
        std::unique_ptr<TDIB> Rows(TDIB::CreateOnMemory(Pixels.data() + size_t(R.Height - 1) * R.Width * 3, R.Width,
                                                        R.Height, -3 * R.Width, 24));
        TDIB Copy(R.Width, R.Height, 24, true);
        Rows->CopyTo(Copy, 0, 0, TRect{0, 0, R.Width, R.Height});
        Copy.PixelsPerInch = PPI;
        Copy.SaveToFile(Narrow(File));
        TDIB Back;
        Back.LoadFromFile(Narrow(File));
        if (Back.PixelsPerInch != PPI) {
            std::printf("  %s reads back at %d PPI, not %d\n", Narrow(File).c_str(), int(Back.PixelsPerInch),
                        int(PPI));
            return SIZE{0, 0};
        }
    } catch (...) {
        return SIZE{0, 0};
    }
    if (Kept) Kept->assign(Pixels.begin(), Pixels.begin() + ptrdiff_t(size_t(R.Width) * R.Height * 3));
    return SIZE{R.Width, R.Height};
}

bool Exists(const std::wstring& Path) { return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// For a screenshot on a real display: HESK's editor stays shown in the host
// window at the screen's top-left until Folder\done appears (at most a
// minute); its picture goes to Folder\editor-picture.png and the panel's
// screen rectangle to Folder\panel.txt as "x y width height".
int HoldForScreenshot(std::wstring Folder, const std::wstring& MainPPI)
{
    if (Folder.back() != L'\\') Folder += L'\\';
    MakeFolders(Folder);
    RegistryChanges Settings;
    if (!MainPPI.empty())
        Settings.SetString(HKEY_CURRENT_USER, L"Software\\Korvane\\Shared\\General", L"Main PPI", MainPPI);
    SharedInstall Shared(SupportLibraries(), Folder + L"Shared\\");
    Shared.AddFonts(SharedFonts());
    PlugLibrary Lib(InstallLibrary(Folder + L"Generators\\HESK"));
    HostStandIn Host;
    PlugObject* Plug = Lib.Loaded() ? Lib.Create(Host, 1) : nullptr;
    if (!Plug) return 2;
    DIBmpStartup();
    SetWindowPos(Host.Window(), HWND_TOP, 0, 0, 800, 500, SWP_SHOWWINDOW);
    SIZE Pic = ShowAndPicture(Plug, Host, Folder + L"editor-picture.png",
                              MainPPI.empty() ? 96 : DrawnPPI(int32_t(std::wcstol(MainPPI.c_str(), nullptr, 10))));
    // The window fits the editor, as a host sizes it: no empty client area
    // beside the panel.
    RECT Fit{0, 0, Pic.cx, Pic.cy};
    AdjustWindowRectEx(&Fit, DWORD(GetWindowLongPtrW(Host.Window(), GWL_STYLE)), FALSE, 0);
    if (Pic.cx > 0) SetWindowPos(Host.Window(), HWND_TOP, 0, 0, Fit.right - Fit.left, Fit.bottom - Fit.top, SWP_SHOWWINDOW);
    Plug->Ops->Command(Plug, CMD_ShowEditor, 0, intptr_t(Host.Window()));
    RECT R{};
    GetWindowRect(reinterpret_cast<HWND>(Plug->EditorHandle), &R);
    UpdateWindow(Host.Window());
    if (FILE* F = _wfopen((Folder + L"panel.txt").c_str(), L"w")) {
        std::fprintf(F, "%ld %ld %ld %ld\n", R.left, R.top, R.right - R.left, R.bottom - R.top);
        std::fclose(F);
    }
    std::printf("editor shown at %ld,%ld, picture %ldx%ld\n", R.left, R.top, long(Pic.cx), long(Pic.cy));
    RECT Client{};
    GetClientRect(Host.Window(), &Client);
    const bool Fits = Client.right == Pic.cx && Client.bottom == Pic.cy;
    if (!Fits) std::printf("the host's client area is %ldx%ld, not the editor's size\n", Client.right, Client.bottom);
    std::fflush(stdout);
    PumpUntil([&] { return Exists(Folder + L"done"); }, 60000);
    Plug->Ops->Command(Plug, CMD_ShowEditor, 0, 0);
    Plug->Ops->Release(Plug);
    return Pic.cx > 0 && Fits ? 0 : 1;
}

// Every identity's copy in an installation someone else made: it loads,
// gives its instance with the record its folder asks for, keeps a state.
int Probe(std::wstring Root)
{
    if (Root.back() != L'\\') Root += L'\\';
    int Failures = 0;
    const std::vector<uint8_t> State = RandomBytes(4321, 26);
    for (const wchar_t* Folder : IdentityFolders) {
        const std::string Name = Narrow(Folder);
        PlugLibrary Lib(Root + Folder + L"\\Dummy_x64.dll");
        HostStandIn Host;
        PlugObject* Plug = Lib.Loaded() ? Lib.Create(Host, 1) : nullptr;
        const TPlugInfo* Expected = MatchIdentity(Root + Folder + L"\\");
        const bool Ok = Plug && Expected && std::string(Plug->Info->LongName) == Expected->LongName &&
                        Plug->Info->Flags == Expected->Flags && RoundTrip(Plug, State) == State;
        std::printf("%-36s %s\n", Name.c_str(),
                    !Lib.Loaded() ? ("does not load, error " + std::to_string(Lib.Error())).c_str()
                    : !Plug       ? "no plug-in"
                    : Ok          ? Plug->Info->LongName
                                  : "WRONG RECORD OR STATE");
        if (Plug) Plug->Ops->Release(Plug);
        if (!Ok) ++Failures;
    }
    std::printf("\n%d folders probed, %d failed\n", int(std::size(IdentityFolders)), Failures);
    return Failures ? 1 : 0;
}

} // namespace

int wmain(int Argc, wchar_t** Argv)
{
    std::wstring Root, Screenshot, MainPPI, ProbeRoot;
    for (int I = 1; I < Argc; ++I) {
        const std::wstring A = Argv[I];
        if (A == L"--help" || A == L"-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        std::wstring* Value = A == L"--install"      ? &Root
                              : A == L"--screenshot" ? &Screenshot
                              : A == L"--main-ppi"   ? &MainPPI
                              : A == L"--probe"      ? &ProbeRoot
                                                     : nullptr;
        if (!Value || I + 1 >= Argc || !Argv[I + 1][0]) {
            std::fprintf(stderr, "dummyhost: unknown or incomplete option %s\n%s", Narrow(A).c_str(), Usage);
            return 2;
        }
        *Value = Argv[++I];
    }
    if (!Screenshot.empty()) return HoldForScreenshot(Screenshot, MainPPI);
    if (!ProbeRoot.empty()) return Probe(ProbeRoot);
    if (Root.empty()) Root = TempFolder(L"DummyX64Demo");
    if (Root.back() != L'\\') Root += L'\\';
    if (!FolderIsEmpty(Root)) {
        if (GetFileAttributesW((Root + DemoMarker).c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr,
                         "dummyhost: %s is not empty and holds no %s of an earlier demo run: nothing there is "
                         "deleted; give an empty or a new folder\n",
                         Narrow(Root).c_str(), Narrow(DemoMarker).c_str());
            return 2;
        }
        RemoveTree(Root);
    }
    if (!MakeFolders(Root)) {
        std::fprintf(stderr, "cannot create %s\n", Narrow(Root).c_str());
        return 2;
    }
    if (FILE* F = _wfopen((Root + DemoMarker).c_str(), L"w")) {
        std::fputs("Made by dummyhost --install; deleted and made again by its next run.\n", F);
        std::fclose(F);
    }
    // The host's installation: the support libraries in the shared folder,
    // named by the shared-paths key.
    SharedInstall Shared(SupportLibraries(), Root + L"Shared\\");
    const size_t Libraries = Shared.Copied().size();
    const bool FontsOk = Shared.AddFonts(SharedFonts());
    const size_t Fonts = Shared.Copied().size() - Libraries;
    std::printf("Plug-in installation: %s\n", Narrow(Root).c_str());
    std::printf("Shared folder:        %s (%s)\n\n", Narrow(Shared.Folder()).c_str(),
                Shared.Ok() ? (std::to_string(Libraries) + " support libraries, " + std::to_string(Fonts) + " fonts" +
                               (FontsOk && Fonts == SharedFonts().size() ? "" : ", SOME FONTS MISSING"))
                                  .c_str()
                            : "not written");
    std::printf("%-36s %-26s %-12s %-10s %6s %6s %6s  %s\n", "folder", "LongName", "ShortName", "Flags", "Params",
                "Poly", "OutCC", "states           effect  editor");

    const auto Data = States();
    int Failures = 0;
    DIBmpStartup();
    const std::wstring Pictures = Root + L"Pictures\\";
    MakeFolders(Pictures);
    std::vector<std::pair<std::string, std::vector<bool>>> NameRows;   // long name, its row's ink
    for (const wchar_t* Folder : IdentityFolders) {
        std::wstring Dll = InstallLibrary(Root + Folder);
        std::string Name = Narrow(Folder);
        if (Dll.empty()) {
            std::printf("%-36s cannot install the library\n", Name.c_str());
            ++Failures;
            continue;
        }
        PlugLibrary Lib(Dll);
        HostStandIn Host;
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
        std::wstring PictureName = Folder;
        for (auto& Ch : PictureName)
            if (Ch == L'\\') Ch = L'-';
        std::vector<uint8_t> Shown;
        SIZE Pic = ShowAndPicture(Plug, Host, Pictures + PictureName + L".png", 96, &Shown);
        bool Ok = Good == int(Data.size()) && Through && Pic.cx == 356 && Pic.cy == 201;
        std::printf("%-36s %-26s %-12s 0x%06X %6d %6d %6d  %d/%d %-9s %-7s %ldx%ld\n", Name.c_str(), I->LongName,
                    I->ShortName, unsigned(I->Flags), I->ParamCount, I->DefaultPolyphony, I->OutputControllerCount,
                    Good, int(Data.size()), Good == int(Data.size()) ? "identical" : "MISMATCH",
                    Through ? "passes" : "ALTERS", long(Pic.cx), long(Pic.cy));
        if (Ok) {
            std::vector<bool> NameInk;
            Ok = LabelsRead(Shown, Pic, NameInk);
            // The name row shows the identity's own name: two identities
            // with different names never draw the same row.
            for (const auto& [Other, Ink] : NameRows)
                if (Ok && (Other != I->LongName) == (Ink == NameInk)) {
                    std::printf("  the name row %s that of \"%s\"\n", Ink == NameInk ? "is the same as" : "differs from",
                                Other.c_str());
                    Ok = false;
                }
            NameRows.emplace_back(I->LongName, NameInk);
        }
        if (!Ok) ++Failures;
        Plug->Ops->Release(Plug);
    }
    // At a main display scale of 192 pixels per inch the editor is drawn at
    // twice the size, unless the desktop is too low for it: the scale is
    // then clipped so that 512 scaled pixels still fit.
    {
        RegistryChanges Settings;
        Settings.SetString(HKEY_CURRENT_USER, L"Software\\Korvane\\Shared\\General", L"Main PPI", L"192");
        std::wstring Dll = InstallLibrary(Root + L"Scaled\\HESK");
        PlugLibrary Lib(Dll);
        HostStandIn Host;
        PlugObject* Plug = Lib.Loaded() ? Lib.Create(Host, 1) : nullptr;
        SIZE Pic = Plug ? ShowAndPicture(Plug, Host, Pictures + L"HESK-192ppi.png", DrawnPPI(192)) : SIZE{0, 0};
        if (Plug) Plug->Ops->Release(Plug);
        const int Desktop = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        const int Limit = Desktop * 96 / 512;
        bool Ok;
        if (Limit >= 192) {
            Ok = Pic.cx == 712 && Pic.cy == 402;
            std::printf("\nMain PPI 192: HESK's editor is %ldx%ld pixels (%s)\n", long(Pic.cx), long(Pic.cy),
                        Ok ? "twice the size" : "WRONG SIZE");
        } else {
            Ok = Pic.cx > 356 && Pic.cx < 712;
            std::printf("\nMain PPI 192 on this %d-pixel-high desktop is clipped for safety to %d PPI: HESK's editor is "
                        "%ldx%ld pixels (%s)\n", Desktop, Limit, long(Pic.cx), long(Pic.cy),
                        Ok ? "scaled up, clipped" : "WRONG SIZE");
        }
        if (!Ok) ++Failures;
    }
    // An installation without the font files: the editor's text comes from
    // the platform's text output instead of the font cache.
    {
        SharedInstall NoFonts(SupportLibraries(), Root + L"SharedWithoutFonts\\");
        PlugLibrary Lib(InstallLibrary(Root + L"WithoutFonts\\HESK"));
        HostStandIn Host;
        PlugObject* Plug = Lib.Loaded() ? Lib.Create(Host, 1) : nullptr;
        SIZE Pic = Plug ? ShowAndPicture(Plug, Host, Pictures + L"HESK-without-fonts.png") : SIZE{0, 0};
        if (Plug) Plug->Ops->Release(Plug);
        const bool Ok = Pic.cx == 356 && Pic.cy == 201;
        std::printf("Without the font files: HESK's editor is %ldx%ld pixels (%s)\n", long(Pic.cx), long(Pic.cy),
                    Ok ? "platform text" : "WRONG SIZE");
        if (!Ok) ++Failures;
    }
    std::printf("Editor pictures:      %s\n", Narrow(Pictures).c_str());
    // Jorvinworks serves both as a generator and as an effect.
    std::printf("\n%d plug-ins in %d folders: %d folders with every state returned byte for byte and their editor "
                "shown, %d checks failed\n",
                int(std::size(IdentityKeys)), int(std::size(IdentityFolders)),
                int(std::size(IdentityFolders)) - std::min(Failures, int(std::size(IdentityFolders))), Failures);
    return Failures || !FontsOk || Fonts != SharedFonts().size() ? 1 : 0;
}
