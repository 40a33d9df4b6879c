// The fixture and helpers of the form library's tests: probe controls, the
// test form and its description, a foreign window, a readable surface.
#pragma once

#include "formlib/Application.h"
#include "formlib/Controls.h"
#include "formlib/FormReader.h"
#include "formlib/Forms.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <vector>

// Gives each test suite one library startup and shutdown, and gives its tests a form whose
// controls record what reaches them. MakeForm registers the classes and builds the form from
// TestDescription, where Probe sits in Panel and its click is bound by name to PanelClick.
// Messages then pass through the overridden methods, which count or store them and mostly hand
// them on to the base class. Pump drives the queue, and Surface lets a test paint into memory and
// read single pixels.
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
        // The rectangle starts at 0, 0 because the canvas is used in the control's own
        // coordinates, not its parent's.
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
        // Signed deltas add up, so 120 followed by -120 leaves 0. Returning true reports the wheel
        // as handled.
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
        // Sampled before the inherited call, because that call clears csLoading.
        LoadingSeen = (ComponentState() & csLoading) != 0;
        ++Loads;
        TGraphicControl::Loaded();
    }
};

class TBox : public TCustomControl {
public:
    // The flag is added to the inherited style, so the base class's other style bits stay.
    explicit TBox(TComponent* O) : TCustomControl(O) { ControlStyle |= csAcceptsControls; }
    std::vector<UINT> Reflected;
    std::vector<WORD> Keys;
    bool EatReflected = false;
    void Dispatch(TMessage& M) override
    {
        // The key is recorded even when it is then eaten. Eating sets Result to 1 and returns, so
        // the base class never sees the message.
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
        // Key is a reference, so it is stored before the base class has a chance to change it.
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

inline void RegisterTestClasses()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    // No factory is given, since MakeForm creates the form itself; the two controls below need one
    // because the reader creates them from their blocks.
    RegisterComponentClass("TTestForm", "TForm", nullptr);
    RegisterComponentClass("TProbe", "TGraphicControl", &ComponentFactory<TProbe>);
    RegisterComponentClass("TBox", "TCustomControl", &ComponentFactory<TBox>);
}

// Each name after OnCreate or OnClick must appear in the method table at the end. Probe's position
// is relative to Panel, which sits at 0, 0, so it covers x 10 to 39 and y 20 to 34 of the form.
// Second begins at y 100, just where Panel ends.
inline const TFormDescription TestDescription{R"(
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

inline TTestForm* MakeForm()
{
    RegisterTestClasses();
    // The form gets no owner, so its lifetime is up to the caller. The description is passed by
    // address and, being a global, outlives it.
    return TObject::Create<TTestForm>(nullptr, &TestDescription);
}

// A window of "another program". Topmost: screen-point searches must find
// this window, not one that a test running beside it in another process put
// at the same place.
inline HWND MakeForeignWindow()
{
    return CreateForeignWindow(100, 100, 400, 300, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, WS_EX_TOPMOST);
}

// A 32-bit DIB section with a memory DC, for reading painted pixels.
struct Surface {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    // Points into memory that belongs to Bitmap, so it is valid only until the destructor deletes
    // that.
    uint32_t* Bits = nullptr;
    int W, H;
    Surface(int AW, int AH) : W(AW), H(AH)
    {
        BITMAPINFO BI{};
        BI.bmiHeader.biSize = sizeof(BI.bmiHeader);
        BI.bmiHeader.biWidth = W;
        // A negative height makes the rows run from the top down, so At can index by Y directly:
        // with W 100, At(3, 2) reads Bits[203].
        BI.bmiHeader.biHeight = -H;
        BI.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel fills one uint32_t and rows need no padding, so a row is exactly W
        // elements long.
        BI.bmiHeader.biBitCount = 32;
        DC = CreateCompatibleDC(nullptr);
        Bitmap = CreateDIBSection(DC, &BI, DIB_RGB_COLORS, reinterpret_cast<void**>(&Bits), nullptr, 0);
        Old = SelectObject(DC, Bitmap);
    }
    ~Surface()
    {
        // The old bitmap goes back first, because a bitmap must not be deleted while it is
        // selected into a DC.
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    // 0x00RRGGBB
    uint32_t At(int X, int Y) const { return Bits[Y * W + X] & 0xFFFFFF; }
};

inline void Pump()
{
    Application->ProcessMessages();
}
