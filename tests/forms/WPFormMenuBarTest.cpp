// A form's TMainMenu as its window's menu bar, on real windows: the bar
// inside the form's own frame, its commands, submenus and shortcuts driven
// by real input through the system's menu loop, and the bar following the
// menu's changes and its removal; the vector, glass and wallpaper forms
// with a bar above what they paint.
#include "FormsTestSupport.h"

#include "formlib/FormReader.h"
#include "formlib/HelpViewer.h"
#include "formlib/Menus.h"
#include "forms/GlassForm.h"
#include "graphics/DIBVector.h"
#include "support/Input.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class TMenuBarForm : public TPluginSupportForm {
public:
    using TPluginSupportForm::TPluginSupportForm;
    int Files = 0, News = 0, Locks = 0, Edits = 0, Changes = 0;
    void MenuChange(TObject*) { ++Changes; }
    // The submenu's own item fills it before it opens.
    void FileClick(TObject*)
    {
        ++Files;
        if (auto* Lock = dynamic_cast<TMenuItem*>(FindComponent(L"LockItem"))) Lock->SetCaption(L"&Locked " + std::to_wstring(Files));
    }
    void NewClick(TObject*) { ++News; }
    void LockClick(TObject*) { ++Locks; }
    void EditClick(TObject*) { ++Edits; }
};

const TFormDescription MenuBarDescription{R"(F: TMenuBarForm {
  Left = 120
  Top = 100
  Width = 300
  Height = 200
  Color = 3368601
  WindowBorder = (6, 6, 6, 6)
  Menu = MainMenu
  MainMenu: TMainMenu {
    AutoLineReduction = maManual
    OnChange = MenuChange
    FileItem: TMenuItem {
      Caption = "&File"
      OnClick = FileClick
      NewItem: TMenuItem {
        Caption = "&New"
        ShortCut = "Ctrl+N"
        OnClick = NewClick
      }
      LockItem: TMenuItem {
        Caption = "&Locked"
        ShortCut = "Ctrl+L"
        Enabled = false
        OnClick = LockClick
      }
    }
    EditItem: TMenuItem {
      Caption = "&Edit"
      OnClick = EditClick
    }
  }
})",
                                          {MethodEntry<TNotifyEvent, &TMenuBarForm::FileClick, TMenuBarForm>("FileClick"),
                                           MethodEntry<TNotifyEvent, &TMenuBarForm::NewClick, TMenuBarForm>("NewClick"),
                                           MethodEntry<TNotifyEvent, &TMenuBarForm::LockClick, TMenuBarForm>("LockClick"),
                                           MethodEntry<TNotifyEvent, &TMenuBarForm::EditClick, TMenuBarForm>("EditClick"),
                                           MethodEntry<TNotifyEvent, &TMenuBarForm::MenuChange, TMenuBarForm>("MenuChange")}};

struct TKeyLog {
    std::vector<WORD> Keys;
    void KeyDown(TObject*, WORD& Key, TShiftState) { Keys.push_back(Key); }
};

// Runs Step from a thread timer, which the system's menu loop dispatches
// while it holds the thread, until Step answers true.
class TStepTimer {
public:
    explicit TStepTimer(std::function<bool()> Step) : FStep(std::move(Step))
    {
        Current = this;
        FId = SetTimer(nullptr, 0, 30, &Tick);
    }
    ~TStepTimer()
    {
        KillTimer(nullptr, FId);
        Current = nullptr;
    }
    bool Done = false;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (Current && !Current->Done) Current->Done = Current->FStep();
    }
    static inline TStepTimer* Current = nullptr;
    std::function<bool()> FStep;
    UINT_PTR FId;
};

TRect BarOnScreen(HWND H)
{
    MENUBARINFO MI{};
    MI.cbSize = sizeof(MI);
    if (!GetMenuBarInfo(H, OBJID_MENU, 0, &MI)) return {};
    return FromRECT(MI.rcBar);
}

TRect ClientOnScreenOf(HWND H)
{
    RECT C;
    ::GetClientRect(H, &C);
    MapWindowPoints(H, nullptr, reinterpret_cast<POINT*>(&C), 2);
    return FromRECT(C);
}

TPoint ItemCentreOf(HWND H, HMENU Menu, int Pos)
{
    RECT R{};
    if (!GetMenuItemRect(H, Menu, UINT(Pos), &R)) return {-1, -1};
    return {(R.left + R.right) / 2, (R.top + R.bottom) / 2};
}

// The window's pixels at screen points, as they are after a full repaint.
std::function<COLORREF(TPoint)> RepaintedPixels(HWND H)
{
    RedrawWindow(H, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(30);
    return [H](TPoint Screen) {
        RECT W;
        GetWindowRect(H, &W);
        HDC DC = GetWindowDC(H);
        const COLORREF C = GetPixel(DC, Screen.X - W.left, Screen.Y - W.top) & 0xFFFFFF;
        ReleaseDC(H, DC);
        return C;
    };
}

// The form in front with the keyboard focus, as a user would have it.
void ShowInFront(TForm& Form)
{
    Form.Show();
    SetForegroundWindow(Form.Handle());
    ::SetFocus(Form.Handle());
    PumpFor(30);
}

// No menu loop may outlive its test.
void EndMenuLoops()
{
    Key(VK_ESCAPE, true);
    Key(VK_ESCAPE, false);
    PumpFor(20);
}

class WPFormMenuBar : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartFormsModules();
        RegisterComponentClass("TMenuBarForm", "TPluginSupportForm", nullptr);
    }
    void SetUp() override
    {
        F.reset(TObject::Create<TMenuBarForm>(nullptr, &MenuBarDescription));
        Menu = dynamic_cast<TMainMenu*>(F->FindComponent(L"MainMenu"));
        ASSERT_NE(Menu, nullptr);
        ShowInFront(*F);
    }
    void TearDown() override
    {
        EndMenuLoops();
        F.reset();
    }
    TMenuItem* Item(const wchar_t* Name) { return dynamic_cast<TMenuItem*>(F->FindComponent(Name)); }
    TRect BarRect() { return BarOnScreen(F->Handle()); }
    TRect ClientOnScreen() { return ClientOnScreenOf(F->Handle()); }
    // The centre of a bar item or an open submenu's item, on the screen.
    TPoint ItemCentre(HMENU Menu, int Pos) { return ItemCentreOf(F->Handle(), Menu, Pos); }
    std::unique_ptr<TMenuBarForm> F;
    TMainMenu* Menu = nullptr;
};

TEST_F(WPFormMenuBar, TheBarSitsBetweenTheTopBorderAndTheBody)
{
    ASSERT_NE(GetMenu(F->Handle()), nullptr);
    EXPECT_EQ(GetMenu(F->Handle()), Menu->Handle());
    EXPECT_EQ(F->MenuBar(), Menu);
    EXPECT_EQ(GetMenuItemCount(Menu->Handle()), 2);

    RECT W;
    GetWindowRect(F->Handle(), &W);
    const TRect Bar = BarRect(), Client = ClientOnScreen();
    ASSERT_FALSE(IsRectEmpty(Bar));
    EXPECT_EQ(IntersectRects(Bar, FromRECT(W)), Bar) << "inside the window";
    EXPECT_LE(Bar.Bottom, Client.Top) << "above the body";
    EXPECT_GE(F->MenuBarHeight(), Bar.Height());
    // The body is the window less our border and the bar's room (the
    // border came after the size in the description: the window grew).
    const int WW = W.right - W.left, WH = W.bottom - W.top;
    EXPECT_EQ(Client.Width(), WW - 12);
    EXPECT_EQ(Client.Height(), WH - 12 - F->MenuBarHeight());
    EXPECT_EQ(Client.Left, W.left + 6);

    // Over the bar the system's menu answers; elsewhere our border does.
    struct Case {
        TPoint P;
        LRESULT Code;
    } Cases[] = {
        {{Bar.Left + 4, (Bar.Top + Bar.Bottom) / 2}, HTMENU},
        {{Bar.Right - 2, Bar.Bottom - 1}, HTMENU},
        {{(Client.Left + Client.Right) / 2, Client.Top - 1}, HTTOP},
        {{(Client.Left + Client.Right) / 2, Client.Top + 5}, HTCLIENT},
        {{W.right - 2, (Client.Top + Client.Bottom) / 2}, HTRIGHT},
        {{(Client.Left + Client.Right) / 2, W.bottom - 2}, HTBOTTOM},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(C.P.X, C.P.Y)), C.Code) << C.P.X << "," << C.P.Y;

    // Without the menu the bar goes and the body gets its room back.
    F->SetMenu(nullptr);
    PumpFor(10);
    EXPECT_EQ(GetMenu(F->Handle()), nullptr);
    EXPECT_EQ(F->MenuBarHeight(), 0);
    EXPECT_EQ(ClientOnScreen().Height(), WH - 12);
    EXPECT_EQ(ClientOnScreen().Top, W.top + 6);
    F->SetMenu(Menu);
    EXPECT_EQ(GetMenu(F->Handle()), Menu->Handle());
    EXPECT_EQ(ClientOnScreen().Height(), WH - 12 - F->MenuBarHeight());

    // A new window gets the bar again; the old one gave it back first.
    HWND Old = F->Handle();
    F->SetBorderStyle(TFormBorderStyle::bsSingle);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->HandleNeeded();
    EXPECT_NE(F->Handle(), Old);
    EXPECT_EQ(GetMenu(F->Handle()), Menu->Handle());
    EXPECT_TRUE(IsMenu(Menu->Handle()));

    // The menu's end takes the bar away with it.
    delete Menu;
    EXPECT_EQ(F->Menu(), nullptr);
    EXPECT_EQ(GetMenu(F->Handle()), nullptr);
    EXPECT_EQ(ClientOnScreen().Height(), WH - 12);
}

TEST_F(WPFormMenuBar, RealClicksOnTheBarRunEachItemOnce)
{
    HMENU Sub = Item(L"FileItem")->GetHandle();
    ASSERT_NE(Sub, nullptr);
    const TPoint File = ItemCentre(Menu->Handle(), 0);
    // The click opens the submenu inside the system's menu loop; the timer
    // clicks its first item there.
    bool Clicked = false;
    std::wstring OpenCaption;
    TStepTimer Step([&] {
        const TPoint New = ItemCentre(Sub, 0);
        if (New.X < 0 || !IsWindowVisible(FindWindowW(L"#32768", nullptr))) return false;
        wchar_t Text[32] = {};
        GetMenuStringW(Sub, 1, Text, 32, MF_BYPOSITION);
        OpenCaption = Text;
        ClickAt(New.X, New.Y);
        Clicked = true;
        return true;
    });
    ClickAt(File.X, File.Y);
    EXPECT_TRUE(PumpUntil([&] { return F->News > 0; }, 3000)) << (Clicked ? "clicked" : "the submenu never opened");
    PumpFor(50);
    EXPECT_EQ(F->Files, 1) << "the submenu's item ran before it opened";
    EXPECT_EQ(OpenCaption, L"&Locked 1\tCtrl+L") << "the open submenu shows what it did";
    EXPECT_EQ(F->News, 1);
    // The bar was rebuilt after its loop, not under it.
    EXPECT_TRUE(PumpUntil([&] { return GetMenu(F->Handle()) == Menu->Handle(); }, 1000));
    EXPECT_TRUE(IsMenu(GetMenu(F->Handle())));

    // A bar item without children is a command of its own.
    const TPoint Edit = ItemCentre(Menu->Handle(), 1);
    ClickAt(Edit.X, Edit.Y);
    EXPECT_TRUE(PumpUntil([&] { return F->Edits > 0; }, 3000));
    PumpFor(50);
    EXPECT_EQ(F->Edits, 1);
    EXPECT_EQ(F->News, 1);
    EXPECT_EQ(F->Locks, 0);
}

TEST_F(WPFormMenuBar, AltAndTheAcceleratorOpenTheBar)
{
    // Alt+F reaches the system's keyboard menu; Enter chooses the open
    // submenu's first item.
    TStepTimer Step([&] {
        if (!IsWindowVisible(FindWindowW(L"#32768", nullptr))) return false;
        PressKey(VK_RETURN);
        return true;
    });
    Key(VK_MENU, true);
    PressKey('F');
    Key(VK_MENU, false);
    EXPECT_TRUE(PumpUntil([&] { return F->News > 0; }, 3000));
    PumpFor(50);
    EXPECT_EQ(F->Files, 1);
    EXPECT_EQ(F->News, 1);
}

namespace {
std::vector<std::pair<UINT, DWORD_PTR>> ViewerCalls;
HWND WINAPI RecordViewer(HWND, const wchar_t*, UINT Command, DWORD_PTR Data)
{
    ViewerCalls.push_back({Command, Data});
    return GetDesktopWindow();
}
}  // namespace

TEST_F(WPFormMenuBar, F1InTheOpenMenuAsksForTheChosenItemsHelp)
{
    // New has its own context; Locked (disabled, but still highlighted by
    // the keyboard) takes its parent File's.
    Item(L"FileItem")->SetHelpContext(40);
    Item(L"NewItem")->SetHelpContext(41);
    F->HelpFile = L"synth.chm";
    ViewerCalls.clear();
    const THelpViewerFunctions Old = ReplaceHelpViewerFunctions({&RecordViewer, true});
    int Step = 0;
    TStepTimer Steps([&] {
        if (Step == 0 && !IsWindowVisible(FindWindowW(L"#32768", nullptr))) return false;
        const WORD Keys[] = {VK_F1, VK_DOWN, VK_F1, VK_ESCAPE, VK_ESCAPE};
        PressKey(Keys[Step]);
        // Escape closes the submenu, the second one the bar.
        return ++Step == int(std::size(Keys));
    });
    Key(VK_MENU, true);
    PressKey('F');
    Key(VK_MENU, false);
    PumpUntil([&] { return ViewerCalls.size() >= 2; }, 3000);
    PumpFor(50);
    ReplaceHelpViewerFunctions(Old);
    // HH_HELP_CONTEXT is 0x000F.
    const std::vector<std::pair<UINT, DWORD_PTR>> Want = {{0x000F, 41}, {0x000F, 40}};
    EXPECT_EQ(ViewerCalls, Want);
    EXPECT_EQ(F->News, 0) << "F1 chooses nothing";
}

TEST_F(WPFormMenuBar, ShortcutsReachEnabledItemsOnly)
{
    ASSERT_EQ(GetFocus(), F->Handle());
    Key(VK_CONTROL, true);
    PressKey('N');
    PressKey('L');
    Key(VK_CONTROL, false);
    PumpUntil([&] { return F->News > 0; }, 1000);
    PumpFor(50);
    EXPECT_EQ(F->News, 1);
    EXPECT_EQ(F->Locks, 0) << "a disabled item does not click";
    // With the focus on a control of the form the form's menu still takes
    // its shortcut before the control.
    auto* Body = TObject::Create<TWPControlForm>(F.get());
    Body->SetParent(F.get());
    Body->SetBounds(0, 0, 100, 60);
    TKeyLog BodyKeys;
    Body->OnKeyDown = TKeyEvent::Bind<&TKeyLog::KeyDown>(&BodyKeys);
    ::SetFocus(Body->Handle());
    ASSERT_EQ(GetFocus(), Body->Handle());
    Key(VK_CONTROL, true);
    PressKey('N');
    Key(VK_CONTROL, false);
    PumpUntil([&] { return F->News > 1; }, 1000);
    EXPECT_EQ(F->News, 2);
    EXPECT_EQ(std::count(BodyKeys.Keys.begin(), BodyKeys.Keys.end(), WORD('N')), 0) << "the control never saw it";
    ::SetFocus(F->Handle());
    // A disabled item in the open submenu does not click either: the
    // menu stays open until Esc closes it.
    HMENU Sub = Item(L"FileItem")->GetHandle();
    int Stage = 0;
    TStepTimer Step([&] {
        const TPoint Lock = ItemCentre(Sub, 1);
        if (Lock.X < 0 || !IsWindowVisible(FindWindowW(L"#32768", nullptr))) return false;
        if (Stage++ == 0) {
            ClickAt(Lock.X, Lock.Y);
            return false;
        }
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
        return true;
    });
    const TPoint File = ItemCentre(Menu->Handle(), 0);
    ClickAt(File.X, File.Y);
    PumpUntil([&] { return Step.Done; }, 3000);
    EXPECT_TRUE(Step.Done);
    PumpFor(100);
    EXPECT_EQ(F->Locks, 0);
}

TEST_F(WPFormMenuBar, TheBarFollowsTheItems)
{
    wchar_t Text[32] = {};
    GetMenuStringW(GetMenu(F->Handle()), 1, Text, 32, MF_BYPOSITION);
    EXPECT_STREQ(Text, L"&Edit");
    EXPECT_EQ(Menu->AutoLineReduction(), maManual);
    const int Changes = F->Changes;
    Item(L"EditItem")->SetCaption(L"&Tools");
    EXPECT_EQ(F->Changes, Changes + 1) << "OnChange";
    auto* Help = new TMenuItem(F.get());
    Help->SetCaption(L"&Help");
    Menu->Items()->Add(Help);
    EXPECT_TRUE(PumpUntil([&] { return GetMenuItemCount(GetMenu(F->Handle())) == 3; }, 1000));
    GetMenuStringW(GetMenu(F->Handle()), 1, Text, 32, MF_BYPOSITION);
    EXPECT_STREQ(Text, L"&Tools");
    EXPECT_EQ(GetMenu(F->Handle()), Menu->Handle());
    // A hidden item leaves the bar.
    Item(L"FileItem")->SetVisible(false);
    EXPECT_TRUE(PumpUntil([&] { return GetMenuItemCount(GetMenu(F->Handle())) == 2; }, 1000));
}

TEST_F(WPFormMenuBar, TheBorderAroundTheBarIsTheFormsColour)
{
    SendMessageW(F->Handle(), WM_NCACTIVATE, 1, 0);
    RedrawWindow(F->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    PumpFor(30);
    RECT W;
    GetWindowRect(F->Handle(), &W);
    const TRect Bar = OffsetRect(BarRect(), -W.left, -W.top), Client = OffsetRect(ClientOnScreen(), -W.left, -W.top);
    const COLORREF Border = RGB(0x99, 0x66, 0x33);
    HDC DC = GetWindowDC(F->Handle());
    // Every pixel of the non-client area that is not the bar's: our border.
    int Checked = 0, Wrong = 0;
    for (int Y = 0; Y < W.bottom - W.top; ++Y)
        for (int X = 0; X < W.right - W.left; ++X) {
            if (PtInRect(Bar, {X, Y}) || PtInRect(Client, {X, Y})) continue;
            ++Checked;
            if ((GetPixel(DC, X, Y) & 0xFFFFFF) != Border) ++Wrong;
        }
    // And the bar was drawn by the system, in the menu's colour.
    const COLORREF InBar = GetPixel(DC, Bar.Right - 3, (Bar.Top + Bar.Bottom) / 2);
    ReleaseDC(F->Handle(), DC);
    EXPECT_GT(Checked, 2 * 200);
    EXPECT_EQ(Wrong, 0) << "of " << Checked << " border pixels";
    EXPECT_EQ(InBar & 0xFFFFFF, GetSysColor(COLOR_MENU) & 0xFFFFFF);
}

TEST_F(WPFormMenuBar, AChildFormKeepsItsMenuWithoutABar)
{
    auto* Child = TObject::Create<TCustomWPForm>(F.get());
    Child->SetBorderStyle(TFormBorderStyle::bsNone);
    Child->SetParent(F.get());
    Child->SetBounds(10, 10, 120, 80);
    Child->SetWindowBorder({4, 4, 4, 4});
    auto* Own = new TMainMenu(Child);
    auto* Only = new TMenuItem(Own);
    Only->SetCaption(L"&Only");
    Own->Items()->Add(Only);
    Child->SetMenu(Own);
    Child->SetVisible(true);
    Child->HandleNeeded();
    EXPECT_EQ(Child->Menu(), Own);
    EXPECT_EQ(Child->MenuBar(), nullptr);
    EXPECT_EQ(Own->WindowHandle(), nullptr);
    MENUBARINFO MI{};
    MI.cbSize = sizeof(MI);
    EXPECT_FALSE(GetMenuBarInfo(Child->Handle(), OBJID_MENU, 0, &MI));
    RECT C;
    ::GetClientRect(Child->Handle(), &C);
    EXPECT_EQ(C.bottom, Child->Height() - 8) << "no room taken for a bar";
    EXPECT_EQ(Child->MenuBarHeight(), 0);
}

// A top-level form with its border and a bar: the limits, the body's
// bounds and the maximized geometry are of the body, below the bar.
TEST_F(WPFormMenuBar, BodySizesAndTheMaximizedFormCountTheBarAsFrame)
{
    TFormDescription D{R"(G: TCustomWPForm {
  BorderStyle = bsNone
  MinMax = (100, 50, 400, 300)
  WindowBorder = (4, 4, 4, 4)
  Menu = Bar
  Bar: TMainMenu {
    Only: TMenuItem {
      Caption = "&Only"
    }
  }
})",
                       {}};
    std::unique_ptr<TCustomWPForm> G(TObject::Create<TCustomWPForm>(nullptr, &D));
    // Set before the window exists: the body keeps it once the bar is in.
    G->SetBodyBounds(50, 60, 200, 120);
    G->ShowNoActivate();
    PumpFor(20);
    const int Bar = G->MenuBarHeight();
    ASSERT_GT(Bar, 0);
    RECT C, W;
    ::GetClientRect(G->Handle(), &C);
    EXPECT_EQ(C.right, 200);
    EXPECT_EQ(C.bottom, 120);
    EXPECT_EQ(G->GetBodyScreenRect(), Bounds(50, 60, 200, 120));

    MINMAXINFO MI{};
    SendMessageW(G->Handle(), WM_GETMINMAXINFO, 0, LPARAM(&MI));
    EXPECT_EQ(MI.ptMinTrackSize.y, 50 + 8 + Bar);
    EXPECT_EQ(MI.ptMaxTrackSize.y, 300 + 8 + Bar);
    EXPECT_EQ(MI.ptMaxTrackSize.x, 400 + 8);
    // Sizing past the maximum stops at the maximum body.
    RECT S{50 - 4, 60 - 4 - Bar, 50 + 500, 60 + 500};
    SendMessageW(G->Handle(), WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&S));
    EXPECT_EQ(S.bottom - S.top, 300 + 8 + Bar);

    G->SetMaximized(true);
    PumpFor(20);
    GetWindowRect(G->Handle(), &W);
    ::GetClientRect(G->Handle(), &C);
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    EXPECT_EQ(FromRECT(W), FromRECT(Work));
    EXPECT_EQ(C.right, Work.right - Work.left) << "no border while maximized";
    EXPECT_EQ(C.bottom, Work.bottom - Work.top - G->MenuBarHeight()) << "the bar stays";
    EXPECT_GT(G->MenuBarHeight(), 0);
    G->SetMaximized(false);
    PumpFor(20);
    ::GetClientRect(G->Handle(), &C);
    EXPECT_EQ(C.right, 200);
    EXPECT_EQ(C.bottom, 120);
}

// The system draws its bar below the frame the window's styles would
// give; our border replaces that frame, and the body still starts below
// the bar and keeps the window's width less our border. A vector form's
// client area holds its whole frame: the window less the bar.
TEST_F(WPFormMenuBar, TheBodyStartsBelowTheBarWhateverFrameTheStylesWouldGive)
{
    struct Kind {
        const char* Name;
        std::function<TCustomWPForm*()> Make;
        // Of the client area, besides the bar.
        TRect Inset;
    } Kinds[] = {
        {"support form", [] { return new TCustomWPForm(nullptr); }, {5, 3, 5, 5}},
        {"vector form", [] { return new TVectorForm(nullptr); }, {0, 0, 0, 0}},
    };
    for (const Kind& K : Kinds)
        for (TFormBorderStyle Style : {TFormBorderStyle::bsNone, TFormBorderStyle::bsSingle,
                                       TFormBorderStyle::bsSizeable, TFormBorderStyle::bsToolWindow}) {
            SCOPED_TRACE(std::string(K.Name) + ", style " + std::to_string(int(Style)));
            std::unique_ptr<TCustomWPForm> G(K.Make());
            G->SetBorderStyle(Style);
            G->SetBounds(200, 150, 260, 180);
            G->SetWindowBorder({5, 3, 5, 5});
            auto* Bar = new TMainMenu(G.get());
            auto* Only = new TMenuItem(Bar);
            Only->SetCaption(L"&Only");
            Bar->Items()->Add(Only);
            G->SetMenu(Bar);
            G->ShowNoActivate();
            PumpFor(10);
            RECT W, C;
            GetWindowRect(G->Handle(), &W);
            ::GetClientRect(G->Handle(), &C);
            EXPECT_EQ(G->ClientRect(), FromRECT(C));
            MapWindowPoints(G->Handle(), nullptr, reinterpret_cast<POINT*>(&C), 2);
            MENUBARINFO MI{};
            MI.cbSize = sizeof(MI);
            ASSERT_TRUE(GetMenuBarInfo(G->Handle(), OBJID_MENU, 0, &MI));
            EXPECT_EQ(IntersectRects(FromRECT(MI.rcBar), FromRECT(W)), FromRECT(MI.rcBar));
            EXPECT_GE(C.top, MI.rcBar.bottom);
            EXPECT_EQ(C.top - W.top, K.Inset.Top + G->MenuBarHeight());
            EXPECT_EQ(C.bottom, W.bottom - K.Inset.Bottom);
            EXPECT_EQ(C.left, W.left + K.Inset.Left);
            EXPECT_EQ(C.right, W.right - K.Inset.Right);
            const auto HitTest = [&](LONG X, LONG Y) { return SendMessageW(G->Handle(), WM_NCHITTEST, 0, MAKELPARAM(X, Y)); };
            EXPECT_EQ(HitTest(MI.rcBar.left + 3, MI.rcBar.bottom - 2), HTMENU);
            EXPECT_EQ(HitTest(C.left + 20, C.top + 1), HTCLIENT);
            // Above the body, what is not the bar is the form's colour: no
            // caption of the system's, nothing left unpainted.
            auto Pixel = RepaintedPixels(G->Handle());
            const COLORREF Own = ColorToRGB(G->Color()) & 0xFFFFFF;
            int Wrong = 0;
            for (LONG Y = W.top; Y < C.top; ++Y)
                for (LONG X = W.left; X < W.right; X += 2)
                    if (!PtInRect(FromRECT(MI.rcBar), {X, Y}) && Pixel({X, Y}) != Own) ++Wrong;
            EXPECT_EQ(Wrong, 0);
        }
}

// --- the forms that paint their own frame: vector, glass and wallpaper

struct TClicks {
    int Files = 0, News = 0;
};

template <class Base>
class TClickForm : public Base {
public:
    using Base::Base;
    TClicks Clicks;
    void FileClick(TObject*) { ++Clicks.Files; }
    void NewClick(TObject*) { ++Clicks.News; }
};
using TVectorMenuForm = TClickForm<TVectorForm>;
using TGlassMenuForm = TClickForm<TBaseGlassForm>;
using TWallMenuForm = TClickForm<TWPForm>;

// The same frame and two-level menu for each form's class.
constexpr std::string_view OwnFrameBody = R"( {
  BorderStyle = bsNone
  Left = 140
  Top = 120
  Width = 300
  Height = 200
  Color = 3368601
  WindowBorder = (6, 6, 6, 6)
  Menu = MainMenu
  MainMenu: TMainMenu {
    FileItem: TMenuItem {
      Caption = "&File"
      OnClick = FileClick
      NewItem: TMenuItem {
        Caption = "&New"
        OnClick = NewClick
      }
    }
    EditItem: TMenuItem {
      Caption = "&Edit"
    }
  }
})";
template <class Form>
const TFormDescription& OwnFrameDescription(const char* Class)
{
    static const std::string Text = "F: " + std::string(Class) + std::string(OwnFrameBody);
    static const TFormDescription D{Text,
                                    {MethodEntry<TNotifyEvent, &Form::FileClick, Form>("FileClick"),
                                     MethodEntry<TNotifyEvent, &Form::NewClick, Form>("NewClick")}};
    return D;
}

// The form's colour 0x336699 as a COLORREF.
constexpr COLORREF FormColour = RGB(0x99, 0x66, 0x33);

bool Near(COLORREF A, COLORREF B, int Tolerance)
{
    return std::abs(int(GetRValue(A)) - int(GetRValue(B))) <= Tolerance &&
           std::abs(int(GetGValue(A)) - int(GetGValue(B))) <= Tolerance &&
           std::abs(int(GetBValue(A)) - int(GetBValue(B))) <= Tolerance;
}

enum class TFrameKind { Vector,
                        Glass,
                        Wall };

struct TOwnFrameCase {
    const char* Name;
    TFrameKind Kind;
};

class OwnFrameMenuBar : public ::testing::TestWithParam<TOwnFrameCase> {
protected:
    static void SetUpTestSuite()
    {
        StartFormsModules();
        RegisterVectorFormClasses();
        RegisterComponentClass("TVectorMenuForm", "TVectorForm", nullptr);
        RegisterComponentClass("TGlassMenuForm", "TBaseGlassForm", nullptr);
        RegisterComponentClass("TWallMenuForm", "TWPForm", nullptr);
    }
    void SetUp() override
    {
        SavedFancy = FancyAnimations;
        // No show animation over the pixels.
        SetFancyAnimations(0);
        SavedFactory = DIBVectorFactory;
        DIBVectorFactory = AggCreateInstance;
        switch (GetParam().Kind) {
        case TFrameKind::Vector: Make<TVectorMenuForm>(OwnFrameDescription<TVectorMenuForm>("TVectorMenuForm")); break;
        case TFrameKind::Glass: Make<TGlassMenuForm>(OwnFrameDescription<TGlassMenuForm>("TGlassMenuForm")); break;
        case TFrameKind::Wall: Make<TWallMenuForm>(OwnFrameDescription<TWallMenuForm>("TWallMenuForm")); break;
        }
        Menu = dynamic_cast<TMainMenu*>(F->FindComponent(L"MainMenu"));
        ASSERT_NE(Menu, nullptr);
        ShowInFront(*F);
    }
    void TearDown() override
    {
        EndMenuLoops();
        F.reset();
        DIBVectorFactory = SavedFactory;
        SetFancyAnimations(SavedFancy);
    }
    template <class Form>
    void Make(const TFormDescription& D)
    {
        auto* G = TObject::Create<Form>(nullptr, &D);
        Clicks = &G->Clicks;
        F.reset(G);
    }
    bool PaintsItsWholeWindow() const { return GetParam().Kind != TFrameKind::Wall; }
    TRect WindowRect()
    {
        RECT W;
        GetWindowRect(F->Handle(), &W);
        return FromRECT(W);
    }
    TRect BarRect() { return BarOnScreen(F->Handle()); }
    TRect ClientOnScreen() { return ClientOnScreenOf(F->Handle()); }
    TPoint ItemCentre(HMENU M, int Pos) { return ItemCentreOf(F->Handle(), M, Pos); }
    std::function<COLORREF(TPoint)> Repainted() { return RepaintedPixels(F->Handle()); }
    std::unique_ptr<TCustomWPForm> F;
    TClicks* Clicks = nullptr;
    TMainMenu* Menu = nullptr;
    int32_t SavedFancy = 0;
    AggCreateInstanceProc SavedFactory = nullptr;
};

TEST_P(OwnFrameMenuBar, TheBarIsShownAboveTheClientAreaAndGivesItsRoomBack)
{
    ASSERT_EQ(GetMenu(F->Handle()), Menu->Handle());
    const TRect W = WindowRect(), Bar = BarRect(), Client = ClientOnScreen();
    ASSERT_FALSE(IsRectEmpty(Bar));
    EXPECT_EQ(IntersectRects(Bar, W), Bar) << "inside the window";
    const int Room = F->MenuBarHeight();
    EXPECT_GE(Room, Bar.Height());
    EXPECT_GE(Client.Top, Bar.Bottom) << "the client area starts below the bar";
    if (PaintsItsWholeWindow()) {
        // All of the window is client area but the bar's room.
        EXPECT_EQ(Client, TRect(W.Left, W.Top + Room, W.Right, W.Bottom));
        EXPECT_EQ(F->ClientRect(), Bounds(0, 0, W.Width(), W.Height() - Room));
        TRect Body;
        F->GetBodyRect(Body);
        EXPECT_EQ(Body, TRect(6, 6, W.Width() - 6, W.Height() - Room - 6));
        // The sizing band runs along the client area's edges.
        auto* V = dynamic_cast<TVectorForm*>(F.get());
        const int CH = W.Height() - Room;
        EXPECT_EQ(V->GetZone(W.Width() / 2, CH - 2), WMSZ_BOTTOM);
        EXPECT_EQ(V->GetZone(W.Width() / 2, CH - 8), 0);
        EXPECT_EQ(V->GetZone(W.Width() / 2, 2), WMSZ_TOP);
    } else {
        EXPECT_EQ(Client, TRect(W.Left + 6, W.Top + 6 + Room, W.Right - 6, W.Bottom - 6));
    }
    EXPECT_EQ(F->GetBodyScreenRect(), TRect(W.Left + 6, W.Top + 6 + Room, W.Right - 6, W.Bottom - 6));
    const TPoint OnBar{Bar.Right - 3, (Bar.Top + Bar.Bottom) / 2};
    const TPoint InBody{(Client.Left + Client.Right) / 2, (Client.Top + Client.Bottom) / 2};
    EXPECT_EQ(SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(OnBar.X, OnBar.Y)), HTMENU);
    EXPECT_EQ(SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Bar.Left + 2, Bar.Top + 1)), HTMENU);
    EXPECT_EQ(SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(InBody.X, InBody.Y)), HTCLIENT);

    // Menu := null: no bar, and the client area has all of the room again.
    F->SetMenu(nullptr);
    PumpFor(10);
    EXPECT_EQ(GetMenu(F->Handle()), nullptr);
    EXPECT_EQ(F->MenuBarHeight(), 0);
    EXPECT_EQ(WindowRect(), W) << "the window keeps its place";
    if (PaintsItsWholeWindow()) {
        EXPECT_EQ(ClientOnScreen(), W);
        EXPECT_EQ(F->ClientRect(), Bounds(0, 0, W.Width(), W.Height()));
        EXPECT_EQ(SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(OnBar.X, OnBar.Y)), HTCLIENT);
    } else {
        EXPECT_EQ(ClientOnScreen(), InflateRect(W, -6, -6));
        EXPECT_NE(SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(OnBar.X, OnBar.Y)), HTMENU);
    }
    F->SetMenu(Menu);
    PumpFor(10);
    EXPECT_EQ(GetMenu(F->Handle()), Menu->Handle());
    EXPECT_EQ(F->MenuBarHeight(), Room);
    EXPECT_EQ(ClientOnScreen(), Client);
}

TEST_P(OwnFrameMenuBar, RealClicksOnTheBarAndItsSubmenuRunEachItemOnce)
{
    HMENU Sub = dynamic_cast<TMenuItem*>(F->FindComponent(L"FileItem"))->GetHandle();
    ASSERT_NE(Sub, nullptr);
    const TPoint File = ItemCentre(Menu->Handle(), 0);
    ASSERT_GE(File.X, 0);
    bool Clicked = false;
    TStepTimer Step([&] {
        const TPoint New = ItemCentre(Sub, 0);
        if (New.X < 0 || !IsWindowVisible(FindWindowW(L"#32768", nullptr))) return false;
        ClickAt(New.X, New.Y);
        Clicked = true;
        return true;
    });
    ClickAt(File.X, File.Y);
    EXPECT_TRUE(PumpUntil([&] { return Clicks->News > 0; }, 3000)) << (Clicked ? "clicked" : "the submenu never opened");
    PumpFor(50);
    EXPECT_EQ(Clicks->Files, 1);
    EXPECT_EQ(Clicks->News, 1);
}

TEST_P(OwnFrameMenuBar, TheSystemPaintsTheBarAndTheFormPaintsBelowIt)
{
    const TRect Bar = BarRect(), Client = ClientOnScreen();
    ASSERT_FALSE(IsRectEmpty(Bar));
    // Right of the last item the bar is empty: the menu's colour only.
    RECT Last{};
    ASSERT_TRUE(GetMenuItemRect(F->Handle(), Menu->Handle(), 1, &Last));
    auto Pixel = Repainted();
    const COLORREF MenuColour = GetSysColor(COLOR_MENU) & 0xFFFFFF;
    int Checked = 0, Wrong = 0;
    for (int Y = Bar.Top + 1; Y < Bar.Bottom - 1; ++Y)
        for (int X = Last.right + 2; X < Bar.Right - 1; X += 3) {
            ++Checked;
            if (Pixel({X, Y}) != MenuColour) ++Wrong;
        }
    EXPECT_GT(Checked, 100);
    EXPECT_EQ(Wrong, 0) << "of " << Checked << " pixels of the bar";
    // The body, in the form's colour (lightened by at most 4 while
    // inactive), starts below the bar.
    const int MidX = (Client.Left + Client.Right) / 2;
    EXPECT_TRUE(Near(Pixel({MidX, (Client.Top + Client.Bottom) / 2}), FormColour, 4));
    EXPECT_TRUE(Near(Pixel({MidX, Client.Top + 8}), FormColour, 4));
    if (GetParam().Kind == TFrameKind::Vector) {
        // The ring lies on the client area's edges: right below the bar and
        // at the window's bottom, both darker than the body.
        const COLORREF Body = Pixel({MidX, (Client.Top + Client.Bottom) / 2});
        const COLORREF Top = Pixel({MidX, Client.Top}), Bottom = Pixel({MidX, Client.Bottom - 1});
        EXPECT_EQ(Top, Bottom);
        EXPECT_EQ(Pixel({Client.Left, (Client.Top + Client.Bottom) / 2}), Top);
        EXPECT_LT(GetRValue(Top) + 16, GetRValue(Body)) << std::hex << Top << " " << Body;
        EXPECT_TRUE(Near(Pixel({MidX, Client.Bottom - 2}), FormColour, 4)) << "the body ends one ring above the bottom";
    }
}

// The wallpaper runs on from the border into the body across the bar's
// room: each row of the window shows the wallpaper's row of the same height.
TEST(WallPaperFormMenuBar, TheBodysWallPaperContinuesTheBorders)
{
    StartFormsModules();
    RegisterVectorFormClasses();
    if (!IsComponentClassRegistered("TWallMenuForm")) RegisterComponentClass("TWallMenuForm", "TWPForm", nullptr);
    std::unique_ptr<TWallMenuForm> F(TObject::Create<TWallMenuForm>(nullptr, &OwnFrameDescription<TWallMenuForm>("TWallMenuForm")));
    auto Paper = CoordinateWallPaper(200, 256);
    F->SetBorder({6, 6, 6, 6});
    F->SetOptions(F->Options() & ~wpPlainBackground);
    F->SetBmp(Paper.get());
    ShowInFront(*F);
    ASSERT_GT(F->MenuBarHeight(), 0);
    RECT W;
    GetWindowRect(F->Handle(), &W);
    const TRect Client = ClientOnScreenOf(F->Handle());
    auto Pixel = RepaintedPixels(F->Handle());
    // COLORREF: red low, green in the middle byte.
    const auto Row = [&](int Y) { return int(GetGValue(Pixel({Client.Left + 30, Y}))); };
    EXPECT_EQ(Row(Client.Top - 1), Client.Top - 1 - W.top) << "the border";
    for (int Y : {Client.Top, Client.Top + 1, Client.Top + 40, Client.Bottom - 1})
        EXPECT_EQ(Row(Y), Y - W.top) << "window row " << Y - W.top;
    EndMenuLoops();
}

INSTANTIATE_TEST_SUITE_P(Forms, OwnFrameMenuBar,
                         ::testing::Values(TOwnFrameCase{"Vector", TFrameKind::Vector},
                                           TOwnFrameCase{"Glass", TFrameKind::Glass},
                                           TOwnFrameCase{"Wall", TFrameKind::Wall}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
