// Dummy_x64_Setup.exe: installs the placeholder into a host's plug-in
// folder, checks an installation and removes it again.
#include "setup/Setup_win.h"

#include "system/QuickRegistry.h"

#include <windows.h>

#include <cstdio>
#include <exception>

namespace {

const wchar_t Usage[] =
    L"Dummy x64 " DUMMY_VERSION_WIDE L": installs, checks and removes the placeholder plug-in.\n"
    L"\n"
    L"usage:\n"
    L"  Dummy_x64_Setup install --plugins <folder>    a copy of Dummy_x64.dll in the folder of every plug-in it\n"
    L"                                              stands in for, below <folder>\\Generators and <folder>\\Effects;\n"
    L"                                              overwrites none but its own copies; safe to run again\n"
    L"  Dummy_x64_Setup uninstall --plugins <folder>  removes those copies and the folders it made, once empty\n"
    L"  Dummy_x64_Setup check [--plugins <folder>]    tells what the host will find and show, and why\n"
    L"\n"
    L"<folder> is the host's plug-in folder that holds (or will hold) Generators and Effects.\n"
    L"Exit status: 0 all good; 1 a plug-in would be missing or a file could not be written;\n"
    L"2 a wrong command line or an incomplete package; 3 (check) every plug-in is found but its\n"
    L"window will not look as it should.\n"
    L"For tests: --paths-key <key> reads the shared paths from another key under the same roots.\n";

void PrintUsage(FILE* To)
{
    std::fputws(Usage, To);
    std::fflush(To);
}

std::wstring WithBackslash(std::wstring Path)
{
    if (!Path.empty() && Path.back() != L'\\' && Path.back() != L'/') Path += L'\\';
    return Path;
}

std::wstring FullPath(const std::wstring& Path)
{
    wchar_t Buffer[32768];
    DWORD N = GetFullPathNameW(Path.c_str(), 32768, Buffer, nullptr);
    return N > 0 && N < 32768 ? std::wstring(Buffer, N) : Path;
}

std::wstring OwnFolder()
{
    wchar_t Buffer[32768];
    DWORD N = GetModuleFileNameW(nullptr, Buffer, 32768);
    std::wstring P(Buffer, N < 32768 ? N : 0);
    return P.substr(0, P.find_last_of(L"\\/") + 1);
}

int Run(int Argc, wchar_t** Argv)
{
    if (Argc < 2) {
        PrintUsage(stderr);
        return ExitUsage;
    }
    const std::wstring Command = Argv[1];
    if (Command == L"--help" || Command == L"-h" || Command == L"help" || Command == L"/?") {
        PrintUsage(stdout);
        return ExitGood;
    }
    TSetupContext C;
    C.PackageFolder = OwnFolder();
    for (int I = 2; I < Argc; ++I) {
        const std::wstring A = Argv[I];
        if ((A == L"--plugins" || A == L"--paths-key") && I + 1 < Argc && Argv[I + 1][0]) {
            if (A == L"--plugins")
                C.PluginsFolder = WithBackslash(FullPath(Argv[++I]));
            else
                SharedPathsKey = Argv[++I];
            continue;
        }
        std::fwprintf(stderr, L"unknown or incomplete option: %ls\n\n", A.c_str());
        PrintUsage(stderr);
        return ExitUsage;
    }
    if (Command == L"install") return InstallCommand(C);
    if (Command == L"uninstall") return UninstallCommand(C);
    if (Command == L"check") return CheckCommand(C);
    std::fwprintf(stderr, L"unknown command: %ls\n\n", Command.c_str());
    PrintUsage(stderr);
    return ExitUsage;
}

} // namespace

int wmain(int Argc, wchar_t** Argv)
{
    // The paths and messages are UTF-8; a console shows them as such.
    const UINT OldCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    int Status;
    try {
        Status = Run(Argc, Argv);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "failed: %s\n", E.what());
        Status = ExitProblem;
    } catch (...) {
        std::fprintf(stderr, "failed: an unknown error\n");
        Status = ExitProblem;
    }
    if (OldCodePage) SetConsoleOutputCP(OldCodePage);
    return Status;
}
