// Shows one scene of the toolkit's windows on the screen, for a screenshot
// taken on a real (virtual) X display: the buttons of every frame style on
// a panel in the host stand-in's window, a vector form beside a glass form,
// the kinds of scrollers, and an open popup menu with a submenu. Input
// arrives through SendInput only. When the scene stands, the program
// writes SCENE.ready into FOLDER with the screen rectangle to keep
// ("left top width height") and waits, pumping messages (the menu inside
// its own loop), until SCENE.done appears or 60 s pass.
// It exits with 1 when a window drew nothing or the input did not arrive.
//
//   screenshow.exe buttons|forms|scrollers|menu FOLDER
#include "controls/MyTransBtn.h"
#include "controls/Numb.h"
#include "controls/QuickPaint.h"
#include "formlib/Application.h"
#include "forms/GlassForm.h"
#include "forms/WPForms.h"
#include "framework/LibraryStartup.h"
#include "graphics/DIBmp.h"
#include "ButtonChecks.h"
#include "GalleryScrollers.h"
#include "DemoMenu.h"
#include "host/HostStandIn.h"
#include "support/Input.h"
#include "support/PaintRootPanel.h"
#include "support/Pump.h"
#include "support/SharedInstall.h"
#include "menus/QuickPopup.h"
#include "display/QuickDispMetrics.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Back = 0xFF2A3038;
constexpr COLORREF BackRef = RGB(0x2A, 0x30, 0x38);

std::wstring Folder, Scene;

// A real move to the screen point (X, Y) with the buttons of Flags.
void MoveTo(int X, int Y, DWORD Flags = 0)
{
    MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | Flags, X, Y);
}

POINT CentreOnScreen(TControl* C)
{
    POINT P{C->Width() / 2, C->Height() / 2};
    ClientToScreen(static_cast<TWinControl*>(C->Parent())->Handle(), &P);
    P.x += C->Left();
    P.y += C->Top();
    return P;
}

std::wstring File(const wchar_t* Suffix) { return Folder + L"\\" + Scene + Suffix; }

bool Exists(const std::wstring& Path) { return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void SignalReady(RECT R)
{
    char Line[64];
    const int N = std::snprintf(Line, sizeof(Line), "%ld %ld %ld %ld\n", R.left, R.top, R.right - R.left,
                                R.bottom - R.top);
    // Written under another name first: the script never reads half a line.
    const std::wstring Part = File(L".part");
    HANDLE H = CreateFileW(Part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (H == INVALID_HANDLE_VALUE) return;
    DWORD Done = 0;
    WriteFile(H, Line, DWORD(N), &Done, nullptr);
    CloseHandle(H);
    MoveFileExW(Part.c_str(), File(L".ready").c_str(), MOVEFILE_REPLACE_EXISTING);
    std::printf("screenshow: %ls ready\n", Scene.c_str());
    std::fflush(stdout);
}

// Pumps until the script has taken its picture.
void WaitForDone()
{
    const DWORD End = GetTickCount() + 60000;
    while (!Exists(File(L".done")) && int(End - GetTickCount()) > 0) PumpFor(50);
}

// How many pixels of a window, read back from its own device context,
// differ from the panel's background.
int DrawnPixels(HWND W)
{
    RECT R;
    GetClientRect(W, &R);
    HDC DC = GetDC(W);
    int N = 0;
    for (int Y = 0; Y < R.bottom; Y += 2)
        for (int X = 0; X < R.right; X += 2) {
            const COLORREF C = GetPixel(DC, X, Y);
            if (C != CLR_INVALID && C != BackRef) ++N;
        }
    ReleaseDC(W, DC);
    return N;
}

bool Fail(const char* What)
{
    std::fprintf(stderr, "screenshow: %ls: %s\n", Scene.c_str(), What);
    return false;
}

// A control's pixels on the screen, read back from its parent's window:
// what a change of look must change.
std::vector<COLORREF> PixelsOf(TControl* C)
{
    HWND W = static_cast<TWinControl*>(C->Parent())->Handle();
    HDC DC = GetDC(W);
    std::vector<COLORREF> P;
    for (int Y = C->Top(); Y < C->Top() + C->Height(); Y += 2)
        for (int X = C->Left(); X < C->Left() + C->Width(); X += 2) P.push_back(GetPixel(DC, X, Y));
    ReleaseDC(W, DC);
    return P;
}

RECT Union(std::initializer_list<HWND> Windows)
{
    RECT U{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (HWND W : Windows) {
        RECT R;
        GetWindowRect(W, &R);
        U.left = std::min(U.left, R.left), U.top = std::min(U.top, R.top);
        U.right = std::max(U.right, R.right), U.bottom = std::max(U.bottom, R.bottom);
    }
    return U;
}

// A dark panel filling the host's client area; the controls sit on it.
class TScenePanel : public TPaintRootPanel {
public:
    explicit TScenePanel(TComponent* AOwner) : TPaintRootPanel(AOwner, Back) {}
    std::vector<std::pair<TPoint, std::wstring>> Labels;
    HFONT Font = nullptr;
    void Paint() override
    {
        TPaintRootPanel::Paint();
        TDIB* D = QuickCanvas()->DIB;
        if (!D) return;
        HDC DC = static_cast<HDC>(D->DC());
        if (!DC || Labels.empty()) return;
        HGDIOBJ Old = SelectObject(DC, Font);
        SetBkMode(DC, TRANSPARENT);
        SetTextColor(DC, RGB(220, 224, 230));
        for (const auto& [P, S] : Labels) TextOutW(DC, P.X, P.Y, S.c_str(), int(S.size()));
        SelectObject(DC, Old);
        GdiFlush();
        D->SetOpaque(Bounds(0, 0, Width(), Height()));  // the text output leaves alpha 0
    }
};

// The host stand-in's window sized to a client area of W x H at the
// screen's top-left corner, with the panel attached.
struct THostScene {
    host::HostStandIn Host;
    TScenePanel* Panel = nullptr;
    THostScene(int W, int H)
    {
        RECT R{0, 0, W, H};
        AdjustWindowRectEx(&R, DWORD(GetWindowLongPtrW(Host.Window(), GWL_STYLE)), FALSE, 0);
        SetWindowPos(Host.Window(), HWND_TOP, 10, 10, R.right - R.left, R.bottom - R.top, SWP_SHOWWINDOW);
        Panel = new TScenePanel(nullptr);
        Panel->Font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                                  L"Tahoma");
        Panel->SetBounds(0, 0, W, H);
        Panel->SetParentWindow(Host.Window());
        Panel->HandleNeeded();
        ShowWindow(Panel->Handle(), SW_SHOWNA);
        SetForegroundWindow(Host.Window());
    }
    ~THostScene()
    {
        DeleteObject(Panel->Font);
        delete Panel;
    }
};

bool ShowButtons()
{
    // Wide enough for the longest name, "SoberOutlineTransparent".
    constexpr int Cols = 4, CW = 204, CH = 34, BW = 196, BH = 26;
    const int Rows = (FrameStyleCount + Cols - 1) / Cols;
    THostScene S(Cols * CW + 8, Rows * CH + 8);
    TQuickBtn* Pressed = nullptr;
    TQuickBtn* Hovered = nullptr;
    std::vector<TQuickBtn*> Buttons;
    for (int I = 0; I < FrameStyleCount; ++I) {
        auto* B = new TQuickBtn(S.Panel);
        B->SetParent(S.Panel);
        B->SetOptions(BtnOption(tbOnOver));
        B->SetStyle(TBtnFrameStyle(I));
        B->SetAllCorners(IsVectorFrame(TBtnFrameStyle(I)) ? BC_Rounded_Medium : BC_Square);
        B->SetColor(TColor(0x8C8076));
        B->SetExtraColor(TColor(0x40A0E0));
        B->SetBounds(4 + (I % Cols) * CW, 4 + (I / Cols) * CH, BW, BH);
        B->SetCaption(FrameStyleNames[I]);
        // The vector styles fade towards their down look under the pointer.
        if (IsVectorFrame(TBtnFrameStyle(I))) {
            B->SetFXType(FX_Blend);
            B->SetFXWhen(FX_OnOver);
        }
        Buttons.push_back(B);
        if (I == FS_Gol3D) Pressed = B;
        if (I == FS_SoberLight) Hovered = B;
    }
    ChooseCaptionInk(S.Panel, Buttons);
    PumpFor(300);
    const std::vector<COLORREF> PressedUp = PixelsOf(Pressed), HoveredUp = PixelsOf(Hovered);
    // A real click leaves the stay-down button down; the pointer then rests
    // on another one.
    POINT P = CentreOnScreen(Pressed);
    MoveTo(P.x, P.y);
    PumpFor(50);
    MoveTo(P.x, P.y, MOUSEEVENTF_LEFTDOWN);
    PumpFor(50);
    MoveTo(P.x, P.y, MOUSEEVENTF_LEFTUP);
    PumpFor(50);
    P = CentreOnScreen(Hovered);
    MoveTo(P.x, P.y);
    PumpFor(500);  // the hover blend runs to its end
    bool Ok = true;
    if (!Pressed->Down()) Ok = Fail("the click did not leave \"Gol3D\" down");
    if (!Hovered->Hovered()) Ok = Fail("the pointer did not hover \"SoberLight\"");
    if (PixelsOf(Pressed) == PressedUp) Ok = Fail("\"Gol3D\" looks the same down as up on the screen");
    if (PixelsOf(Hovered) == HoveredUp) Ok = Fail("\"SoberLight\" looks the same hovered as up on the screen");
    if (!CaptionsReadable(S.Panel, Buttons, "screenshow")) Ok = false;
    S.Panel->Repaint();
    if (DrawnPixels(S.Panel->Handle()) < 1000) Ok = Fail("the panel drew nothing on the screen");
    SignalReady(Union({S.Panel->Handle()}));
    WaitForDone();
    return Ok;
}

bool ShowForms()
{
    // A host window behind the forms, with a few buttons: what the glass
    // form lets through.
    THostScene S(560, 220);
    const wchar_t* Names[] = {L"Play", L"Stop", L"Record", L"Loop"};
    for (int I = 0; I < 4; ++I) {
        auto* B = new TQuickBtn(S.Panel);
        B->SetParent(S.Panel);
        B->SetStyle(FS_Sober);
        B->SetAllCorners(BC_Rounded_Medium);
        B->SetColor(TColor(0x8C8076));
        B->SetBounds(20 + I * 132, 180, 120, 26);
        B->SetCaption(Names[I]);
    }
    S.Panel->Labels = {{TPoint{30, 12}, L"TVectorForm"}, {TPoint{300, 12}, L"TBaseGlassForm, opacity 128"}};
    POINT Origin{0, 0};
    ClientToScreen(S.Host.Window(), &Origin);
    std::unique_ptr<TVectorForm> Vector(TObject::Create<TVectorForm>(nullptr));
    std::unique_ptr<TBaseGlassForm> Glass(TObject::Create<TBaseGlassForm>(nullptr));
    bool Ok = true;
    int I = 0;
    for (TVectorForm* F : {Vector.get(), static_cast<TVectorForm*>(Glass.get())}) {
        F->SetBorderStyle(TFormBorderStyle::bsNone);
        F->SetBounds(Origin.x + 20 + I * 270, Origin.y + 34, 240, 130);
        F->HandleNeeded();
        F->SetWindowBorder({6, 6, 6, 6});
        F->SetBounds(Origin.x + 20 + I * 270, Origin.y + 34, 240, 130);
        F->SetColor(TColor(0x00584838));
        ++I;
    }
    Glass->SetOpacity(128);
    Vector->ShowNoActivate();
    Glass->ShowNoActivate();
    Vector->Perform(WM_NCACTIVATE, 1, 0);
    PumpFor(300);
    for (TVectorForm* F : {Vector.get(), static_cast<TVectorForm*>(Glass.get())}) {
        TDIB Paint(F->Width(), F->Height(), 32, false);
        PaintControlToDIB(F, Paint, 0, 0);
        if ((Paint.GetPixel(F->Width() / 2, F->Height() / 2) >> 24) == 0) Ok = Fail("a form painted nothing");
        if (!IsWindowVisible(F->Handle())) Ok = Fail("a form is not on the screen");
    }
    SignalReady(Union({S.Panel->Handle(), Vector->Handle(), Glass->Handle()}));
    WaitForDone();
    return Ok;
}

struct TKind {
    const wchar_t* Label;
    TNumBarOptions Options;
    TBtnFrameStyle Frame;
    double Position, SelLength;
};

constexpr TKind Kinds[] = {
    {L"knob only", nbHideArrows | nbSlideKnob, FS_GolFlat2, 30, 0},
    {L"arrows", nbSlideKnob, FS_GolFlat2, 60, 0},
    {L"selection", nbHideArrows | nbCanSelect, FS_Gol3D, 20, 45},
    {L"pages", nbPages | nbHideArrows, FS_Raised, 40, 0},
    {L"reversed, arrows", nbReversed, FS_GolFlat2, 25, 0},
    {L"vector frames (Sober), arrows", nbSlideKnob, FS_Sober, 70, 0},
    {L"disabled", nbHideArrows, FS_GolFlat2, 50, 0},
};

bool ShowScrollers()
{
    constexpr int Row = 30, LabelW = 200, BarW = 260, BarH = 19, VertW = 19, VertH = 190;
    const int Rows = int(std::size(Kinds));
    THostScene S(8 + LabelW + BarW + 16 + 2 * (VertW + 12), std::max(16 + Rows * Row, 16 + VertH));
    std::vector<TQuickScroller*> Bars;
    for (int I = 0; I < Rows; ++I) {
        const TKind& K = Kinds[I];
        auto* B = new TNumBar(S.Panel);
        B->SetParent(S.Panel);
        B->SetBounds(8 + LabelW, 8 + I * Row, BarW, BarH);
        B->SetColor(TColor(0x8C8680));
        // Before the options and the position: they place the knob.
        if (K.Options & nbReversed) B->OnSetKnobWidth = TSetKnobWidthEvent{nullptr, &ReversedKnobWidth};
        B->SetOptions(K.Options);
        B->SetBtnStyle(K.Frame);
        B->TQuickScroller::SetPosition(K.Position);
        B->TQuickScroller::SetSelLength(K.SelLength);
        if (I == Rows - 1) B->SetEnabled(false);
        S.Panel->Labels.push_back({TPoint{8, 8 + I * Row + 2}, K.Label});
        Bars.push_back(B);
    }
    for (int I = 0; I < 2; ++I) {
        auto* V = new TQuickScroller(S.Panel);
        V->SetParent(S.Panel);
        V->SetBounds(8 + LabelW + BarW + 16 + I * (VertW + 12), 8, VertW, VertH);
        V->SetColor(TColor(0x8C8680));
        V->SetOrientation(trVertical);
        V->SetOptions(I == 0 ? uint32_t(nbSlideKnob) : uint32_t(nbHideArrows | nbCanSelect));
        V->SetPosition(I == 0 ? 70 : 30);
        if (I == 1) V->SetSelLength(40);
        Bars.push_back(V);
    }
    // The wheel over the second bar moves its position: input arrives.
    const double Before = Bars[1]->Position();
    POINT P = CentreOnScreen(Bars[1]);
    MoveTo(P.x, P.y);
    PumpFor(100);
    TurnWheel(-WHEEL_DELTA);
    PumpFor(300);
    bool Ok = true;
    if (Bars[1]->Position() == Before) Ok = Fail("the wheel did not move the scroller under the pointer");
    MoveTo(P.x, P.y + 400);  // out of the way
    PumpFor(200);
    for (size_t I = 0; I < Bars.size(); ++I) {
        TDIB Bar(Bars[I]->Width(), Bars[I]->Height(), 32, false);
        PaintControlToDIB(Bars[I], Bar, 0, 0);
        if (!KnobStandsOut(*Bars[I], Bar, 0, 0, I < std::size(Kinds) ? Kinds[I].Label : L"vertical"))
            Ok = Fail("a knob does not stand out from its track");
    }
    S.Panel->Repaint();
    if (DrawnPixels(S.Panel->Handle()) < 1000) Ok = Fail("the panel drew nothing on the screen");
    SignalReady(Union({S.Panel->Handle()}));
    WaitForDone();
    return Ok;
}


struct TMenuScene {
    TQuickPopupMenu* Menu = nullptr;
    HWND Host = nullptr;
    int Phase = 0;
    DWORD Since = 0;
    bool Ready = false;
    int TitleContrast = 0;
};
TMenuScene* MenuScene = nullptr;

// Runs inside the menu's loop: the keys walk into the submenu, then the
// script is told, and the menu closes when the picture is taken.
void CALLBACK MenuStep(HWND, UINT, UINT_PTR, DWORD)
{
    TMenuScene& M = *MenuScene;
    TQuickPopupMenu* Menu = M.Menu;
    if (!Menu->IsOpen()) return;
    const DWORD Now = GetTickCount();
    if (M.Phase == 0) {
        MouseButton(MOUSEEVENTF_LEFTUP);
        for (int I = 0; I < 3; ++I) PressKey(VK_DOWN);
        PressKey(VK_RIGHT);
        M.Phase = 1;
        M.Since = Now;
        return;
    }
    if (M.Phase == 1) {
        if (Menu->WindowCount() == 2 && Now - M.Since > 200) {
            PressKey(VK_DOWN);
            M.Phase = 2;
            M.Since = Now;
        } else if (Now - M.Since > 5000) {
            M.Phase = 4;  // the submenu never opened
        }
        return;
    }
    if (M.Phase == 2 && Now - M.Since > 300) {
        std::vector<HWND> Ws{M.Host};
        RECT U{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int I = 0; I < Menu->WindowCount(); ++I) Ws.push_back(Menu->Window(I)->Handle());
        for (HWND W : Ws) {
            RECT R;
            GetWindowRect(W, &R);
            U.left = std::min(U.left, R.left), U.top = std::min(U.top, R.top);
            U.right = std::max(U.right, R.right), U.bottom = std::max(U.bottom, R.bottom);
        }
        M.Ready = Menu->WindowCount() == 2 && DrawnPixels(Menu->Window(0)->Handle()) > 200 &&
                  DrawnPixels(Menu->Window(1)->Handle()) > 100;
        M.TitleContrast = host::TitleContrast(Menu->Window(0), Menu->Items()->Items(0));
        SignalReady(U);
        M.Phase = 3;
        M.Since = Now;
        return;
    }
    if ((M.Phase == 3 && (Exists(File(L".done")) || Now - M.Since > 60000)) || M.Phase == 4)
        Menu->CloseWindow(nullptr);
}

bool ShowMenu()
{
    THostScene S(460, 300);
    auto* Menu = new TQuickPopupMenu(S.Panel);
    TMenuItem* Root = Menu->Items();
    host::FillDocumentMenu(Root, false);

    auto* Button = new TQuickBtn(S.Panel);
    Button->SetParent(S.Panel);
    Button->SetBounds(16, 12, 124, 24);
    Button->SetCaption(L"Document");
    Button->SetStyle(FS_GolFlat2);
    Button->SetOptions(BtnOption(tbOwnPopupProp));
    Button->SetPopupButton(mbLeft);
    Button->SetPopupAlign(Popup_Bottom);
    Button->SetPopupMenu(Menu);
    PumpFor(200);

    TMenuScene M{Menu, S.Panel->Handle()};
    MenuScene = &M;
    const UINT_PTR Timer = SetTimer(nullptr, 0, 50, &MenuStep);
    // A real press on the button opens the menu; its loop runs until the
    // step above closes it.
    const POINT P = CentreOnScreen(Button);
    MoveTo(P.x, P.y);
    PumpFor(50);
    MoveTo(P.x, P.y, MOUSEEVENTF_LEFTDOWN);
    const DWORD End = GetTickCount() + 70000;
    while (M.Phase < 3 && int(End - GetTickCount()) > 0) {
        PumpFor(20);
        if (M.Phase == 0 && !Menu->IsOpen() && GetTickCount() > End - 65000) break;  // the press opened nothing
    }
    while (Menu->IsOpen() && int(End - GetTickCount()) > 0) PumpFor(20);
    KillTimer(nullptr, Timer);
    MenuScene = nullptr;
    if (M.Phase == 0) return Fail("the press on the button opened no menu");
    if (!M.Ready) return Fail("the submenu did not open, or a menu window drew nothing");
    if (M.TitleContrast < host::MinTitleContrast) return Fail("the menu's title does not stand out from its band");
    return true;
}

}  // namespace

int wmain(int Argc, wchar_t** Argv)
{
    if (Argc != 3) {
        std::fwprintf(stderr, L"usage: screenshow buttons|forms|scrollers|menu FOLDER\n");
        return 2;
    }
    Scene = Argv[1];
    Folder = Argv[2];
    try {
        // The shared folder as the host installs it, so that the product's
        // fonts are found by the start-ups.
        host::SharedInstall Shared(host::SupportLibraries());
        Shared.AddFonts(host::SharedFonts());
        if (!RunModuleStartups()) {
            std::fprintf(stderr, "screenshow: the start-ups failed\n");
            return 1;
        }
        CreateDispMetrics();
        RegisterQuickBtnClasses();
        RegisterVectorFormClasses();
        bool Ok = false;
        if (Scene == L"buttons") Ok = ShowButtons();
        else if (Scene == L"forms") Ok = ShowForms();
        else if (Scene == L"scrollers") Ok = ShowScrollers();
        else if (Scene == L"menu") Ok = ShowMenu();
        else std::fwprintf(stderr, L"screenshow: no scene %ls\n", Scene.c_str());
        RunModuleShutdowns();
        return Ok ? 0 : 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "screenshow: %s\n", E.what());
        return 1;
    }
}
