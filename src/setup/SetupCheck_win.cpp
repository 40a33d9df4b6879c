// The check of an installation: what the placeholder will do in the host,
// told from what the library itself reads, with the library's own code
// where it can be linked: the identity rule, the shared-paths values and
// the support library lookup, the binding of the signal-processing
// library, the font presets and their files.
#include "setup/Setup_win.h"

#include "plugin/Identities.h"
#include "setup/FolderNames.h"
#include "setup/VersionInfo_win.h"
#include "base/TextConv.h"
#include "system/DSP_IPP.h"
#include "system/QuickRegistry.h"
#include "system/SharedPaths.h"
#include "text/QuickFont.h"
#include "text/QuickFont_Util.h"
#include "text/QuickFont_win.h"

#include <windows.h>

#include <cstdio>
#include <memory>

namespace {

// One object passes through all the checks, and CheckCommand turns its two counts into the exit
// code.
struct TFindings {
    int Missing = 0;      // copies that serve no identity, identities without a copy
    int LooksWrong = 0;   // what changes the editor's look or shows a box
};

// Pads to six digits, so 0x10 is shown as 0x000010. The longest result, 0x and eight digits, fits
// the buffer with its terminator.
std::wstring Hex(uint32_t V)
{
    wchar_t T[16];
    wsprintfW(T, L"0x%06X", V);
    return T;
}

// Compares without regard to case and independently of the user's language, much as Windows treats
// folder names.
bool SameName(const std::wstring& A, const std::wstring& B)
{
    return CompareStringOrdinal(A.c_str(), -1, B.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Info must not be null; the callers pass it only after the verdict fvServes.
std::wstring Served(const TPlugInfo* Info, bool UnderEffects)
{
    std::wstring S = L"serves " + Utf8ToWide(Info->LongName);
    // The one key with two records: say which the host gets.
    if (std::string(Info->LongName) == "Morvay")
        S += UnderEffects ? L" as an effect (flags " + Hex(uint32_t(Info->Flags)) + L")"
                          : L" as a generator (flags " + Hex(uint32_t(Info->Flags)) + L")";
    return S;
}

// Checks one copy in a fixed order: is it a placeholder at all, does its folder name serve a
// plug-in, is its version the expected one. The first failure is reported and ends the check, so a
// copy adds at most one to Missing.
void CheckCopy(const std::wstring& Plugins, const std::wstring& Folder, const std::wstring& Expected,
               TFindings& F)
{
    const std::wstring Path = Plugins + Folder + L"\\" + PlaceholderFile;
    TVersionInfo V;
    ReadVersionInfo(Path, V);
    if (!IsOurFile(V, PlaceholderFile)) {
        Say(L"  " + Folder + L": its " + PlaceholderFile + L" is not a Dummy x64 placeholder");
        ++F.Missing;
        return;
    }
    const TFolderDiagnosis D = DiagnoseFolder(Plugins + Folder, PlaceholderFile);
    std::wstring Line = L"  " + Folder + L": ";
    if (D.Verdict != fvServes) {
        Say(Line + Utf8ToWide(VerdictText(D)));
        ++F.Missing;
        return;
    }
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // Folder begins with the prefix.
    Line += Served(D.Info, Folder.rfind(L"Effects\\", 0) == 0 || Folder.rfind(L"effects\\", 0) == 0);
    // The version texts must be equal: a newer copy is reported just as an older one is. Either
    // counts under Missing, although the folder name itself serves a plug-in.
    if (VersionText(V) != Expected) {
        Say(Line + L", but it is a copy of version " + VersionText(V) + L" (this package: " + Expected +
            L"): run install to update it");
        ++F.Missing;
        return;
    }
    Say(Line + L" (" + VersionText(V) + L")");
}

// Works in two passes. The first goes through the fixed list of identity folders and reports each
// as a copy or as missing; the second lists what is really on the disk and reports placeholders in
// folders outside that list.
void CheckPlugins(const TSetupContext& C, TFindings& F)
{
    Say(L"Plug-in folder " + C.PluginsFolder);
    if (!IsFolder(C.PluginsFolder)) {
        Say(L"  it does not exist");
        ++F.Missing;
        return;
    }
    TVersionInfo Package;
    ReadVersionInfo(C.PackageFolder + PlaceholderFile, Package);
    // The version comes from the placeholder in the package, the file an installation is compared
    // with; if that has no version data, the version built into this program stands in.
    const std::wstring Expected = Package.Present ? VersionText(Package) : Utf8ToWide(DUMMY_VERSION);
    std::vector<std::wstring> Places;
    for (const wchar_t* Place : IdentityFolders) {
        Places.push_back(Place);
        if (IsFile(C.PluginsFolder + Place + L"\\" + PlaceholderFile)) {
            CheckCopy(C.PluginsFolder, Place, Expected, F);
            continue;
        }
        // The diagnosis needs only names, so it can tell which plug-in is absent even though the
        // folder holds no copy or does not exist.
        const TFolderDiagnosis D = DiagnoseFolder(C.PluginsFolder + Place, PlaceholderFile);
        Say(L"  " + std::wstring(Place) + L": missing: no copy of the library, so the host has no " +
            Utf8ToWide(D.Info ? D.Info->LongName : "") + L" (run install)");
        ++F.Missing;
    }
    // Copies in folders of other names: the library decides by the name.
    for (const wchar_t* Kind : {L"Generators", L"Effects"})
        for (const std::wstring& Name : FoldersIn(C.PluginsFolder + Kind + L"\\")) {
            const std::wstring Folder = std::wstring(Kind) + L"\\" + Name;
            bool Known = false;
            // Case is ignored, or a folder spelled "effects" on the disk would be reported here
            // again after the first pass.
            for (const std::wstring& P : Places) Known |= SameName(P, Folder);
            if (Known) continue;
            // Looks at every file, not just PlaceholderFile, because a copy may have been renamed;
            // the version data tells whether it is one of ours. The diagnosis then gets the real
            // file name, whose length counts toward the path limit.
            for (const std::wstring& File : FilesIn(C.PluginsFolder + Folder + L"\\")) {
                TVersionInfo V;
                if (!ReadVersionInfo(C.PluginsFolder + Folder + L"\\" + File, V) || !IsOurFile(V, PlaceholderFile))
                    continue;
                const TFolderDiagnosis D = DiagnoseFolder(C.PluginsFolder + Folder, File);
                std::wstring Shown = L"\"" + Folder + L"\"";
                if (D.Verdict == fvServes) {
                    Say(L"  " + Shown + L": " + Served(D.Info, std::wstring(Kind) == L"Effects") +
                        L" (an extra copy)");
                } else {
                    Say(L"  " + Shown + L": " + Utf8ToWide(VerdictText(D)));
                    // Only a copy that serves nothing counts as a problem; an extra one that
                    // serves a plug-in is merely mentioned.
                    ++F.Missing;
                }
            }
        }
}

const wchar_t* TypeName(DWORD Type)
{
    switch (Type) {
    case REG_SZ: return L"REG_SZ";
    case REG_EXPAND_SZ: return L"REG_EXPAND_SZ";
    case REG_DWORD: return L"REG_DWORD";
    case REG_QWORD: return L"REG_QWORD";
    case REG_BINARY: return L"REG_BINARY";
    case REG_MULTI_SZ: return L"REG_MULTI_SZ";
    case REG_NONE: return L"REG_NONE";
    }
    return L"a value of another type";
}

// One root's value as it is stored; the library reads strings only.
void ShowValue(HKEY Root, const wchar_t* RootName, const std::wstring& Name, REGSAM View)
{
    std::wstring Line = L"    " + std::wstring(RootName) + L": ";
    HKEY K;
    // A View of 0 means this program's own registry view, while KEY_WOW64_32KEY selects the one
    // 32-bit programs see.
    if (RegOpenKeyExW(Root, SharedPathsKey.c_str(), 0, KEY_READ | View, &K) != ERROR_SUCCESS) {
        Say(Line + L"no key");
        return;
    }
    DWORD Type = 0, Size = 0;
    // Without a buffer the call only reports the type and the size in bytes, which the next line
    // allocates.
    LONG R = RegQueryValueExW(K, Name.c_str(), nullptr, &Type, nullptr, &Size);
    // The registry may hold a string without its terminator. The extra zeroed character ends it:
    // "AB" stored as 4 bytes gets a buffer of 6. When the value is absent Size is 0 and the buffer
    // is still not empty.
    std::vector<BYTE> Data(Size + sizeof(wchar_t), 0);
    if (R == ERROR_SUCCESS) R = RegQueryValueExW(K, Name.c_str(), nullptr, &Type, Data.data(), &Size);
    // Closed before the result is looked at, so that none of the branches below has to do it.
    RegCloseKey(K);
    if (R == ERROR_FILE_NOT_FOUND) {
        Say(Line + L"absent");
    } else if (R != ERROR_SUCCESS) {
        Say(Line + L"cannot be read: " + SystemMessage(DWORD(R)) + L"; counts as missing");
    } else if (Type != REG_SZ && Type != REG_EXPAND_SZ) {
        Say(Line + TypeName(Type) + L": the wrong type (the library reads a string); counts as missing");
    } else {
        std::wstring Text(reinterpret_cast<const wchar_t*>(Data.data()));
        Say(Line + TypeName(Type) + L" \"" + Text + L"\"" + (Text.empty() ? L" (empty: counts as missing)" : L""));
    }
}

// Shows the stored values first, root by root, and then the folders the library's own code makes
// of them. Only the outcome counts as a finding: an absent value does no harm if the shared folder
// can still be told from the other one.
void CheckSharedPaths(TFindings& F)
{
    Say(L"");
    Say(L"Shared paths (the key " + SharedPathsKey + L", HKEY_CURRENT_USER first):");
    Say(L"  \"Shared DLLs\", the folder of the shared libraries:");
    ShowValue(HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", L"Shared DLLs", 0);
    ShowValue(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE (32-bit view)", L"Shared DLLs", KEY_WOW64_32KEY);
    Say(L"  \"Sonvale engine\", a file in the host engine's folder:");
    ShowValue(HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", L"Sonvale engine", 0);
    ShowValue(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", L"Sonvale engine", 0);
    // Must run before SharedFolder and EngineFolder are used, here and later in CheckFonts, which
    // passes SharedFolder on to the presets.
    ReadHostPaths();
    const std::wstring FromValue = GetSharedLibrariesFolder();
    if (SharedFolder.empty()) {
        Say(L"  shared folder: none (neither value is usable): the support libraries are looked for only in the "
            L"host program's own folder, and the shared fonts folder is unknown");
        ++F.LooksWrong;
    } else {
        // A shared folder although its own value gave nothing means that it was derived from the
        // engine's.
        Say(L"  shared folder: " + SharedFolder + (FromValue.empty() ? L" (the engine's folder)" : L"") +
            (IsFolder(SharedFolder) ? L"" : L": it does not exist"));
        if (!IsFolder(SharedFolder)) ++F.LooksWrong;
    }
    // A missing engine folder is shown but not counted.
    if (!EngineFolder.empty())
        Say(L"  engine folder: " + EngineFolder + (IsFolder(EngineFolder) ? L"" : L": it does not exist"));
}

// Filled by CollectMissing and read by CheckSignalLibrary. It lives outside both because the hook
// is a plain function that is handed nothing but the text.
std::vector<std::wstring> MissingSignalNames;

void CollectMissing(const std::wstring& Text) { MissingSignalNames.push_back(Text); }

// Windows gives ERROR_BAD_EXE_FORMAT when a 64-bit program loads a 32-bit library, which deserves
// a plainer text than the system's message.
std::wstring WhyNotLoaded(DWORD Error)
{
    if (Error == ERROR_BAD_EXE_FORMAT) return L"it is not a 64-bit library (a 32-bit host's file?)";
    return SystemMessage(Error);
}

// Where the library finds a support library: the full path, or empty when
// none of its folders holds it (the host program's folder is not seen from
// here).
std::wstring FoundLibrary(const std::wstring& Name)
{
    // A result without any separator is a bare file name, which means that no folder was found for
    // it; it becomes the empty string the callers test for.
    const std::wstring P = ResolveLibraryName(Name, true);
    return P.find_first_of(L"\\/") == std::wstring::npos ? std::wstring() : P;
}

// Binds the library for a moment with the library's own code, reports what came of it and unbinds
// it again.
void CheckSignalLibrary(TFindings& F)
{
    const std::wstring File = SupportFileName(SignalLibraryName);
    const std::wstring Path = FoundLibrary(SignalLibraryName);
    if (Path.empty()) {
        Say(L"  " + File + L": not in the shared or the engine's folder: bitmaps are drawn by the library's own "
            L"code and shapes without anti-aliasing; no message is shown");
        ++F.LooksWrong;
        return;
    }
    // The list is emptied and the hook set before binding, as the missing names are reported while
    // it runs. The hook is taken out right after, so later messages do not land in the list.
    MissingSignalNames.clear();
    IppMessageHook = CollectMissing;
    const bool All = BindSignalLibrary();
    // Read at once, since any further system call may overwrite it. It is used only if no handle
    // was obtained.
    const DWORD Error = GetLastError();
    IppMessageHook = nullptr;
    if (!SignalLibraryHandle()) {
        Say(L"  " + File + L": found at " + Path + L" but does not load: " + WhyNotLoaded(Error));
        ++F.LooksWrong;
        return;
    }
    // The renderer's entry point is looked up apart from the bound functions, and the library
    // counts as complete only with both.
    const bool Vector = FindSignalFunction("AggCreateInstance") != nullptr;
    std::wstring Line = L"  " + File + L": " + Path + L", loads";
    if (All && Vector) {
        Say(Line + L", has every function bound (" + std::to_wstring(IppBindingCount) + L") and the vector renderer");
    } else {
        Say(Line + L", but " + std::to_wstring(MissingSignalNames.size()) + L" of its " +
            std::to_wstring(IppBindingCount) + L" functions are missing" +
            (Vector ? L"" : L" and it has no vector renderer (AggCreateInstance)"));
        // At most five names are listed; the line above already gives their full number.
        for (size_t I = 0; I < MissingSignalNames.size() && I < 5; ++I) Say(L"    " + MissingSignalNames[I]);
        ++F.LooksWrong;
    }
    UnbindSignalLibrary();
}

// Loads the font cache as the library does and binds what its text needs;
// null when the editor's text cannot come from it.
HMODULE CheckFontCache(TFindings& F)
{
    // The result is both the answer and a loaded module: null after any failure, otherwise a
    // handle the caller has to free once it has finished with the fonts.
    const std::wstring File = SupportFileName(FontCacheLibraryName);
    const std::wstring Path = FoundLibrary(FontCacheLibraryName);
    const std::wstring Box = L"when the first plug-in loads, the host shows the message box \"RovizOdovEzuza DLL "
                             L"not found!\" (\"Failed to load RovizOdovEzuza\") and the editors' text is drawn by "
                             L"the system's text output";
    if (Path.empty()) {
        Say(L"  " + File + L": not in the shared or the engine's folder: " + Box);
        ++F.LooksWrong;
        return nullptr;
    }
    HMODULE M = LoadSharedLibrary(FontCacheLibraryName, true);
    if (!M) {
        Say(L"  " + File + L": found at " + Path + L" but does not load (" + WhyNotLoaded(GetLastError()) + L"): " +
            Box);
        ++F.LooksWrong;
        return nullptr;
    }
    FontCache.AcquireFont =
        reinterpret_cast<decltype(FontCache.AcquireFont)>(reinterpret_cast<void*>(GetProcAddress(M, "FontCache_AcquireFont")));
    if (!FontCache.AcquireFont) {
        Say(L"  " + File + L": " + Path + L" loads but has no FontCache_AcquireFont: the editors' text is drawn by "
            L"the system's text output");
        ++F.LooksWrong;
        // AcquireFont is null at this point, so nothing is left pointing into the module when it
        // goes.
        FreeLibrary(M);
        return nullptr;
    }
    Say(L"  " + File + L": " + Path + L", loads");
    // Stays loaded on purpose: CheckFonts works through FontCache.AcquireFont, and CheckCommand
    // frees the module afterwards.
    return M;
}

// The resolved file with where it lies, or its name and that neither
// font folder holds it.
std::wstring WhereFound(const std::string& FileName, bool& Missing)
{
    // Set on every path, so callers may leave their variable uninitialised and read it after the
    // call.
    Missing = !FontFileExists(FileName);
    const std::wstring Path = FromSystemCodePage(FileName);
    // For a name without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps
    // the whole name.
    if (Missing)
        return Path.substr(Path.find_last_of(L"\\/") + 1) + L" missing: in neither the system nor the shared fonts "
                                                              L"folder";
    // Counts down with an unsigned index: with two folders the body sees 1, then 0, because the
    // test comes before the decrement. Index 0 is the system fonts folder.
    for (size_t I = FontFolders.size(); I-- > 0;)
        if (FileName.rfind(FontFolders[I], 0) == 0)
            return Path + (I == 0 ? L" in the system fonts folder" : L" in the shared fonts folder");
    return Path;
}

// The fonts the presets resolve to, and what the editor's fonts will draw.
void CheckFonts(bool FontCacheLoaded, TFindings& F)
{
    Say(L"");
    // The scan and the presets come first, as FontFolders and FontPresets are read from here on;
    // FreePresets at the end releases the presets.
    ScanSystemFonts();
    CreatePresets(ToSystemCodePage(SystemFontsFolder()), ToSystemCodePage(SharedFolder));
    Say(L"Fonts (the system fonts folder " + FromSystemCodePage(FontFolders[0]) + L", the shared fonts folder " +
        (SharedFolder.empty() ? std::wstring(L"unknown") : FromSystemCodePage(FontFolders[1])) + L"):");
    // The placeholder's editor draws its lines in these two.
    const std::string EditorFonts[] = {"P_LargeBold", "P_Normal"};
    // Starts as whether the cache loaded at all, and a single editor font that is drawn otherwise
    // makes it false for the closing summary.
    bool EditorByCache = FontCacheLoaded;
    for (const std::string& Name : EditorFonts) {
        TQuickFont* P = FontPresets[size_t(FindPreset(Name))];
        int32_t W = 0, H = 0;
        // The measured size is not used. The call puts the font to work, so that HasEngineFont
        // below is asked about a font that has already been needed.
        P->TextExtent(u"Your settings have been saved.", W, H);
        bool Missing;
        std::wstring Line = L"  " + Utf8ToWide(Name) + L" (the editor's text): " + WhereFound(P->FileName(), Missing);
        // Without the cache there is nothing to say per font, as CheckFontCache has already told
        // how the text is drawn.
        if (!FontCacheLoaded) {
            Say(Line);
        } else if (P->HasEngineFont()) {
            Say(Line + L", drawn by the font cache");
        } else {
            Say(Line + L": drawn by the system's text output instead of the font cache");
            EditorByCache = false;
        }
        if (Missing) ++F.LooksWrong;
    }
    struct Glyphs {
        const char* File;
        const wchar_t* Use;
    };
    for (const Glyphs& G : {Glyphs{"KVGlyphsEx.kvfont", L"the menus' glyphs"},
                            Glyphs{"KVCursors.kvfont", L"the toolkit's mouse pointers; without it the system's"}}) {
        // Made on the spot from the file's name, as these are not looked up among the presets.
        TQuickFont Font;
        Font.SetName(G.File);
        bool Missing;
        Say(L"  " + Utf8ToWide(G.File) + L" (" + G.Use + L"): " + WhereFound(Font.FileName(), Missing));
        if (Missing) ++F.LooksWrong;
    }
    std::wstring Others;
    for (TQuickFont* P : FontPresets) {
        const std::string N = P->Name();
        // The first two were reported above; the other is left out of this list as well.
        if (N == "P_LargeBold" || N == "P_Normal" || N == "P_KVGlyphs") continue;
        if (!FontFileExists(P->FileName())) Others += (Others.empty() ? L"" : L", ") + Utf8ToWide(N);
    }
    // Told for information only and not added to LooksWrong, since the editor draws nothing with
    // these fonts.
    if (!Others.empty()) Say(L"  not used by the placeholder, and without their file: " + Others);
    Say(L"");
    if (EditorByCache)
        Say(L"The editor: its name and three lines drawn by the font cache with the presets' fonts.");
    else
        Say(L"The editor: its name and three lines drawn by the system's text output (Tahoma at the presets' sizes), "
            L"so they look different from the other plug-ins' editors.");
    // Comes after the last use of a preset, and before CheckCommand unloads the font cache the
    // presets may have drawn through.
    FreePresets();
}

} // namespace

// Runs the checks in the order they depend on: the shared paths before the libraries and fonts,
// and the font cache before the fonts drawn with it. The exit code tells the gravest result.
int CheckCommand(const TSetupContext& C)
{
    TFindings F;
    Say(L"Dummy x64 " + Utf8ToWide(DUMMY_VERSION) + L": a check of the installation");
    Say(L"");
    // An empty folder is no error: the plug-in check is left out and Missing stays 0.
    if (C.PluginsFolder.empty())
        Say(L"No plug-in folder given (--plugins <folder>): only the host's shared files are checked.");
    else
        CheckPlugins(C, F);
    CheckSharedPaths(F);
    Say(L"Support libraries (looked for in the shared folder, the engine's folder, then the host program's folder, "
        L"which this check cannot see):");
    CheckSignalLibrary(F);
    HMODULE FontCacheModule = CheckFontCache(F);
    CheckFonts(FontCacheModule != nullptr, F);
    // The binding is cleared before the module is freed, or AcquireFont would go on pointing into
    // unloaded code.
    FontCache = TFontCacheBinding();
    if (FontCacheModule) FreeLibrary(FontCacheModule);
    Say(L"");
    // Tested first because it outweighs the other count: with Missing 1 and LooksWrong 3 the
    // result names one problem and is ExitProblem, while the other three appear only in the lines
    // above.
    if (F.Missing) {
        Say(L"Result: " + std::to_wstring(F.Missing) + L" problem(s) that leave a plug-in missing; see above.");
        return ExitProblem;
    }
    if (F.LooksWrong) {
        Say(L"Result: every copy serves its plug-in, but " + std::to_wstring(F.LooksWrong) +
            L" problem(s) change what the editor shows; see above.");
        return ExitLooksWrong;
    }
    Say(L"Result: all good.");
    return ExitGood;
}
