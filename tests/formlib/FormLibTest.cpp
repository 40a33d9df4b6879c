// The form library driven through real windows and messages.
#include "formlib/Application.h"
#include "formlib/Controls.h"
#include "formlib/FormReader.h"
#include "formlib/Forms.h"
#include "formlib/Menus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FormLib : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FormLibStartup(); }
    static void TearDownTestSuite() { FormLibShutdown(); }
};

// A painted control that fills itself with its colour and counts what it
// receives.
class TProbe : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int Paints = 0, Clicks = 0, Wheel = 0, Enters = 0, Loads = 0;
    bool LoadingSeen = false;
    void Paint() override
    {
        ++Paints;
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(Bounds(0, 0, Width(), Height()));
    }
    void Click() override
    {
        ++Clicks;
        TGraphicControl::Click();
    }
    bool DoMouseWheel(TShiftState, int Delta, TPoint) override
    {
        Wheel += Delta;
        return true;
    }
    void Dispatch(TMessage& M) override
    {
        if (M.Msg == CM_MOUSEENTER) ++Enters;
        TGraphicControl::Dispatch(M);
    }
    void Loaded() override
    {
        LoadingSeen = (ComponentState() & csLoading) != 0;
        ++Loads;
        TGraphicControl::Loaded();
    }
};

class TBox : public TCustomControl {
public:
    explicit TBox(TComponent* O) : TCustomControl(O) { ControlStyle |= csAcceptsControls; }
    std::vector<UINT> Reflected;
    std::vector<WORD> Keys;
    bool EatReflected = false;
    void Dispatch(TMessage& M) override
    {
        if (M.Msg == CN_KEYDOWN) {
            Reflected.push_back(WORD(M.WParam));
            if (EatReflected) {
                M.Result = 1;
                return;
            }
        }
        TCustomControl::Dispatch(M);
    }
    void KeyDown(WORD& Key, TShiftState S) override
    {
        Keys.push_back(Key);
        TCustomControl::KeyDown(Key, S);
    }
};

class TTestForm : public TForm {
public:
    TTestForm(TComponent* O, const TFormDescription* D) : TForm(O, D) {}
    int Created = 0;
    int CreatedWhileConstructing = -1;
    void FormCreate(TObject*) { ++Created; }
    void PanelClick(TObject*) { ++PanelClicks; }
    int PanelClicks = 0;
};

void RegisterTestClasses()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    RegisterComponentClass("TTestForm", "TForm", nullptr);
    RegisterComponentClass("TProbe", "TGraphicControl", &ComponentFactory<TProbe>);
    RegisterComponentClass("TBox", "TCustomControl", &ComponentFactory<TBox>);
}

const TFormDescription TestDescription{R"(
# The editor-like form of these tests.
TestForm: TTestForm {
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  BorderStyle = bsNone
  Caption = "Test form"
  Color = clBtnFace
  Font.Name = "Tahoma"
  Font.Height = -11
  OnCreate = FormCreate
  Panel: TBox {
    Left = 0
    Top = 0
    Width = 200
    Height = 100
    Color = 3880753
    ShowHint = true
    TabStop = true
    Probe: TProbe {
      Left = 10
      Top = 20
      Width = 30
      Height = 15
      Color = 0x0000FF
      OnClick = PanelClick
    }
  }
  Second: TBox {
    Left = 0
    Top = 100
    Width = 50
    Height = 50
    TabStop = true
  }
}
)",
                                      {MethodEntry<TNotifyEvent, &TTestForm::FormCreate, TTestForm>("FormCreate"),
                                       MethodEntry<TNotifyEvent, &TTestForm::PanelClick, TTestForm>("PanelClick")}};

TTestForm* MakeForm()
{
    RegisterTestClasses();
    return TObject::Create<TTestForm>(nullptr, &TestDescription);
}

// A window of "another program": a plain class of our own.
HWND MakeForeignWindow()
{
    static bool Registered = false;
    if (!Registered) {
        WNDCLASSW WC{};
        WC.lpfnWndProc = DefWindowProcW;
        WC.hInstance = GetModuleHandleW(nullptr);
        WC.lpszClassName = L"ForeignHost";
        RegisterClassW(&WC);
        Registered = true;
    }
    // Topmost: screen-point searches must find this window, not one that a
    // test running beside it in another process put at the same place.
    HWND H = CreateWindowExW(WS_EX_TOPMOST, L"ForeignHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 100, 100, 400,
                             300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return H;
}

// A 32-bit DIB section with a memory DC, for reading painted pixels.
struct Surface {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    uint32_t* Bits = nullptr;
    int W, H;
    Surface(int AW, int AH) : W(AW), H(AH)
    {
        BITMAPINFO BI{};
        BI.bmiHeader.biSize = sizeof(BI.bmiHeader);
        BI.bmiHeader.biWidth = W;
        BI.bmiHeader.biHeight = -H;
        BI.bmiHeader.biPlanes = 1;
        BI.bmiHeader.biBitCount = 32;
        DC = CreateCompatibleDC(nullptr);
        Bitmap = CreateDIBSection(DC, &BI, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits), nullptr, 0);
        Old = SelectObject(DC, Bitmap);
    }
    ~Surface()
    {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    // 0x00RRGGBB
    uint32_t At(int X, int Y) const { return Bits[Y * W + X] & 0xFFFFFF; }
};

void Pump()
{
    Application->ProcessMessages();
}

}   // namespace

TEST_F(FormLib, PersistentAssignRaisesTheConversionError)
{
    TFont F;
    TStringList S;
    try {
        F.Assign(&S);
        FAIL() << "no error";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TStringList to a TFont.");
    }
}

TEST_F(FormLib, StringListSortsFindsAndReportsBadIndexes)
{
    TStringList L;
    int Changes = 0;
    struct Counter {
        int* N;
        void Hit(TObject*) { ++*N; }
    } C{&Changes};
    L.OnChange = TNotifyEvent::Bind<&Counter::Hit>(&C);
    L.SetText(L"b=2\r\na=1\nc=3");
    EXPECT_EQ(Changes, 1) << "one change for the whole update";
    EXPECT_EQ(L.Count(), 3);
    EXPECT_EQ(L.Values(L"A"), L"1");
    L.SetSorted(true);
    EXPECT_EQ(L.Get(0), L"a=1");
    EXPECT_EQ(L.Add(L"A=1"), 0) << "duplicates are ignored, case-blind";
    EXPECT_EQ(L.Count(), 3);
    EXPECT_THROW(L.Get(3), EStringListError);
    EXPECT_EQ(L.Text(), L"a=1\r\nb=2\r\nc=3\r\n");
}

TEST_F(FormLib, FreeNotificationClearsReferencesToADeadComponent)
{
    auto* Owner = new TComponent(nullptr);
    auto* Menu = new TPopupMenu(Owner);
    auto* Control = new TProbe(Owner);
    Control->SetPopupMenu(Menu);
    Menu->SetPopupComponent(Control);
    Application->SetMainForm(nullptr);
    delete Menu;
    EXPECT_EQ(Control->PopupMenu(), nullptr);
    EXPECT_EQ(Owner->ComponentCount(), 1);
    delete Owner;   // frees the control it still owns
}

TEST_F(FormLib, NamesAreUniqueAmongAnOwnersComponents)
{
    TComponent Owner(nullptr);
    auto* A = new TComponent(&Owner);
    auto* B = new TComponent(&Owner);
    A->SetName(L"Alpha");
    EXPECT_THROW(B->SetName(L"alpha"), EComponentError);
    EXPECT_THROW(B->SetName(L"1x"), EComponentError);
    EXPECT_EQ(Owner.FindComponent(L"ALPHA"), A);
}

TEST_F(FormLib, DescriptionBuildsTheFormAndRunsOnCreateAfterConstruction)
{
    TTestForm* F = MakeForm();
    EXPECT_EQ(F->Name(), L"TestForm");
    EXPECT_EQ(F->Created, 1);
    EXPECT_EQ(F->Caption(), L"Test form");
    EXPECT_EQ(F->BorderStyle(), TFormBorderStyle::bsNone);
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    ASSERT_TRUE(Panel && Probe);
    EXPECT_EQ(Probe->Parent(), Panel);
    EXPECT_EQ(Panel->Parent(), F);
    EXPECT_EQ(Probe->Owner(), F);
    EXPECT_EQ(Panel->Color(), 3880753);
    EXPECT_FALSE(Panel->ParentColor());
    EXPECT_TRUE(Probe->ShowHint()) << "inherited from the panel";
    EXPECT_EQ(Probe->Loads, 1);
    EXPECT_TRUE(Probe->LoadingSeen) << "Loaded runs while the component is still marked loading";
    EXPECT_FALSE(Probe->ComponentState() & csLoading);
    EXPECT_FALSE(F->HandleAllocated()) << "no window until one is needed";
    delete F;
}

TEST_F(FormLib, DescriptionErrorsNameTheLine)
{
    RegisterTestClasses();
    struct Case {
        const char* Text;
        const char* Message;
    } Cases[] = {
        {"F: TTestForm {\n  Nope = 1\n}\n", "Line 2: Property Nope does not exist in TTestForm"},
        {"F: TTestForm {\n\n  X: TMissing {\n  }\n}\n", "Line 3: Class TMissing not found"},
        {"F: TTestForm {\n  Left = \"a\"\n}\n", "Line 2: Invalid property value"},
        {"F: TTestForm {\n  OnCreate = Missing\n}\n", "Line 2: Method Missing not found"},
        {"F: TTestForm {\n  Left = 1\n", "Line 3: '}' expected"},
    };
    for (const Case& C : Cases) {
        try {
            TFormDescription D{C.Text, {}};
            delete TObject::Create<TTestForm>(nullptr, &D);
            ADD_FAILURE() << "no error for " << C.Text;
        } catch (const EReadError& E) {
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
    EXPECT_EQ(Screen->FormCount(), 0) << "a form that failed to read is gone";
}

TEST_F(FormLib, PanelAttachedToAForeignWindowPaintsAndTakesClicksKeysAndWheel)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    HWND Host = MakeForeignWindow();
    ASSERT_TRUE(Host);

    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    HWND P = Panel->Handle();
    EXPECT_EQ(GetParent(P), Host);
    EXPECT_EQ(FindControl(P), Panel);
    EXPECT_FALSE(F->HandleAllocated()) << "the form itself stays without a window";
    EXPECT_TRUE(IsWindowVisible(P));

    // Painting: the panel's colour as background, the probe's red on top.
    Surface S(200, 100);
    Panel->PaintTo(S.DC, 0, 0);
    EXPECT_EQ(S.At(5, 5), 0x31373Bu) << "red 0x31, green 0x37, blue 0x3B is the colour value 3880753";
    EXPECT_EQ(S.At(15, 25), 0xFF0000u);
    EXPECT_EQ(S.At(45, 25), 0x31373Bu);
    // A real WM_PAINT reaches the light-weight child too.
    int Before = Probe->Paints;
    Probe->Invalidate();
    UpdateWindow(P);
    EXPECT_EQ(Probe->Paints, Before + 1);

    // A click posted to the panel's window lands on the light-weight child.
    PostMessageW(P, WM_MOUSEMOVE, 0, MAKELPARAM(15, 25));
    PostMessageW(P, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 25));
    PostMessageW(P, WM_LBUTTONUP, 0, MAKELPARAM(15, 25));
    Pump();
    EXPECT_EQ(Probe->Enters, 1);
    EXPECT_EQ(Probe->Clicks, 1);
    EXPECT_EQ(F->PanelClicks, 1);
    EXPECT_EQ(GetCaptureControl(), nullptr) << "capture released after the click";
    // Released outside, no click.
    PostMessageW(P, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 25));
    PostMessageW(P, WM_LBUTTONUP, 0, MAKELPARAM(150, 90));
    Pump();
    EXPECT_EQ(Probe->Clicks, 1);

    // Keys: reflected as CN_KEYDOWN first; an answer there eats the key.
    SetFocus(P);
    EXPECT_TRUE(Panel->Focused());
    PostMessageW(P, WM_KEYDOWN, 'A', 1);
    Pump();
    ASSERT_EQ(Panel->Reflected.size(), 1u);
    EXPECT_EQ(Panel->Reflected[0], 'A');
    EXPECT_EQ(Panel->Keys.size(), 1u);
    Panel->EatReflected = true;
    PostMessageW(P, WM_KEYDOWN, 'B', 1);
    Pump();
    EXPECT_EQ(Panel->Reflected.size(), 2u);
    EXPECT_EQ(Panel->Keys.size(), 1u) << "the eaten key never reaches KeyDown";

    // The wheel over the probe's screen position reaches it.
    TPoint Scr = Probe->ClientToScreen({5, 5});
    SetWindowPos(Host, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(FindDragTarget(Scr, false), Probe);
    LRESULT R = Panel->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(Scr.X, Scr.Y));
    EXPECT_EQ(R, 0) << "the panel's own wheel handling did not take it";
    R = Probe->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(Scr.X, Scr.Y));
    EXPECT_EQ(R, 1);
    EXPECT_EQ(Probe->Wheel, -WHEEL_DELTA);

    delete F;   // frees the panel too, wherever it is attached
    EXPECT_FALSE(IsWindow(P));
    DestroyWindow(Host);
}

TEST_F(FormLib, TabMovesTheFocusInTabOrder)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Second = dynamic_cast<TBox*>(F->FindComponent(L"Second"));
    F->Show();
    Pump();
    Panel->SetFocus();
    Pump();
    EXPECT_TRUE(Panel->Focused());
    EXPECT_EQ(F->ActiveControl(), Panel);
    PostMessageW(Panel->Handle(), WM_KEYDOWN, VK_TAB, 1);
    Pump();
    EXPECT_TRUE(Second->Focused());
    EXPECT_EQ(F->ActiveControl(), Second);
    Second->SetTabOrder(0);
    EXPECT_EQ(Panel->TabOrder(), 1);
    delete F;
}

TEST_F(FormLib, AlignmentAnchorsAndScaling)
{
    auto* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(0, 0, 200, 100);
    auto* Top = new TProbe(F);
    Top->SetHeight(10);
    Top->SetAlign(alTop);
    Top->SetParent(F);
    auto* Client = new TProbe(F);
    Client->SetParent(F);
    Client->SetAlign(alClient);
    auto* Corner = new TProbe(F);
    Corner->SetBounds(180, 80, 10, 10);
    Corner->SetParent(F);
    Corner->SetAnchors(akRight | akBottom);
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, 200, 10));
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 10, 200, 90));

    F->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, 300, 10));
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 10, 300, 140));
    EXPECT_EQ(Corner->BoundsRect(), Bounds(280, 130, 10, 10)) << "keeps its distance to the right and bottom";

    F->ScaleBy(3, 2);
    EXPECT_EQ(F->ClientWidth(), 450);
    EXPECT_EQ(Top->Height(), 15);
    EXPECT_EQ(Top->Width(), 450) << "realigned once scaling ended";
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 15, 450, 210));
    EXPECT_EQ(F->PixelsPerInch, 144);
    delete F;
}

TEST_F(FormLib, ModalFormEndsWhenModalResultIsSet)
{
    auto* Other = TObject::Create<TForm>(nullptr);
    Other->Show();
    auto* F = TObject::Create<TForm>(nullptr);
    struct Closer {
        TForm* Form;
        HWND Other;
        bool OtherDisabled = false;
        int Level = 0;
        void Show(TObject*)
        {
            OtherDisabled = !IsWindowEnabled(Other);
            Level = Application->ModalLevel();
            Form->SetModalResult(mrOk);
        }
    } C{F, Other->Handle()};
    F->OnShow = TNotifyEvent::Bind<&Closer::Show>(&C);
    EXPECT_EQ(F->ShowModal(), mrOk);
    EXPECT_TRUE(C.OtherDisabled);
    EXPECT_EQ(C.Level, 1);
    EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
    EXPECT_FALSE(IsWindowVisible(F->Handle()));
    EXPECT_EQ(Application->ModalLevel(), 0);
    // A WM_CLOSE posted to a modal form ends it with mrCancel.
    F->OnShow = {};
    PostMessageW(F->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(F->ShowModal(), mrCancel);
    delete F;
    delete Other;
}

TEST_F(FormLib, SettersThatChangeNothingSendNothing)
{
    TProbe P(nullptr);
    int Texts = 0;
    P.SetColor(clRed);
    struct Spy {
        int* N;
        void Hit(TObject*) { ++*N; }
    } S{&Texts};
    P.Font()->OnChange = TNotifyEvent::Bind<&Spy::Hit>(&S);
    P.Font()->SetHeight(P.Font()->Height());
    P.Font()->SetName(P.Font()->Name());
    EXPECT_EQ(Texts, 0);
    P.Font()->SetHeight(-20);
    EXPECT_EQ(Texts, 1);
}

TEST_F(FormLib, NoWindowOrGdiObjectOutlivesTheForm)
{
    HWND Host = MakeForeignWindow();
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    F->Show();
    Pump();
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    std::vector<HWND> Windows{F->Handle(), Panel->Handle(), dynamic_cast<TBox*>(F->FindComponent(L"Second"))->Handle()};
    HFONT Font = F->Font()->Handle();
    HBRUSH Brush = Panel->Brush()->Handle();
    Surface S(200, 100);
    Panel->PaintTo(S.DC, 0, 0);
    delete F;
    for (HWND W : Windows) EXPECT_FALSE(IsWindow(W));
    EXPECT_EQ(GetObjectType(Font), 0u);
    EXPECT_EQ(GetObjectType(Brush), 0u);
    // Nothing of the library is left among the thread's windows.
    int Ours = 0;
    EnumThreadWindows(
        GetCurrentThreadId(), [](HWND W, LPARAM P) -> BOOL { *reinterpret_cast<int*>(P) += IsVCLControl(W) ? 1 : 0; return TRUE; },
        LPARAM(&Ours));
    EXPECT_EQ(Ours, 0);
    DestroyWindow(Host);
}
