// The form library driven through real windows and messages.
#include "formlib/Application.h"
#include "formlib/Controls.h"
#include "formlib/FormReader.h"
#include "formlib/Forms.h"
#include "formlib/Menus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Starts the library once before the first test and shuts it down after the last, so the tests
// share its Application and Screen objects, its class registry and its command numbers. Most form
// tests go through MakeForm, which builds a form from a text description holding probe and box
// controls that count what they receive. Messages are then sent directly, or posted and delivered
// by Pump, and the counters are compared. Because the state is shared, a test has to delete its
// forms and destroy its foreign windows: later tests check that no form is left.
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
    // The counters only ever grow, so tests either use a fresh form or compare with a value taken
    // earlier.
    int Paints = 0, Clicks = 0, Wheel = 0, Enters = 0, Loads = 0;
    bool LoadingSeen = false;
    void Paint() override
    {
        ++Paints;
        // The area starts at 0, 0 because the canvas works in the control's own coordinates,
        // wherever it lies on its parent.
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(Bounds(0, 0, Width(), Height()));
    }
    void Click() override
    {
        ++Clicks;
        // The inherited method fires OnClick. Without this call the probe would count clicks while
        // the form's PanelClick handler heard nothing.
        TGraphicControl::Click();
    }
    bool DoMouseWheel(TShiftState, int Delta, TPoint) override
    {
        Wheel += Delta;
        // True means the turn was used; it comes back as result 1 from CM_MOUSEWHEEL.
        return true;
    }
    void Dispatch(TMessage& M) override
    {
        // The message is only counted here and then passed on, so OnMouseEnter still fires.
        if (M.Msg == CM_MOUSEENTER) ++Enters;
        TGraphicControl::Dispatch(M);
    }
    void Loaded() override
    {
        // The state is sampled before the inherited Loaded runs, as the flag is expected to be
        // gone once the form is complete.
        LoadingSeen = (ComponentState() & csLoading) != 0;
        ++Loads;
        TGraphicControl::Loaded();
    }
};

class TBox : public TCustomControl {
public:
    // The style flag marks the box as a container; the description below nests a probe inside one.
    explicit TBox(TComponent* O) : TCustomControl(O) { ControlStyle |= csAcceptsControls; }
    std::vector<UINT> Reflected;
    std::vector<WORD> Keys;
    bool EatReflected = false;
    void Dispatch(TMessage& M) override
    {
        if (M.Msg == CN_KEYDOWN) {
            Reflected.push_back(WORD(M.WParam));
            // Answering with a nonzero result and skipping the inherited Dispatch eats the key, so
            // KeyDown is not called for it. The key has already been recorded in Reflected by
            // then.
            if (EatReflected) {
                M.Result = 1;
                return;
            }
        }
        TCustomControl::Dispatch(M);
    }
    void KeyDown(WORD& Key, TShiftState S) override
    {
        // The key is recorded as it arrives. One that was eaten earlier, by a shortcut, by the
        // form's preview or by the reflected message, leaves no entry.
        Keys.push_back(Key);
        TCustomControl::KeyDown(Key, S);
    }
};

class TTestForm : public TForm {
public:
    TTestForm(TComponent* O, const TFormDescription* D) : TForm(O, D) {}
    int Created = 0;
    int CreatedWhileConstructing = -1;
    // The description names this handler as text; the method table beside it links the name
    // "FormCreate" to this member.
    void FormCreate(TObject*) { ++Created; }
    void PanelClick(TObject*) { ++PanelClicks; }
    int PanelClicks = 0;
};

// May be called from any test in any order, since only the first call registers. The form class
// has no factory because tests create it themselves, whereas the reader has to create probes and
// boxes when it meets them in a description.
void RegisterTestClasses()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    RegisterComponentClass("TTestForm", "TForm", nullptr);
    RegisterComponentClass("TProbe", "TGraphicControl", &ComponentFactory<TProbe>);
    RegisterComponentClass("TBox", "TCustomControl", &ComponentFactory<TBox>);
}

// The geometry is relied on across the tests. The probe covers columns 10 to 39 and rows 20 to 34
// of the panel, so 15, 25 hits it while 45, 25 and 150, 80 hit only the panel. Its colour 0x0000FF
// is red, as red is the lowest byte. The table after the text supplies the methods for the names
// used with OnCreate and OnClick.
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

// Registration has to come first, or the reader would not know the classes in the text. The form
// has no owner, so the caller deletes it.
TTestForm* MakeForm()
{
    RegisterTestClasses();
    return TObject::Create<TTestForm>(nullptr, &TestDescription);
}

// A window of "another program": a plain class of our own.
HWND MakeForeignWindow()
{
    // A window class can be registered only once per process under the same name and instance,
    // hence the flag.
    static bool Registered = false;
    if (!Registered) {
        WNDCLASSW WC{};
        // The system's default procedure handles the messages, so nothing sent to this window
        // reaches the library by itself.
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
    // This is null if the window could not be made; tests that depend on the window assert on it.
    return H;
}

// A 32-bit DIB section with a memory DC, for reading painted pixels.
struct Surface {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    // The bitmap the DC held at first. It has to be selected back before ours can be deleted.
    HGDIOBJ Old = nullptr;
    // Points into memory owned by Bitmap, so it is valid only as long as the bitmap exists.
    uint32_t* Bits = nullptr;
    int W, H;
    Surface(int AW, int AH) : W(AW), H(AH)
    {
        BITMAPINFO BI{};
        BI.bmiHeader.biSize = sizeof(BI.bmiHeader);
        BI.bmiHeader.biWidth = W;
        // A negative height makes row 0 the top one. With 32 bits per pixel the rows have no
        // padding, so a pixel lies at Y * W + X: in a surface 200 wide, 5, 5 is element 1005.
        // Coordinates are not range-checked.
        BI.bmiHeader.biHeight = -H;
        BI.bmiHeader.biPlanes = 1;
        BI.bmiHeader.biBitCount = 32;
        DC = CreateCompatibleDC(nullptr);
        Bitmap = CreateDIBSection(DC, &BI, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits), nullptr, 0);
        Old = SelectObject(DC, Bitmap);
    }
    ~Surface()
    {
        // The order matters: a bitmap cannot be deleted while it is selected into a DC, so it is
        // released first and the DC goes last.
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    // 0x00RRGGBB
    uint32_t At(int X, int Y) const { return Bits[Y * W + X] & 0xFFFFFF; }
};

// Delivers what PostMessageW has queued for this thread. Messages sent with SendMessageW have been
// handled already and need no call.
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
        // The two classes have no conversion between them, and the error must name both, source
        // first.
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
    // The counter holds a pointer to the test's variable, so both have to outlive the list's use
    // of the handler.
    struct Counter {
        int* N;
        void Hit(TObject*) { ++*N; }
    } C{&Changes};
    L.OnChange = TNotifyEvent::Bind<&Counter::Hit>(&C);
    L.SetText(L"b=2\r\na=1\nc=3");
    // Three lines are added, yet the handler must run once, when the update is complete.
    EXPECT_EQ(Changes, 1) << "one change for the whole update";
    EXPECT_EQ(L.Count(), 3);
    // The part before '=' is matched without regard to case and the part after it is returned.
    EXPECT_EQ(L.Values(L"A"), L"1");
    L.SetSorted(true);
    EXPECT_EQ(L.Get(0), L"a=1");
    EXPECT_EQ(L.Add(L"A=1"), 0) << "duplicates are ignored, case-blind";
    EXPECT_EQ(L.Count(), 3);
    // With three strings the valid indexes are 0 to 2, so 3 is the first bad one.
    EXPECT_THROW(L.Get(3), EStringListError);
    EXPECT_EQ(L.Text(), L"a=1\r\nb=2\r\nc=3\r\n");
}

TEST_F(FormLib, FreeNotificationClearsReferencesToADeadComponent)
{
    auto* Owner = new TComponent(nullptr);
    auto* Menu = new TPopupMenu(Owner);
    auto* Control = new TProbe(Owner);
    Control->SetPopupMenu(Menu);
    // The references now run both ways, from the control to its menu and from the menu to the
    // control it pops up for.
    Menu->SetPopupComponent(Control);
    Application->SetMainForm(nullptr);
    // Deleting the menu by hand must clear the control's pointer and take the menu out of the
    // owner's list, so that the owner later frees only the control.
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
    // The clash is judged among components of the same owner and without regard to case. A failed
    // SetName must leave A findable as before.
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
    // Parent follows the nesting in the text, so it is the panel. Owner is the form for nested
    // components too, which is why FindComponent on the form finds them.
    EXPECT_EQ(Probe->Parent(), Panel);
    EXPECT_EQ(Panel->Parent(), F);
    EXPECT_EQ(Probe->Owner(), F);
    EXPECT_EQ(Panel->Color(), 3880753);
    // Giving the panel a colour of its own ends its following of the parent's colour.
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
            // The method table is empty, so the name Missing has nothing to match.
            TFormDescription D{C.Text, {}};
            // If no error comes, the finished form is deleted at once and does not spoil the form
            // count checked at the end.
            delete TObject::Create<TTestForm>(nullptr, &D);
            ADD_FAILURE() << "no error for " << C.Text;
        } catch (const EReadError& E) {
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
    EXPECT_EQ(Screen->FormCount(), 0) << "a form that failed to read is gone";
}

// A description is read from its text once per process; every later form
// made from it must come out the same, its errors must still name their
// lines, and a class or property registered in between must be seen.
TEST_F(FormLib, ADescriptionReadAgainGivesTheSameFormAndSeesNewRegistrations)
{
    // The first round may be the one that reads the text; the others must not depend on that and
    // must run OnCreate once per form.
    for (int Round = 0; Round < 3; ++Round) {
        TTestForm* F = MakeForm();
        auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
        ASSERT_NE(Probe, nullptr) << "round " << Round;
        EXPECT_EQ(Probe->Left(), 10);
        EXPECT_EQ(Probe->Color(), 0x0000FF);
        EXPECT_EQ(F->Created, 1);
        EXPECT_EQ(F->Caption(), L"Test form");
        delete F;
    }
    RegisterTestClasses();
    static const char Text[] = "F: TTestForm {\n  Left = 5\n  Probe: TProbe {\n    Zoom = 7\n  }\n}\n";
    const TFormDescription D{Text, {}};
    // The second round shows that a failed attempt leaves nothing behind that would hide the error
    // or lose its line number.
    for (int Round = 0; Round < 2; ++Round) {
        try {
            delete TObject::Create<TTestForm>(nullptr, &D);
            ADD_FAILURE() << "no error in round " << Round;
        } catch (const EReadError& E) {
            EXPECT_EQ(std::string(E.what()), "Line 4: Property Zoom does not exist in TProbe");
        }
    }
    // Static, so that the setters below can write to it without capturing and still convert to
    // plain functions.
    static int Zoom = 0;
    // The same description that failed twice must now succeed. The setter receives the 7 from the
    // text.
    RegisterComponentProperty("TProbe", "Zoom", [](TComponent*, const TPropValue& V, TReader&) { Zoom = V.AsInt(); });
    auto* F = TObject::Create<TTestForm>(nullptr, &D);
    EXPECT_EQ(Zoom, 7);
    EXPECT_EQ(F->Left(), 5);
    delete F;
    // A setter replaced after the text was read is the one called.
    RegisterComponentProperty("TProbe", "Zoom", [](TComponent*, const TPropValue& V, TReader&) { Zoom = 2 * V.AsInt(); });
    delete TObject::Create<TTestForm>(nullptr, &D);
    EXPECT_EQ(Zoom, 14);
    EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(FormLib, PanelAttachedToAForeignWindowPaintsAndTakesClicksKeysAndWheel)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    HWND Host = MakeForeignWindow();
    ASSERT_TRUE(Host);

    // The panel changes its parent but not its owner. From here on it lives in the host's window,
    // and the form has no need of a window of its own.
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    HWND P = Panel->Handle();
    EXPECT_EQ(GetParent(P), Host);
    EXPECT_EQ(FindControl(P), Panel);
    EXPECT_FALSE(F->HandleAllocated()) << "the form itself stays without a window";
    EXPECT_TRUE(IsWindowVisible(P));

    // Painting: the panel's colour as background, the probe's red on top.
    Surface S(200, 100);
    // Called with a DC of our own, so the result can be read back pixel by pixel without depending
    // on what is visible on the screen.
    Panel->PaintTo(S.DC, 0, 0);
    EXPECT_EQ(S.At(5, 5), 0x31373Bu) << "red 0x31, green 0x37, blue 0x3B is the colour value 3880753";
    // The probe's colour value 0x0000FF has red in the low byte and the surface returns red in the
    // high one, so it reads 0xFF0000.
    EXPECT_EQ(S.At(15, 25), 0xFF0000u);
    EXPECT_EQ(S.At(45, 25), 0x31373Bu);
    // A real WM_PAINT reaches the light-weight child too.
    int Before = Probe->Paints;
    // The probe has no window, so invalidating it has to mark an area of the panel's window.
    // UpdateWindow then paints at once.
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
    // The handler belongs to the form although the panel now sits in another window; the link made
    // by the description survives the move.
    EXPECT_EQ(F->PanelClicks, 1);
    EXPECT_EQ(GetCaptureControl(), nullptr) << "capture released after the click";
    // Released outside, no click.
    PostMessageW(P, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 25));
    // A press followed by a release at 150, 90, outside the probe, must not count as a click.
    PostMessageW(P, WM_LBUTTONUP, 0, MAKELPARAM(150, 90));
    Pump();
    EXPECT_EQ(Probe->Clicks, 1);

    // Keys: reflected as CN_KEYDOWN first; an answer there eats the key.
    SetFocus(P);
    EXPECT_TRUE(Panel->Focused());
    PostMessageW(P, WM_KEYDOWN, 'A', 1);
    // Only the posted key is waiting. It should reach the panel twice: reflected, then as KeyDown.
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
    // The host is lifted again just before the search by screen point, without activating it, so
    // that the focus set above is not disturbed.
    SetWindowPos(Host, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(FindDragTarget(Scr, false), Probe);
    LRESULT R = Panel->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(Scr.X, Scr.Y));
    EXPECT_EQ(R, 0) << "the panel's own wheel handling did not take it";
    // The same message sent to the probe is accepted. Its total is only this negative turn, so the
    // one sent to the panel above was not added.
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
    // The key has to be queued and not sent, so that it passes the message loop before it reaches
    // a window.
    PostMessageW(Panel->Handle(), WM_KEYDOWN, VK_TAB, 1);
    Pump();
    EXPECT_TRUE(Second->Focused());
    EXPECT_EQ(F->ActiveControl(), Second);
    // Putting the second box at 0 shifts the panel to 1, so no two siblings share a position.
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
    // The right edge is at 190 and the bottom at 90, 10 short of the form's edges. These two gaps
    // are what the anchors must keep.
    Corner->SetBounds(180, 80, 10, 10);
    Corner->SetParent(F);
    Corner->SetAnchors(akRight | akBottom);
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, 200, 10));
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 10, 200, 90));

    F->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, 300, 10));
    // The client control takes the height left below the strip, 150 - 10 = 140.
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 10, 300, 140));
    EXPECT_EQ(Corner->BoundsRect(), Bounds(280, 130, 10, 10)) << "keeps its distance to the right and bottom";

    // The factor is 3/2. Client is not simply multiplied: it fills 225 - 15 = 210 rows after the
    // strip has been scaled to 15.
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
    // ShowModal does not return until the form ends, so the checks on the modal state have to run
    // inside it. OnShow gives that chance, and setting ModalResult there ends the loop.
    struct Closer {
        TForm* Form;
        // Kept as a handle so the handler can ask Windows directly whether the other form takes
        // input.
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
    // The other form has to be enabled again, or the program would be left with a window that
    // takes no input.
    EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
    EXPECT_FALSE(IsWindowVisible(F->Handle()));
    EXPECT_EQ(Application->ModalLevel(), 0);
    // A WM_CLOSE posted to a modal form ends it with mrCancel.
    F->OnShow = {};
    // Posted before the form is modal: the message waits in the queue until ShowModal's own loop
    // picks it up.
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
    // Equal values are written back to both properties. If either raised OnChange, controls
    // listening to their font would do needless work.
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
    // The handles are collected while the form lives. Asking for them also makes sure that the
    // windows exist, including the panel's new one inside the host.
    std::vector<HWND> Windows{F->Handle(), Panel->Handle(), dynamic_cast<TBox*>(F->FindComponent(L"Second"))->Handle()};
    HFONT Font = F->Font()->Handle();
    HBRUSH Brush = Panel->Brush()->Handle();
    Surface S(200, 100);
    // Painting makes the controls use their drawing objects, so the check covers more than objects
    // nobody needed.
    Panel->PaintTo(S.DC, 0, 0);
    delete F;
    for (HWND W : Windows) EXPECT_FALSE(IsWindow(W));
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(Font), 0u);
    EXPECT_EQ(GetObjectType(Brush), 0u);
    // Nothing of the library is left among the thread's windows.
    int Ours = 0;
    // The callback captures nothing and so gets its counter through LPARAM; returning TRUE keeps
    // the enumeration going. The host is still among the windows visited but must not count as one
    // of the library's.
    EnumThreadWindows(
        GetCurrentThreadId(), [](HWND W, LPARAM P) -> BOOL { *reinterpret_cast<int*>(P) += IsVCLControl(W) ? 1 : 0; return TRUE; },
        LPARAM(&Ours));
    EXPECT_EQ(Ours, 0);
    DestroyWindow(Host);
}

// --- menus ------------------------------------------------------------------------

namespace {

struct ClickLog {
    std::vector<TObject*> Senders;
    void Hit(TObject* S) { Senders.push_back(S); }
    // The event holds the address of this object, so the log must stay in place for as long as the
    // item can be clicked.
    TNotifyEvent Event() { return TNotifyEvent::Bind<&ClickLog::Hit>(this); }
};

// Appends the new item at the end of Parent, which the tests rely on for their positions. The item
// has no owner; it belongs to the tree through Add alone.
TMenuItem* AddItem(TMenuItem* Parent, const std::wstring& Caption)
{
    auto* I = new TMenuItem(nullptr);
    I->SetCaption(Caption);
    Parent->Add(I);
    return I;
}

// A popup menu that records instead of showing the system's menu, as the
// toolkit's own menus do.
class TRecordingPopup : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    std::vector<TPoint> Points;
    TComponent* ComponentSeen = nullptr;
    void Popup(int X, int Y) override
    {
        // The point has to be set before DoPopup, because an OnPopup handler may ask for it.
        SetPopupPoint({X, Y});
        DoPopup(this);
        Points.push_back({X, Y});
        // Copied now, since the menu's own value can change with the next popup or be cleared when
        // the component dies.
        ComponentSeen = PopupComponent();
    }
};

}   // namespace

TEST_F(FormLib, MenuItemTreeKeepsRadioGroupsDefaultsAndChecks)
{
    TPopupMenu Menu(nullptr);
    TMenuItem* Root = Menu.Items();
    TMenuItem* A = AddItem(Root, L"&Alpha");
    TMenuItem* B = AddItem(Root, L"Beta");
    TMenuItem* C = AddItem(Root, L"Gamma");
    TMenuItem* D = AddItem(Root, L"Delta");
    EXPECT_EQ(A->GetParentMenu(), &Menu);
    EXPECT_EQ(Root->Find(L"alpha"), A) << "found without the accelerator mark, case-blind";
    EXPECT_THROW(Root->Add(A), EMenuError);
    // The menu has four items, so 9 is out of range. The new item is owned by the menu and is
    // therefore still freed when the insertion fails.
    EXPECT_THROW(Root->Insert(9, new TMenuItem(&Menu)), EMenuError);

    for (TMenuItem* I : {A, B, C}) I->SetRadioItem(true);
    // Only C leaves the common group, so checking B later takes the mark from A but not from C.
    C->SetGroupIndex(1);
    A->SetChecked(true);
    C->SetChecked(true);
    B->SetChecked(true);
    EXPECT_FALSE(A->Checked()) << "same group";
    EXPECT_TRUE(B->Checked());
    EXPECT_TRUE(C->Checked()) << "another group keeps its check";

    A->SetDefault(true);
    // A menu has one default item, so marking D must unmark A.
    D->SetDefault(true);
    EXPECT_FALSE(A->Default());
    EXPECT_TRUE(D->Default());

    ClickLog Log;
    D->OnClick = Log.Event();
    D->SetAutoCheck(true);
    // With AutoCheck each click turns the mark over and also runs OnClick. Two clicks leave D
    // unchecked and two entries in the log, and the disabled third adds none.
    D->Click();
    EXPECT_TRUE(D->Checked());
    D->Click();
    EXPECT_FALSE(D->Checked());
    D->SetEnabled(false);
    D->Click();
    EXPECT_EQ(Log.Senders.size(), 2u) << "a disabled item does not click";

    // D moves from position 3 to 0 and the others each move down by one, so deleting position 0
    // afterwards removes D.
    D->SetMenuIndex(0);
    EXPECT_EQ(Root->Items(0), D);
    EXPECT_EQ(A->MenuIndex(), 1);
    Root->Delete(0);
    EXPECT_EQ(Root->Count(), 3);
}

// In the first case the separators at both ends are hidden, and of the two neighbours the first
// stays, giving 011010. "-Title" has text after its dash and is kept at the edge; it also counts
// as content, so the plain line after it stays.
TEST_F(FormLib, LineReductionHidesSeparatorsAtTheEdgesAndDoubled)
{
    struct Case {
        std::vector<const wchar_t*> Captions;
        TMenuItemAutoFlag MenuFlag, ItemFlag;
        const char* Visible;   // one character per item
    } Cases[] = {
        {{L"-", L"A", L"-", L"-", L"B", L"-"}, maAutomatic, maParent, "011010"},
        {{L"-Title", L"-", L"A", L"-"}, maAutomatic, maParent, "1110"},
        {{L"A", L"-", L"-", L"B"}, maManual, maParent, "1111"},
        {{L"A", L"-", L"-", L"B"}, maManual, maAutomatic, "1101"},
        {{L"-", L"A"}, maAutomatic, maManual, "11"},
    };
    for (const Case& C : Cases) {
        TPopupMenu Menu(nullptr);
        Menu.SetAutoLineReduction(C.MenuFlag);
        TMenuItem* Sub = AddItem(Menu.Items(), L"Sub");
        // The item's own setting decides unless it is maParent, which takes over the menu's. That
        // is why the same four captions give 1111 with maParent and 1101 with maAutomatic under a
        // manual menu.
        Sub->SetAutoLineReduction(C.ItemFlag);
        for (const wchar_t* Cap : C.Captions) AddItem(Sub, Cap);
        Sub->RethinkLines();
        std::string Seen;
        for (int I = 0; I < Sub->Count(); ++I) Seen += Sub->Items(I)->Visible() ? '1' : '0';
        EXPECT_EQ(Seen, C.Visible) << "case " << (&C - Cases);
    }
    // A hidden item changes what counts as an edge.
    TPopupMenu Menu(nullptr);
    AddItem(Menu.Items(), L"A");
    TMenuItem* Line = AddItem(Menu.Items(), L"-");
    TMenuItem* B = AddItem(Menu.Items(), L"B");
    B->SetVisible(false);
    // With B hidden the line is the last visible thing and goes too. The result is true because a
    // visibility changed.
    EXPECT_TRUE(Menu.Items()->RethinkLines());
    EXPECT_FALSE(Line->Visible());
    B->SetVisible(true);
    // Showing B again is not enough for this test; the lines are worked out anew here and the
    // separator returns.
    Menu.Items()->RethinkLines();
    EXPECT_TRUE(Line->Visible());
}

// Seven items are added at the top level, but only five are expected in the system's menu: Open at
// 0, the line at 1, Off at 2, Radio at 3 and Sub at 4. The positions used below depend on this
// order.
TEST_F(FormLib, NativeMenuShowsTheVisibleTree)
{
    TPopupMenu Menu(nullptr);
    TMenuItem* Root = Menu.Items();
    TMenuItem* Open = AddItem(Root, L"&Open");
    Open->SetShortCut(ShortCut(VK_F5, 0));
    Open->SetDefault(true);
    AddItem(Root, L"-");
    TMenuItem* Off = AddItem(Root, L"Off");
    Off->SetEnabled(false);
    Off->SetBreak(mbBarBreak);
    TMenuItem* Radio = AddItem(Root, L"Radio");
    Radio->SetRadioItem(true);
    Radio->SetChecked(true);
    AddItem(Root, L"Hidden")->SetVisible(false);
    TMenuItem* Sub = AddItem(Root, L"Sub");
    AddItem(Sub, L"Inner");
    AddItem(Root, L"-");

    HMENU M = Menu.GetHandle();
    ASSERT_TRUE(M);
    EXPECT_EQ(Menu.GetHandle(), M) << "kept while nothing changed";
    ASSERT_EQ(GetMenuItemCount(M), 5) << "hidden item and trailing line left out";
    wchar_t Text[64];
    GetMenuStringW(M, 0, Text, 64, MF_BYPOSITION);
    // The shortcut text follows the caption after a tab, which the system uses to set it in a
    // column of its own.
    EXPECT_STREQ(Text, L"&Open\tF5");
    EXPECT_EQ(GetMenuItemID(M, 0), UINT(Open->Command()));
    // TRUE asks for the position rather than the command number, so 0 stands for Open.
    EXPECT_EQ(GetMenuDefaultItem(M, TRUE, 0), 0u);
    EXPECT_TRUE(GetMenuState(M, 1, MF_BYPOSITION) & MF_SEPARATOR);
    UINT OffState = GetMenuState(M, 2, MF_BYPOSITION);
    EXPECT_TRUE(OffState & MF_GRAYED);
    EXPECT_TRUE(OffState & MF_MENUBARBREAK);
    MENUITEMINFOW MI{};
    // Windows checks the structure size and rejects the call if it is not filled in.
    MI.cbSize = sizeof(MI);
    MI.fMask = MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfoW(M, 3, TRUE, &MI);
    EXPECT_TRUE(MI.fType & MFT_RADIOCHECK);
    EXPECT_TRUE(MI.fState & MFS_CHECKED);
    EXPECT_EQ(GetSubMenu(M, 4), Sub->GetHandle());
    EXPECT_EQ(GetMenuItemCount(Sub->GetHandle()), 1);

    Radio->SetChecked(false);
    // The handle is fetched again because a change may have rebuilt the menu; the old value M must
    // not be used after this.
    HMENU Again = Menu.GetHandle();
    EXPECT_FALSE(GetMenuState(Again, 3, MF_BYPOSITION) & MF_CHECKED) << "rebuilt after a change";
    EXPECT_FALSE(GetMenuState(Again, 0, MF_BYPOSITION) & MF_CHECKED);
}

TEST_F(FormLib, CommandsReachTheirItemsThroughTheDispatchWindow)
{
    auto* Menu = new TPopupMenu(nullptr);
    TMenuItem* Save = AddItem(Menu->Items(), L"Save");
    TMenuItem* Sub = AddItem(Menu->Items(), L"Recent");
    AddItem(Sub, L"(none)");
    ClickLog Saves, Fills;
    Save->OnClick = Saves.Event();
    // The submenu's own OnClick fills it before it opens.
    struct Filler {
        TMenuItem* Sub;
        ClickLog* Log;
        void Fill(TObject* S)
        {
            Log->Hit(S);
            // This runs while the submenu is about to open, so the old "(none)" item goes and two
            // take its place under a handle the system already holds.
            Sub->Clear();
            AddItem(Sub, L"one.txt");
            AddItem(Sub, L"two.txt");
        }
    } F{Sub, &Fills};
    Sub->OnClick = TNotifyEvent::Bind<&Filler::Fill>(&F);

    HWND W = GetPopupList()->Window();
    ASSERT_TRUE(IsWindow(W));
    // The command number fills the low word and the high word is 0, as for a choice from a menu.
    PostMessageW(W, WM_COMMAND, WPARAM(Save->Command()), 0);
    Pump();
    ASSERT_EQ(Saves.Senders.size(), 1u);
    EXPECT_EQ(Saves.Senders[0], Save);

    HMENU SubHandle = Sub->GetHandle();
    ASSERT_TRUE(SubHandle);
    // This is what the system sends just before it opens a popup. It is sent, not posted, because
    // the submenu must be filled by the time the call returns.
    SendMessageW(W, WM_INITMENUPOPUP, WPARAM(SubHandle), 1);
    EXPECT_EQ(Fills.Senders.size(), 1u);
    // The count is read from the handle obtained before the refill. A new handle would be no use,
    // as the system goes on to show the one it asked about.
    EXPECT_EQ(GetMenuItemCount(SubHandle), 2) << "the open submenu shows what OnClick put in";

    // Numbers are unique and given back when an item dies.
    int Freed = Save->Command();
    delete Save;
    auto* Next = new TMenuItem(nullptr);
    // The freed number goes to the next item made. A command still waiting for a dead item could
    // therefore reach a newer one, so numbers should not be kept beyond an item's life.
    EXPECT_EQ(Next->Command(), Freed);
    EXPECT_NE(Next->Command(), Sub->Command());
    // Next has to go before the message is posted, so that nobody holds the number and the command
    // finds no item.
    delete Next;
    PostMessageW(W, WM_COMMAND, WPARAM(Freed), 0);
    Pump();
    EXPECT_EQ(Saves.Senders.size(), 1u) << "a dead item's number clicks nothing";
    delete Menu;
}

TEST_F(FormLib, PopupRunsOnPopupAtThePointAndReturnsWhenClosed)
{
    TPopupMenu Menu(nullptr);
    AddItem(Menu.Items(), L"Item");
    struct Seen {
        TPopupMenu* Menu;
        TPoint Point{-1, -1};
        // The point starts at -1, -1, so the later check fails if the handler did not run or ran
        // before the point was set.
        void Popup(TObject*) { Point = Menu->PopupPoint(); }
    } S{&Menu};
    Menu.OnPopup = TNotifyEvent::Bind<&Seen::Popup>(&S);
    // The menu's own loop dispatches timers: this one closes it.
    UINT_PTR Timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR Id, DWORD) {
        // The timer repeats until killed, so it ends itself before closing the menu.
        KillTimer(nullptr, Id);
        EndMenu();
    });
    // This call blocks until the menu is closed, here by the timer after about 50 milliseconds.
    Menu.Popup(120, 130);
    // Covers the case where the popup returned before the timer fired; otherwise it could close a
    // menu in a later test.
    KillTimer(nullptr, Timer);
    EXPECT_EQ(S.Point, (TPoint{120, 130})) << "the point is known to OnPopup";
    EXPECT_EQ(Menu.PopupPoint(), (TPoint{120, 130}));
}

TEST_F(FormLib, ContextClickPopsTheControlsMenuAndShortcutsClickItems)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    auto* Menu = new TRecordingPopup(F);
    TMenuItem* Run = AddItem(Menu->Items(), L"Run");
    Run->SetShortCut(ShortCut(VK_F5, 0));
    TMenuItem* Sub = AddItem(Menu->Items(), L"More");
    TMenuItem* Deep = AddItem(Sub, L"Deep");
    Deep->SetShortCut(ShortCut(VK_F6, 0));
    ClickLog Runs, Deeps;
    Run->OnClick = Runs.Event();
    Deep->OnClick = Deeps.Event();
    // Probe and panel share one menu, so its popup component is the only sign of which of them was
    // clicked.
    Probe->SetPopupMenu(Menu);
    Panel->SetPopupMenu(Menu);
    HWND Host = MakeForeignWindow();
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    HWND P = Panel->Handle();

    // Right click on the light-weight probe: its menu, for it, at the point.
    TPoint Scr = Probe->ClientToScreen({3, 4});
    // Sent to the panel's window because the probe has none. The position is in screen
    // coordinates, and from it the panel must work out that the probe was meant.
    SendMessageW(P, WM_CONTEXTMENU, WPARAM(P), MAKELPARAM(Scr.X, Scr.Y));
    ASSERT_EQ(Menu->Points.size(), 1u);
    EXPECT_EQ(Menu->Points[0], Scr);
    EXPECT_EQ(Menu->ComponentSeen, Probe);
    Menu->AutoPopup = false;
    SendMessageW(P, WM_CONTEXTMENU, WPARAM(P), MAKELPARAM(Scr.X, Scr.Y));
    EXPECT_EQ(Menu->Points.size(), 1u) << "AutoPopup off: no menu";

    // Shortcuts of the focused control's menu take the key.
    SetFocus(P);
    size_t KeysBefore = Panel->Keys.size();
    // F5 belongs to a top-level item and F6 to one inside a submenu, so the search for a shortcut
    // has to go through the whole tree.
    PostMessageW(P, WM_KEYDOWN, VK_F5, 1);
    PostMessageW(P, WM_KEYDOWN, VK_F6, 1);
    Pump();
    EXPECT_EQ(Runs.Senders.size(), 1u);
    EXPECT_EQ(Deeps.Senders.size(), 1u);
    EXPECT_EQ(Panel->Keys.size(), KeysBefore) << "a used shortcut never reaches KeyDown";
    Sub->SetVisible(false);
    PostMessageW(P, WM_KEYDOWN, VK_F6, 1);
    Pump();
    EXPECT_EQ(Deeps.Senders.size(), 1u) << "a hidden parent hides the shortcut";
    // With the shortcut out of reach, F6 is an ordinary key again and arrives at the panel's
    // KeyDown.
    EXPECT_EQ(Panel->Keys.size(), KeysBefore + 1);

    // The menu last popped up for the probe, so it must drop that pointer although the menu itself
    // lives on.
    delete Probe;
    EXPECT_EQ(Menu->PopupComponent(), nullptr) << "cleared when the component dies";
    delete F;
    DestroyWindow(Host);
}

TEST_F(FormLib, ShortCutTextsRoundTrip)
{
    // Each pair is checked in both directions. The modifiers come in the order Ctrl, Shift, Alt,
    // however the flags were combined.
    struct Case {
        TShortCut SC;
        const wchar_t* Text;
    } Cases[] = {
        {ShortCut('S', ssCtrl), L"Ctrl+S"},
        {ShortCut(VK_F12, ssShift | ssAlt), L"Shift+Alt+F12"},
        {ShortCut(VK_DELETE, 0), L"Del"},
        {ShortCut(VK_RETURN, ssCtrl | ssShift), L"Ctrl+Shift+Enter"},
        {ShortCut('7', 0), L"7"},
        {ShortCut(VK_NEXT, 0), L"PgDn"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ShortCutToText(C.SC), C.Text);
        EXPECT_EQ(TextToShortCut(C.Text), C.SC) << C.SC;
    }
    EXPECT_EQ(TextToShortCut(L"ctrl+s"), ShortCut('S', ssCtrl));
    // An unknown key name makes the whole text invalid: the result is 0, with no trace of the
    // valid Ctrl part.
    EXPECT_EQ(TextToShortCut(L"Ctrl+Nothing"), 0);
    WORD Key;
    TShiftState Shift;
    ShortCutToKey(ShortCut('Q', ssCtrl | ssShift), Key, Shift);
    EXPECT_EQ(Key, 'Q');
    EXPECT_EQ(Shift, ssCtrl | ssShift);
    EXPECT_TRUE(IsAccel(L'o', L"&Open"));
    // A doubled ampersand stands for a literal one, so this caption has no accelerator.
    EXPECT_FALSE(IsAccel(L'O', L"&&Open"));
}

namespace {

class TMenuForm : public TForm {
public:
    using TForm::TForm;
    int Clicks = 0, Popups = 0;
    void ItemClick(TObject*) { ++Clicks; }
    void MenuPopup(TObject*) { ++Popups; }
};

// Nesting makes the items: Save, Line and View lie directly in the menu, Small and Large below
// View. Both radio items ask to be checked in group 2, so the order of reading decides. Box refers
// by name to a menu that appears earlier in the text.
const TFormDescription MenuDescription{R"(
MenuForm: TMenuForm {
  DefaultMonitor = dmPrimary
  WindowState = wsNormal
  Menu: TPopupMenu {
    Alignment = paRight
    AutoLineReduction = maManual
    OnPopup = MenuPopup
    Save: TMenuItem {
      Caption = "&Save"
      ShortCut = "Ctrl+S"
      Default = true
      OnClick = ItemClick
    }
    Line: TMenuItem {
      Caption = "-"
    }
    View: TMenuItem {
      Caption = "View"
      Break = mbBreak
      Small: TMenuItem {
        Caption = "Small"
        RadioItem = true
        GroupIndex = 2
        Checked = true
      }
      Large: TMenuItem {
        Caption = "Large"
        RadioItem = true
        GroupIndex = 2
        Checked = true
        ImageIndex = 4
        Hint = "Large|Shows large icons"
      }
    }
  }
  Box: TBox {
    PopupMenu = Menu
  }
}
)",
                                      {MethodEntry<TNotifyEvent, &TMenuForm::ItemClick, TMenuForm>("ItemClick"),
                                       MethodEntry<TNotifyEvent, &TMenuForm::MenuPopup, TMenuForm>("MenuPopup")}};

}   // namespace

TEST_F(FormLib, DescriptionsHoldMenusAndTheirItems)
{
    RegisterTestClasses();
    // The form class has to be known before its description is read, since the text names it. No
    // factory is needed because the test creates the form itself.
    RegisterComponentClass("TMenuForm", "TForm", nullptr);
    auto* F = TObject::Create<TMenuForm>(nullptr, &MenuDescription);
    EXPECT_EQ(F->DefaultMonitor, dmPrimary);
    auto* Menu = dynamic_cast<TPopupMenu*>(F->FindComponent(L"Menu"));
    ASSERT_TRUE(Menu);
    EXPECT_EQ(Menu->Alignment(), paRight);
    EXPECT_EQ(Menu->AutoLineReduction(), maManual);
    TMenuItem* Root = Menu->Items();
    // Only the direct children count here; Small and Large are expected under View.
    ASSERT_EQ(Root->Count(), 3);
    auto* Save = dynamic_cast<TMenuItem*>(F->FindComponent(L"Save"));
    auto* View = dynamic_cast<TMenuItem*>(F->FindComponent(L"View"));
    auto* Small = dynamic_cast<TMenuItem*>(F->FindComponent(L"Small"));
    auto* Large = dynamic_cast<TMenuItem*>(F->FindComponent(L"Large"));
    ASSERT_TRUE(Save && View && Small && Large);
    EXPECT_EQ(Root->Items(0), Save);
    EXPECT_TRUE(Root->Items(1)->IsLine());
    EXPECT_EQ(Large->Parent(), View);
    EXPECT_EQ(Save->ShortCut(), ShortCut('S', ssCtrl));
    EXPECT_TRUE(Save->Default());
    EXPECT_EQ(View->Break(), mbBreak);
    EXPECT_FALSE(Small->Checked()) << "the later radio item of the group won";
    EXPECT_TRUE(Large->Checked());
    EXPECT_EQ(Large->ImageIndex(), 4);
    // An item whose description gives no image keeps -1, so 0 remains usable as a real index.
    EXPECT_EQ(Small->ImageIndex(), -1);
    EXPECT_EQ(Large->Hint(), L"Large|Shows large icons");
    EXPECT_EQ(dynamic_cast<TBox*>(F->FindComponent(L"Box"))->PopupMenu(), Menu);
    Save->Click();
    EXPECT_EQ(F->Clicks, 1);
    ASSERT_TRUE(Menu->OnPopup);
    // Calling the event directly tests the link to the form's method without opening a menu on the
    // screen.
    Menu->OnPopup(Menu);
    EXPECT_EQ(F->Popups, 1);

    struct Bad {
        const char* Text;
        const char* Message;
    } Cases[] = {
        {"F: TMenuForm {\n  M: TPopupMenu {\n    I: TMenuItem {\n      Break = mbSideways\n    }\n  }\n}\n", "Line 4: Invalid property value"},
        {"F: TMenuForm {\n  M: TPopupMenu {\n    I: TMenuItem {\n      ShortCut = \"Ctrl+Nowhere\"\n    }\n  }\n}\n",
         "Line 4: Invalid property value"},
        {"F: TMenuForm {\n  DefaultMonitor = dmNowhere\n}\n", "Line 2: Invalid property value"},
    };
    for (const Bad& C : Cases) {
        try {
            TFormDescription D{C.Text, {}};
            delete TObject::Create<TMenuForm>(nullptr, &D);
            ADD_FAILURE() << C.Text;
        } catch (const EReadError& E) {
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
    }
    // Small, Large and the other items were created with the form as owner, so one deletion covers
    // the whole description.
    delete F;   // menus, items and the box go with their owner
}

// --- mouse, cursor, activation, keys, placement ------------------------------------

TEST_F(FormLib, SideButtonsReachTheMouseEvents)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    // Button and direction are stored together, so the comparison also catches a release reported
    // for the wrong button.
    struct Rec {
        std::vector<std::pair<TMouseButton, bool>> Events;
        void Down(TObject*, TMouseButton B, TShiftState, int, int) { Events.push_back({B, true}); }
        void Up(TObject*, TMouseButton B, TShiftState, int, int) { Events.push_back({B, false}); }
    } R;
    Probe->OnMouseDown = TMouseEvent::Bind<&Rec::Down>(&R);
    Probe->OnMouseUp = TMouseEvent::Bind<&Rec::Up>(&R);
    HWND P = Panel->Handle();
    // Sent to the panel's window at a point on the probe; the panel has to pass it to the
    // light-weight child and hand back TRUE.
    EXPECT_EQ(SendMessageW(P, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(15, 25)), TRUE);
    SendMessageW(P, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(15, 25));
    SendMessageW(P, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(15, 25));
    ASSERT_EQ(R.Events.size(), 3u);
    EXPECT_EQ(R.Events[0], std::make_pair(mbX1, true));
    EXPECT_EQ(R.Events[1], std::make_pair(mbX1, false));
    EXPECT_EQ(R.Events[2], std::make_pair(mbX2, true));
    delete F;
}

TEST_F(FormLib, MouseLeaveReachesTheControlTheMouseLeft)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    struct Rec {
        std::vector<std::pair<TObject*, bool>> Events;
        void Enter(TObject* S) { Events.push_back({S, true}); }
        void Leave(TObject* S) { Events.push_back({S, false}); }
    } R;
    // The list is spelled out with its type because the two pointers are of different classes and
    // have TControl as their common base.
    for (TControl* C : std::initializer_list<TControl*>{Panel, Probe}) {
        C->OnMouseEnter = TNotifyEvent::Bind<&Rec::Enter>(&R);
        C->OnMouseLeave = TNotifyEvent::Bind<&Rec::Leave>(&R);
    }
    HWND P = Panel->Handle();
    SendMessageW(P, WM_MOUSEMOVE, 0, MAKELPARAM(15, 25));   // onto the probe
    SendMessageW(P, WM_MOUSEMOVE, 0, MAKELPARAM(150, 80));  // off it, still on the panel
    EXPECT_EQ(MouseControl(), Panel);
    SendMessageW(P, WM_MOUSELEAVE, 0, 0);                   // out of the window
    // Each entry is the sender and whether it was entered. One control is left before the next is
    // entered, and leaving the window ends with the panel.
    std::vector<std::pair<TObject*, bool>> Want{{Probe, true}, {Probe, false}, {Panel, true}, {Panel, false}};
    EXPECT_EQ(R.Events, Want);
    EXPECT_EQ(MouseControl(), nullptr);
    delete F;
}

TEST_F(FormLib, SetCursorShowsTheScreenCursorOrTheControlsOwn)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    HWND Host = MakeForeignWindow();
    Panel->SetParent(nullptr);
    Panel->SetParentWindow(Host);
    HWND P = Panel->Handle();
    Probe->SetCursor(crHandPoint);
    // Moves the pointer and then asks the panel's window, with the hit-test code in the low word
    // and the mouse message in the high one. The point is in the panel's coordinates and is
    // converted for the system.
    auto SetCursorAt = [&](TPoint Client) {
        TPoint S = Panel->ClientToScreen(Client);
        SetCursorPos(S.X, S.Y);
        return SendMessageW(P, WM_SETCURSOR, WPARAM(P), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    EXPECT_EQ(SetCursorAt({15, 25}), 1);
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint)) << "the light-weight child's cursor";
    EXPECT_EQ(SetCursorAt({150, 80}), 0) << "crDefault everywhere else: the window's default handling";
    // The probe still has its hand cursor, so the next check really compares the two settings.
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(SetCursorAt({15, 25}), 1);
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass)) << "the screen's cursor wins over the control's";
    Screen->SetCursor(crDefault);
    EXPECT_EQ(SetCursorAt({15, 25}), 1);
    EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
    delete F;
    DestroyWindow(Host);
}

TEST_F(FormLib, ActivationFiresOnActivateAndOnDeactivateOnce)
{
    auto* A = TObject::Create<TForm>(nullptr);
    auto* B = TObject::Create<TForm>(nullptr);
    struct Rec {
        std::vector<std::pair<TObject*, bool>> Events;
        void On(TObject* S) { Events.push_back({S, true}); }
        void Off(TObject* S) { Events.push_back({S, false}); }
    } R;
    for (TForm* F : {A, B}) {
        F->OnActivate = TNotifyEvent::Bind<&Rec::On>(&R);
        F->OnDeactivate = TNotifyEvent::Bind<&Rec::Off>(&R);
        F->Show();
    }
    SetActiveWindow(A->Handle());
    Pump();
    // Showing the forms has already caused activations; these are dropped so that only the switch
    // from A to B is compared.
    R.Events.clear();
    SetActiveWindow(B->Handle());
    Pump();
    // B is active already, so this second call must add no event.
    SetActiveWindow(B->Handle());
    Pump();
    // The form losing activation hears of it before the other one gains it.
    std::vector<std::pair<TObject*, bool>> Want{{A, false}, {B, true}};
    EXPECT_EQ(R.Events, Want);
    EXPECT_TRUE(B->Active());
    EXPECT_FALSE(A->Active());
    EXPECT_EQ(Screen->ActiveForm(), B);
    delete A;
    delete B;
}

TEST_F(FormLib, KeyPreviewLetsTheFormSeeKeysFirst)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    struct Eater {
        std::vector<WORD> Seen;
        void Key(TObject*, WORD& K, TShiftState)
        {
            Seen.push_back(K);
            // The key is passed by reference, and setting it to 0 tells the caller that it has
            // been used.
            if (K == 'K') K = 0;
        }
    } E;
    F->OnKeyDown = TKeyEvent::Bind<&Eater::Key>(&E);
    HWND P = Panel->Handle();
    // The first K arrives with the preview off, so it goes to the panel alone and is the K found
    // in its list at the end.
    SendMessageW(P, WM_KEYDOWN, 'K', 1);
    EXPECT_TRUE(E.Seen.empty()) << "without KeyPreview the form sees nothing";
    EXPECT_EQ(Panel->Keys.size(), 1u);
    F->KeyPreview = true;
    SendMessageW(P, WM_KEYDOWN, 'K', 1);
    SendMessageW(P, WM_KEYDOWN, 'L', 1);
    // The form sees both keys sent after the switch. Of these only L goes on to the panel, since K
    // was set to 0.
    EXPECT_EQ(E.Seen, (std::vector<WORD>{'K', 'L'}));
    EXPECT_EQ(Panel->Keys, (std::vector<WORD>{'K', 'L'})) << "the form ate the second K";
    delete F;
}

TEST_F(FormLib, ControlAtPosSearchesLevelsAsAsked)
{
    TTestForm* F = MakeForm();
    auto* Panel = dynamic_cast<TBox*>(F->FindComponent(L"Panel"));
    auto* Probe = dynamic_cast<TProbe*>(F->FindComponent(L"Probe"));
    TPoint OnProbe{15, 25}, OnPanel{150, 80};
    struct Case {
        TPoint Pos;
        bool AllowDisabled, AllowWin, AllLevels;
        TControl* Want;
    } Cases[] = {
        {OnProbe, false, false, false, nullptr},   // only windowed children here
        {OnProbe, false, true, false, Panel},
        {OnProbe, false, true, true, Probe},
        {OnPanel, false, true, true, Panel},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(F->ControlAtPos(C.Pos, C.AllowDisabled, C.AllowWin, C.AllLevels), C.Want) << (&C - Cases);
    Probe->SetEnabled(false);
    EXPECT_EQ(F->ControlAtPos(OnProbe, false, true, true), Panel);
    EXPECT_EQ(F->ControlAtPos(OnProbe, true, true, true), Probe);
    delete F;
}

TEST_F(FormLib, CentredFormsCentreOnEveryShowAndOthersStayOnTheirMonitor)
{
    TRect Work = Screen->WorkAreaRect();
    auto* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(0, 0, 200, 100);
    F->SetPosition(poScreenCenter);
    // On a work area of 1920 by 1040 at 0, 0, for example, this gives left (1920 - 200) / 2 = 860
    // and top (1040 - 100) / 2 = 470.
    TRect Centred = Bounds(Work.Left + (Work.Width() - 200) / 2, Work.Top + (Work.Height() - 100) / 2, 200, 100);
    F->Show();
    EXPECT_EQ(F->BoundsRect(), Centred);
    F->Hide();
    // The form is moved away while hidden, so finding it centred afterwards shows that the second
    // Show placed it again.
    F->SetBounds(5, 5, 200, 100);
    F->Show();
    EXPECT_EQ(F->BoundsRect(), Centred) << "centred again on the second show";
    F->Hide();

    // Off every monitor: the default monitor pulls it back, dmDesktop not.
    F->SetPosition(poDesigned);
    F->DefaultMonitor = dmPrimary;
    // The left edge is 500 beyond the work area, so no part of the form is inside it. The form is
    // pulled in just far enough for its right edge to fit.
    F->SetBounds(Work.Right + 500, 10, 200, 100);
    F->Show();
    EXPECT_EQ(F->BoundsRect(), Bounds(Work.Right - 200, std::max(Work.Top, 10), 200, 100));
    F->Hide();
    // With dmDesktop the position is taken as given, even outside the work area.
    F->DefaultMonitor = dmDesktop;
    F->SetBounds(Work.Right + 500, 10, 200, 100);
    F->Show();
    EXPECT_EQ(F->Left(), Work.Right + 500);
    delete F;
}

TEST_F(FormLib, ScreenSnapPutsAMovedFormOnTheWorkAreaEdge)
{
    TRect Work = Screen->WorkAreaRect();
    auto* F = TObject::Create<TForm>(nullptr);
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    // The reach of the snapping in pixels, with 10 itself still included, as the fourth case
    // shows.
    F->SnapBuffer = 10;
    F->SetBounds(200, 200, 100, 80);
    F->Show();
    // Distances of 7, 9 and 10 snap and 11 does not. The third case snaps in both directions at
    // once: the right edge is 9 short of the border and the top is 4 above it, so edges are caught
    // from outside too. The last one is near two edges but has snapping turned off.
    struct Case {
        bool Snap;
        int X, Y;
        TPoint Want;
    } Cases[] = {
        {true, Work.Left + 7, Work.Top + 300, {Work.Left, Work.Top + 300}},
        {true, Work.Left + 11, Work.Top + 300, {Work.Left + 11, Work.Top + 300}},
        {true, Work.Right - 100 - 9, Work.Top - 4, {Work.Right - 100, Work.Top}},
        {true, Work.Left + 300, Work.Bottom - 80 + 10, {Work.Left + 300, Work.Bottom - 80}},
        {false, Work.Left + 7, Work.Top + 3, {Work.Left + 7, Work.Top + 3}},
    };
    for (const Case& C : Cases) {
        F->ScreenSnap = C.Snap;
        F->SetBounds(C.X, C.Y, 100, 80);
        RECT R;
        GetWindowRect(F->Handle(), &R);
        // The window's real rectangle is compared first, then the form's own fields, as the two
        // could differ if the position were corrected only while the window was being moved.
        EXPECT_EQ((TPoint{R.left, R.top}), C.Want) << (&C - Cases);
        EXPECT_EQ((TPoint{F->Left(), F->Top()}), C.Want) << "the fields follow the window";
    }
    delete F;
}
