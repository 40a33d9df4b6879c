#include "formlib/HelpViewer.h"

#include "base/Debug.h"

#include <cwctype>

namespace {

// HTML Help's commands (htmlhelp.h).
constexpr UINT HH_DISPLAY_TOPIC_ = 0x0000, HH_KEYWORD_LOOKUP_ = 0x000D, HH_HELP_CONTEXT_ = 0x000F,
               HH_CLOSE_ALL_ = 0x0012;

// HH_AKLINK, laid out as the system's, with wide texts.
struct THHAKLink {
    int cbStruct;
    BOOL fReserved;
    const wchar_t* pszKeywords;
    const wchar_t* pszUrl;
    const wchar_t* pszMsgText;
    const wchar_t* pszMsgTitle;
    const wchar_t* pszWindow;
    BOOL fIndexOnFail;
};

THelpViewerFunctions Viewer;
HMODULE ViewerLibrary = nullptr;
// The function of the library loaded here, for closing its windows even
// while a test's recorder sits in the slot.
THtmlHelpFunction LoadedHtmlHelp = nullptr;

void Bind()
{
    Viewer.Bound = true;
    if (!ViewerLibrary) {
        // From the system folder only, never from the current one; systems
        // without the search flag refuse it, and get the full path instead.
        ViewerLibrary = LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!ViewerLibrary) {
            wchar_t Folder[MAX_PATH];
            UINT N = GetSystemDirectoryW(Folder, MAX_PATH);
            if (N > 0 && N < MAX_PATH - 12) {
                std::wstring Path(Folder, N);
                Path += L"\\hhctrl.ocx";
                ViewerLibrary = LoadLibraryExW(Path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            }
        }
    }
    if (ViewerLibrary)
        LoadedHtmlHelp = reinterpret_cast<THtmlHelpFunction>(
            reinterpret_cast<void*>(GetProcAddress(ViewerLibrary, "HtmlHelpW")));
    Viewer.HtmlHelpW = LoadedHtmlHelp;
    if (!Viewer.HtmlHelpW) DebugOutput(L"Dummy x64: HTML Help (hhctrl.ocx) is not available; no help is shown\n");
}

bool EndsWithChm(const std::wstring& Name)
{
    static const wchar_t Ext[] = L".chm";
    if (Name.size() < 5) return false;
    for (size_t I = 0; I < 4; ++I)
        if (std::towlower(Name[Name.size() - 4 + I]) != Ext[I]) return false;
    return true;
}

} // namespace

THelpViewerFunctions ReplaceHelpViewerFunctions(const THelpViewerFunctions& Value)
{
    THelpViewerFunctions Old = Viewer;
    Viewer = Value;
    return Old;
}

bool IsHelpFileName(const std::wstring& Name)
{
    if (!EndsWithChm(Name)) return false;
    for (size_t I = 0; I < Name.size(); ++I) {
        const wchar_t C = Name[I];
        if (C < 32 || C == L'>' || C == L'"' || C == L'|' || C == L'<' || C == L'*' || C == L'?') return false;
        // A drive letter's colon only: "::" would name a topic, "mk:" or
        // "http:" a URL.
        if (C == L':' && !(I == 1 && std::iswalpha(Name[0]))) return false;
    }
    return true;
}

bool ShowHelpFile(HWND Caller, const std::wstring& File, uint16_t Command, intptr_t Data)
{
    if (!IsHelpFileName(File)) {
        DebugOutput(L"Dummy x64: help file \"" + File + L"\" refused: only a .chm file is opened as help\n");
        return false;
    }
    UINT HH;
    DWORD_PTR HHData = 0;
    THHAKLink Link{};
    switch (Command) {
    case HELP_CONTEXT:
        HH = HH_HELP_CONTEXT_;
        HHData = DWORD_PTR(Data);
        break;
    case HELP_KEY:
    case HELP_PARTIALKEY:
        if (!Data) return false;
        HH = HH_KEYWORD_LOOKUP_;
        Link.cbStruct = sizeof(Link);
        Link.pszKeywords = reinterpret_cast<const wchar_t*>(Data);
        // An unknown keyword opens the index rather than nothing.
        Link.fIndexOnFail = TRUE;
        HHData = reinterpret_cast<DWORD_PTR>(&Link);
        break;
    case HELP_CONTENTS:
    case HELP_FINDER: HH = HH_DISPLAY_TOPIC_; break;
    case HELP_QUIT: HH = HH_CLOSE_ALL_; break;
    default:
        DebugOutput(L"Dummy x64: help command " + std::to_wstring(Command) + L" is not one HTML Help shows\n");
        return false;
    }
    if (HH == HH_CLOSE_ALL_ && !Viewer.Bound) return true; // nothing was shown
    if (!Viewer.Bound) Bind();
    if (!Viewer.HtmlHelpW) {
        DebugOutput(L"Dummy x64: no help viewer; the help of \"" + File + L"\" is not shown\n");
        return false;
    }
    if (HH == HH_CLOSE_ALL_) {
        Viewer.HtmlHelpW(nullptr, nullptr, HH, 0);
        return true;
    }
    // HTML Help answers the window it shows, or null when it cannot
    // (the file is missing, the context unknown).
    return Viewer.HtmlHelpW(Caller, File.c_str(), HH, HHData) != nullptr;
}

void HelpViewerShutdown()
{
    // Its windows go before its code does (and a replacement's, which a
    // test may have put into the slot, are closed the same way).
    if (Viewer.HtmlHelpW) Viewer.HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL_, 0);
    if (LoadedHtmlHelp && LoadedHtmlHelp != Viewer.HtmlHelpW) LoadedHtmlHelp(nullptr, nullptr, HH_CLOSE_ALL_, 0);
    if (ViewerLibrary) FreeLibrary(ViewerLibrary);
    ViewerLibrary = nullptr;
    LoadedHtmlHelp = nullptr;
    Viewer = THelpViewerFunctions();
}
