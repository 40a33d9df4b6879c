// The smallest library that keeps the placeholder's contract with the host,
// for the instance-life benchmark only: the same exported entry, the same
// info record for the folder "HESK", the same construction requests
// (13, 46, 71, 29, 33), the state kept as opaque bytes and given back on
// save with requests 8 and 25 after a restore, audio passed through. It
// reads its folder once per process and creates no window until its editor
// is shown. The editor is the plainest one a host could get: a dark child
// window of the editor's size with the name and three lines drawn by GDI,
// its picture (command 35) drawn the same way into a DIB section, and a
// hidden top-level window that takes the panel back when it is hidden.
#include "framework/host_interface.h"

#include <windows.h>
#include <objidl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char Hesk[] = "HESK";
// PluginBench compares the name, flags and parameter count read from this record with the other
// library's, so a changed value here makes its row's check fail.
const TPlugInfo HeskInfo{1, Hesk, Hesk, 0x408011, 41, 4, 0, 0, {}};

// Set by DllMain when the library is attached, before an export can be called; the folder check
// and the window creation both need it.
HMODULE SelfModule = nullptr;
int FolderMatches = -1;   // -1: not read yet

// The folder's last component, compared with "HESK" ignoring ASCII case.
bool ServesThisFolder()
{
    if (FolderMatches >= 0) return FolderMatches != 0;
    wchar_t Path[MAX_PATH];
    DWORD N = GetModuleFileNameW(SelfModule, Path, MAX_PATH);
    // End stops just after the last backslash and Start at the folder's first letter. For
    // C:\HESK\a.dll End is 8 and Start is 3, so the length is 8 - 1 - 3 = 4. A path without a
    // backslash gives length 0 and no match.
    int End = int(N);
    while (End > 0 && Path[End - 1] != L'\\') --End;
    int Start = End - 1;
    while (Start > 0 && Path[Start - 1] != L'\\') --Start;
    bool Match = End - 1 - Start == 4;
    for (int I = 0; Match && I < 4; ++I) {
        wchar_t C = Path[Start + I];
        if (C >= L'a' && C <= L'z') C = wchar_t(C - 32);
        Match = C == wchar_t(Hesk[I]);
    }
    FolderMatches = Match ? 1 : 0;
    return Match;
}

struct Plug;

struct Ops {
    void* Slots[20];
};

// One instance, allocated zeroed by CreatePlugInstance, so a null Panel, Form or Block means not
// made yet. Table comes first because the host reaches the slots through the object's start.
struct Plug {
    const Ops* Table;
    intptr_t Tag;
    const TPlugInfo* Info;
    intptr_t EditorHandle;
    uint8_t Reserved[136];
    TVexoHost* Host;
    uint8_t* Block;
    int64_t BlockSize;
    HWND Panel;
    HWND Form;

    intptr_t Request(int32_t Number, intptr_t Index, intptr_t Value)
    {
        return Host->Ops->Request(Host, Tag, Number, Index, Value);
    }
};

void Release(Plug* P);
intptr_t Command(Plug* P, int32_t Command, intptr_t, intptr_t Value);

// The panel goes before the form: after a hide it is the form's child, and destroying the form
// first would destroy it too and leave its handle stale. The object came from calloc, hence free
// and not delete.
void Release(Plug* P)
{
    if (P->Panel) DestroyWindow(P->Panel);
    if (P->Form) DestroyWindow(P->Form);
    std::free(P->Block);
    std::free(P);
}

constexpr int PanelWidth = 356, PanelHeight = 201;
// A COLORREF holds red in its low byte: 3880753 is 0x3B3731, so red 0x31, green 0x37, blue 0x3B.
// In the picture's 24-bit pixels the bytes run 3B 37 31, which the benchmark looks for at the
// corners.
constexpr COLORREF Background = 3880753, TextColour = 13486271;
const wchar_t PanelClass[] = L"MinimalPlugPanel";
const wchar_t* const Lines[4] = {L"HESK", L"This plugin doesn't have a 64 bit version.",
                                 L"Your settings have been saved.",
                                 L"Open this project in Sonvale 32 bit to use this plugin."};
const int LineTops[4] = {45, 70, 90, 110};
const int LineHeights[4] = {18, 15, 15, 15};

struct Gdi {
    HBRUSH Brush = nullptr;
    HFONT Large = nullptr, Normal = nullptr;
};

// Made at the first showing and kept for the process, as the class is.
Gdi& Objects()
{
    static Gdi G = [] {
        Gdi R;
        R.Brush = CreateSolidBrush(Background);
        R.Large = CreateFontW(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Tahoma");
        R.Normal = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Tahoma");
        return R;
    }();
    return G;
}

// W and H bound only the fill. The text keeps its fixed places, so a smaller picture cuts the
// lines off rather than scaling them.
void Draw(HDC Dc, int W, int H)
{
    Gdi& G = Objects();
    RECT All{0, 0, W, H};
    FillRect(Dc, &All, G.Brush);
    SetBkMode(Dc, TRANSPARENT);
    SetTextColor(Dc, TextColour);
    for (int I = 0; I < 4; ++I) {
        SelectObject(Dc, I == 0 ? G.Large : G.Normal);
        RECT R{5, LineTops[I], 5 + 336, LineTops[I] + LineHeights[I]};
        DrawTextW(Dc, Lines[I], -1, &R, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

LRESULT CALLBACK PanelProc(HWND W, UINT Msg, WPARAM Wp, LPARAM Lp)
{
    switch (Msg) {
    // Draw fills the whole panel, so erasing first would only add work and flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT Ps;
        HDC Dc = BeginPaint(W, &Ps);
        Draw(Dc, PanelWidth, PanelHeight);
        EndPaint(W, &Ps);
        return 0;
    }
    default: return DefWindowProcW(W, Msg, Wp, Lp);
    }
}

void RegisterPanelClass()
{
    static bool Done = false;
    if (Done) return;
    WNDCLASSEXW C{};
    C.cbSize = sizeof C;
    C.lpfnWndProc = PanelProc;
    C.hInstance = SelfModule;
    C.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    C.lpszClassName = PanelClass;
    // A failed registration leaves Done false, and the next command 0 tries again.
    Done = RegisterClassExW(&C) != 0;
}

void Picture(TEditorPicture& R)
{
    // A width already filled in means the picture has been delivered, so the caller must zero it
    // before each request.
    if (R.Width != 0) return;
    // Limits of 400 by 300 give the full 356 by 201. The size is reported even when there is no
    // pixel buffer, and negative limits count as 0.
    const int W = std::max(0, std::min(PanelWidth, R.MaxWidth)), H = std::max(0, std::min(PanelHeight, R.MaxHeight));
    R.Width = W;
    R.Height = H;
    if (!W || !H || !R.Pixels) return;
    BITMAPINFO Bi{};
    Bi.bmiHeader.biSize = sizeof Bi.bmiHeader;
    Bi.bmiHeader.biWidth = W;
    Bi.bmiHeader.biHeight = H;   // bottom-up, as the host's rows
    Bi.bmiHeader.biPlanes = 1;
    Bi.bmiHeader.biBitCount = 24;
    void* Bits = nullptr;
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP B = CreateDIBSection(Dc, &Bi, DIB_RGB_COLORS, &Bits, nullptr, 0);
    HGDIOBJ Old = SelectObject(Dc, B);
    Draw(Dc, W, H);
    // GDI may batch its drawing; without the flush the copy below could read rows not drawn yet.
    GdiFlush();
    // DIB rows are padded to four bytes, the host's rows are packed. A width of 355 takes 1065
    // bytes but a stride of 1068; the full 356 takes 1068 and needs no padding.
    const int Stride = (W * 3 + 3) & ~3;
    for (int Y = 0; Y < H; ++Y)
        std::memcpy(R.Pixels + size_t(Y) * W * 3, static_cast<uint8_t*>(Bits) + size_t(Y) * Stride, size_t(W) * 3);
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(Dc, Old);
    DeleteObject(B);
    DeleteDC(Dc);
}

// Command 0 carries the host's window in Value, or 0 to hide. The panel is created on the first
// showing and afterwards only changes parent, so its handle stays the same. Hiding before any
// showing creates no window.
intptr_t Command(Plug* P, int32_t Command, intptr_t, intptr_t Value)
{
    if (Command == 35 && Value && P->Panel) Picture(*reinterpret_cast<TEditorPicture*>(Value));
    if (Command != 0) return 0;
    RegisterPanelClass();
    if (Value) {
        if (!P->Panel)
            P->Panel = CreateWindowExW(0, PanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, PanelWidth,
                                       PanelHeight, reinterpret_cast<HWND>(Value), nullptr, SelfModule, nullptr);
        else
            SetParent(P->Panel, reinterpret_cast<HWND>(Value));
    } else if (P->Panel) {
        // The form is never made visible, so the panel disappears under it without losing its own
        // visible style.
        if (!P->Form)
            P->Form = CreateWindowExW(0, PanelClass, L"SynthForm", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 377, 245,
                                      nullptr, nullptr, SelfModule, nullptr);
        SetParent(P->Panel, P->Form);
    }
    P->EditorHandle = reinterpret_cast<intptr_t>(P->Panel);
    return 0;
}

void SaveRestore(Plug* P, IStream* S, int32_t Save)
{
    if (Save) {
        if (P->Block && P->BlockSize > 0) S->Write(P->Block, ULONG(P->BlockSize), nullptr);
        return;
    }
    STATSTG St{};
    S->Stat(&St, STATFLAG_NONAME);
    int64_t Size = int64_t(St.cbSize.QuadPart);
    // The upper limit keeps the size within what the ULONG casts can carry. An empty stream drops
    // the old state, so a later save writes nothing.
    if (Size <= 0 || Size > 0x7FFFFFFF) {
        std::free(P->Block);
        P->Block = nullptr;
        P->BlockSize = 0;
    } else if (void* B = std::realloc(P->Block, size_t(Size))) {
        P->Block = static_cast<uint8_t*>(B);
        P->BlockSize = Size;
        S->Read(P->Block, ULONG(Size), nullptr);
    }
    // Both requests follow a restore whichever branch ran, the empty one included.
    P->Request(REQ_StateRestored, 0, 2147483647);
    P->Request(REQ_StateChanged, 0, 2147483647);
}

void RenderEffect(Plug*, const void* Source, void* Dest, int32_t Length)
{
    // Length counts units of 8 bytes: 512 of them move 4096 bytes. memmove also allows Source and
    // Dest to be the same buffer or to overlap.
    if (Length > 0) std::memmove(Dest, Source, size_t(Length) * 8);
}

void Nothing(Plug*) {}
intptr_t Zero(Plug*) { return 0; }
intptr_t MinusOne(Plug*) { return -1; }
intptr_t Slot5(Plug*, int32_t, int32_t) { return 0; }
int32_t Slot6(Plug*, int32_t, int32_t B) { return B; }
int32_t Slot13(Plug*, intptr_t, intptr_t, int32_t* Out)
{
    if (Out) *Out = 0;
    return -1;
}

// Turns functions of different signatures into the one pointer type the table holds; the compiler
// therefore can't check that a function suits its slot.
template <class F>
void* Slot(F* Function)
{
    return reinterpret_cast<void*>(Function);
}

// The position is the contract: release is slot 0, command 1, save and restore 3, effect 7.
// Inserting or dropping an entry shifts all those after it.
const Ops Table{{Slot(Release), Slot(Command), Slot(Nothing), Slot(SaveRestore), Slot(Nothing), Slot(Slot5),
                 Slot(Slot6), Slot(RenderEffect), Slot(Nothing), Slot(MinusOne), Slot(Nothing), Slot(Nothing),
                 Slot(Zero), Slot(Slot13), Slot(Nothing), Slot(Nothing), Slot(Nothing), Slot(Nothing), Slot(Zero),
                 Slot(Nothing)}};

}  // namespace

extern "C" __declspec(dllexport) void* CreatePlugInstance(TVexoHost* Host, intptr_t Tag)
{
    // A wrong folder is refused before anything is allocated or requested.
    if (!ServesThisFolder()) return nullptr;
    auto* P = static_cast<Plug*>(std::calloc(1, sizeof(Plug)));
    if (!P) return nullptr;
    // Request uses Host and Tag, so both are set before the first call. The benchmark compares the
    // sequence of request numbers with the other library's, so their order matters.
    P->Table = &Table;
    P->Tag = Tag;
    P->Host = Host;
    P->Request(REQ_Construct, 0, 0);
    P->Request(REQ_MainWindow, 0, 0);
    P->Request(REQ_PathManager, 0, 0);
    P->Request(REQ_HostText, 0, 0);
    P->Info = &HeskInfo;
    P->Request(REQ_Constructed, 0, 1);
    return P;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE Instance, DWORD Reason, LPVOID)
{
    if (Reason == DLL_PROCESS_ATTACH) SelfModule = Instance;
    return TRUE;
}
