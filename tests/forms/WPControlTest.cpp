// The painted panel on real windows: the editor's body read from a form
// description and attached to a foreign window, the wallpaper layout on
// pixels, and the key and wheel routing of the body panel.
#include "FormsTestSupport.h"

#include "formlib/FormReader.h"

#include <memory>
#include <string>

namespace {

// Exercises a wallpaper panel on real windows: a form built from the text below supplies the
// editor's panel, and other panels are made directly, hosted in recording windows, painted into
// bitmaps and sent key and wheel messages. The pixel tests flood the bitmap with a marker colour
// first, so a pixel the drawing skipped can be told from a painted one. Wallpapers made by
// CoordinateWallPaper let a drawn pixel be decoded back to its source column and row. The fixture
// starts the modules and registers the editor class before its first test runs.
constexpr const char* EditorText = R"(Editor: TTestEditor {
  Left = 243
  Top = 123
  BorderStyle = bsSingle
  BorderIcons = []
  ClientWidth = 377
  ClientHeight = 245
  Scaled = false
  OldCreateOrder = false
  OnCreate = FormCreate
  SynthPanel: TWPControlForm {
    Left = 0
    Top = 0
    Width = 356
    Height = 201
    NoFlicker = true
    Transparent = false
    Color = 3880753
    ParentColor = false
    ShowHint = true
  }
}
)";

class TTestEditor : public TPluginSupportForm {
public:
    explicit TTestEditor(TComponent* AOwner) : TPluginSupportForm(AOwner, &Description())
    {
        // The base constructor has to build the components before this lookup runs. A component of
        // another class leaves Panel null, which the first test asserts against before using it.
        Panel = dynamic_cast<TWPControlForm*>(FindComponent(L"SynthPanel"));
    }
    void FormCreate(TObject*) { ++Creates; }

    static const TFormDescription& Description()
    {
        // The base class gets this object's address, so it is a static that outlives the forms
        // built from it. The entry's name must match the one OnCreate gives in the text.
        static const TFormDescription D{EditorText, {MethodEntry<TNotifyEvent, &TTestEditor::FormCreate, TTestEditor>("FormCreate")}};
        return D;
    }
    TWPControlForm* Panel = nullptr;
    int Creates = 0;
};

// Records the key events and the paint handler calls it is bound to.
class TRecorder : public TObject {
public:
    void KeyDown(TObject*, WORD& Key, TShiftState)
    {
        // Recorded before the key is cleared, so a consumed key is in the list too.
        KeysSeen.push_back(Key);
        // Setting the referenced key to 0 is how a handler consumes it; the key test relies on
        // this to keep 'A' from the host.
        if (Key == ConsumedKey) Key = 0;
    }
    void Paint(TObject*) { ++Paints; }
    WORD ConsumedKey = 'A';
    std::vector<WORD> KeysSeen;
    int Paints = 0;
};

// A light-weight child that counts the wheel turns it is offered.
class TWheelProbe : public TQuickGraphicControl {
public:
    TWheelProbe(TWinControl* Parent, TRect R) : TQuickGraphicControl(nullptr)
    {
        SetBoundsRect(R);
        SetParent(Parent);
    }
    bool DoMouseWheel(TShiftState, int, TPoint) override
    {
        ++Wheels;
        // Answering false declines the turn, and the wheel test then expects a second offer.
        return Handles;
    }
    void Paint() override {}
    int Wheels = 0;
    bool Handles = true;
};

// Differs from the panel colours the tests expect, 0xFF31373B and 0xFFFF0000, so a pixel still
// holding it there was not filled.
constexpr uint32_t Marker = 0xFF123456;

class Panel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartFormsModules();
        // Suite set-up runs again when the tests are repeated in one process, hence the check
        // before registering.
        if (!IsComponentClassRegistered("TTestEditor")) RegisterComponentClass("TTestEditor", "TPluginSupportForm", nullptr);
    }
};

TEST_F(Panel, EditorBodyReadFromADescriptionGoesIntoAForeignWindowWhileTheFormStaysHidden)
{
    std::unique_ptr<TTestEditor> F(TObject::Create<TTestEditor>(nullptr));
    ASSERT_NE(F->Panel, nullptr);
    TWPControlForm* P = F->Panel;
    EXPECT_EQ(F->Creates, 1);
    EXPECT_EQ(F->BorderStyle(), TFormBorderStyle::bsNone) << "the stored bsSingle is replaced";
    // The description sets no limits, so these are the form's own.
    EXPECT_EQ(F->MinMax(), (TRect{0, 0, 8192, 8192}));
    // The mask picks three flags: NoFlicker comes from the description, the paint root is set
    // without being asked for, and Transparent = false must leave its flag clear.
    EXPECT_EQ(P->GetQuickFlags() & (qfNoFlicker | qfPaintRoot | qfTransparent), qfNoFlicker | qfPaintRoot);
    EXPECT_TRUE(P->ShowHint());
    EXPECT_FALSE(P->ParentShowHint());
    EXPECT_EQ(P->Color(), 3880753);

    TRecordingWindow Host;
    P->AttachToWindow(Host.Handle, nullptr);
    HWND H = P->Handle();
    ASSERT_TRUE(IsWindow(H));
    EXPECT_EQ(GetParent(H), Host.Handle);
    EXPECT_EQ(P->Parent(), nullptr);
    EXPECT_TRUE(IsWindowVisible(H));
    EXPECT_FALSE(F->Visible());
    EXPECT_EQ(F->Parent(), nullptr);
    EXPECT_EQ(F->ParentWindow(), nullptr);
    EXPECT_FALSE(F->HandleAllocated()) << "the form itself never needs a window";
    // With either class style the system would invalidate the whole client area whenever the
    // window's size changes.
    EXPECT_EQ(GetClassLongW(H, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW), 0u);

    // The panel's colour through the paint pipeline: red 0x31, green 0x37,
    // blue 0x3B.
    TDIB D(P->Width(), P->Height(), 32, false);
    D.FillRect(Bounds(0, 0, D.Width(), D.Height()), Marker, 256);
    PaintControlToDIB(P, D, 0, 0);
    // 3880753 is 0x3B3731 with red in the low byte, while the bitmap keeps red above green above
    // blue, so the bytes appear swapped.
    EXPECT_EQ(PixelAt(D, 0, 0), 0xFF31373Bu);
    EXPECT_EQ(PixelAt(D, 355, 200), 0xFF31373Bu);
    // A real paint request from the system goes through the root.
    uint32_t Before = PaintCounters.RootPaints;
    ::InvalidateRect(H, nullptr, FALSE);
    // Delivers the pending paint message directly, so the counter can be compared without pumping
    // messages.
    UpdateWindow(H);
    EXPECT_GT(PaintCounters.RootPaints, Before);

    // Back under the hidden form, then into another foreign window.
    P->AttachToWindow(nullptr, F.get());
    // The form had no window until now; it needs one to be the panel's parent, and that window
    // must stay hidden.
    EXPECT_EQ(GetParent(P->Handle()), F->Handle());
    EXPECT_FALSE(IsWindowVisible(F->Handle()));
    TRecordingWindow Second;
    P->AttachToWindow(Second.Handle, nullptr);
    EXPECT_EQ(GetParent(P->Handle()), Second.Handle);
    // Freeing the form frees the panel wherever it lives.
    HWND Last = P->Handle();
    // The second host is still alive here, so the panel's window can only have gone with the form.
    F.reset();
    EXPECT_FALSE(IsWindow(Last));
}

// 10 x 10 wallpaper, Border (2, 2, 2, 2), 30 x 10 area: tiles at 0 (source
// columns 0..7), 8, 14, 20 (2..7), 26 (2..3), and the right band at 28 (8..9).
TEST_F(Panel, WallPaperTilesTheMiddleBandBetweenEdgeBandsDrawnOnce)
{
    int Expected[30];
    // For example, X = 20 gives 2 + 12 % 6 = 2, the start of a tile; X = 27 gives 3, the last
    // column before the band; X = 28 gives 8.
    for (int X = 0; X < 30; ++X) Expected[X] = X < 8 ? X : X >= 28 ? X - 20 : X < 26 ? 2 + (X - 8) % 6 : X - 24;
    // The area is as high as the wallpaper, so each row shows its own source row and nothing
    // repeats downwards.
    const int ExpectedRow[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto WP = CoordinateWallPaper(10, 10);

    TWPControlForm Body(nullptr);
    Body.SetBounds(0, 0, 30, 10);
    Body.SetWallPaper(WP.get());
    Body.SetBorder({2, 2, 2, 2});
    TRecordingWindow Host;
    Body.AttachToWindow(Host.Handle, nullptr);

    // The three ways of drawing the same layout must agree pixel for pixel.
    struct Path {
        const char* Name;
        void (*Draw)(TWPControlForm& Body, TDIB& D);
    } Paths[] = {
        {"bitmap target", [](TWPControlForm& B, TDIB& D) { DrawWallPaperDIB(B.Layout(), D, 30, 10, 256); }},
        {"device context", [](TWPControlForm& B, TDIB& D) { DrawWallPaper(B.Layout(), HDC(D.DC()), 30, 10); }},
        {"panel paint", [](TWPControlForm& B, TDIB& D) { PaintControlToDIB(&B, D, 0, 0); }},
    };
    for (const Path& P : Paths) {
        TDIB D(30, 10, 32, false);
        D.FillRect(Bounds(0, 0, 30, 10), Marker, 256);
        P.Draw(Body, D);
        // The rows tried are the top one, the last of the middle band and both of the bottom band.
        // An undrawn pixel ends the test, while a wrong one is reported and the loop goes on.
        for (int X = 0; X < 30; ++X)
            for (int Y : {0, 7, 8, 9}) {
                uint32_t Px = PixelAt(D, X, Y);
                ASSERT_NE(Px, Marker) << P.Name << " left (" << X << ", " << Y << ") undrawn";
                EXPECT_EQ(SourceColumn(Px), Expected[X]) << P.Name << " at x " << X;
                EXPECT_EQ(SourceRow(Px), ExpectedRow[Y]) << P.Name << " at y " << Y;
            }
    }
}

TEST_F(Panel, WallPaperWithoutAMiddleBandStillEndsWithItsEdgeBands)
{
    auto WP = CoordinateWallPaper(10, 10);
    // Edges of 5 and 5 use up all 10 columns and rows, leaving nothing to tile between them.
    TWallPaperLayout L{WP.get(), {5, 5, 5, 5}, {0, 0}, nullptr};
    TDIB D(40, 30, 32, true);
    D.FillRect(Bounds(0, 0, 40, 30), Marker, 256);
    DrawWallPaperDIB(L, D, 40, 30, 256);
    EXPECT_EQ(SourceColumn(PixelAt(D, 0, 0)), 0);
    EXPECT_EQ(SourceColumn(PixelAt(D, 39, 29)), 9) << "the right band ends at the area's right edge";
    EXPECT_EQ(SourceRow(PixelAt(D, 39, 29)), 9);
    // The right band is source columns 5 to 9 at x 35 to 39, so its first pixel shows column 5.
    EXPECT_EQ(SourceColumn(PixelAt(D, 35, 0)), 5);
}

TEST_F(Panel, WindowBorderAlignsTheWallPaperToTheOuterCornerAndShrinksTheClientArea)
{
    auto WP = CoordinateWallPaper(20, 20);
    TWPControlForm Body(nullptr);
    Body.SetBounds(0, 0, 60, 40);
    Body.SetWallPaper(WP.get());
    Body.SetWindowBorder({3, 4, 0, 0});
    // The wallpaper starts at the window's outer corner, 3 left of and 4 above the client area, so
    // the offset is the negated left and top border.
    EXPECT_EQ(Body.Layout().Offset, (TPoint{-3, -4}));

    TDIB D(60, 40, 32, true);
    D.FillRect(Bounds(0, 0, 60, 40), Marker, 256);
    DrawWallPaperDIB(Body.Layout(), D, 60, 40, 256);
    // Client pixel (0, 0) is 3 columns and 4 rows into the wallpaper.
    EXPECT_EQ(SourceColumn(PixelAt(D, 0, 0)), 3);
    EXPECT_EQ(SourceRow(PixelAt(D, 0, 0)), 4);

    TRecordingWindow Host;
    Body.AttachToWindow(Host.Handle, nullptr);
    RECT C;
    GetClientRect(Body.Handle(), &C);
    // 60 - 3 = 57 wide and 40 - 4 = 36 high, as the right and bottom borders are 0.
    EXPECT_EQ(C.right, 57);
    EXPECT_EQ(C.bottom, 36);
    // The border is painted from the wallpaper; the platform's frame never is.
    EXPECT_EQ(SendMessageW(Body.Handle(), WM_NCPAINT, 1, 0), 0);
    Body.SetWindowBorder({0, 0, 0, 0});
    EXPECT_EQ(SendMessageW(Body.Handle(), WM_NCPAINT, 1, 0), 0);
}

TEST_F(Panel, ColourFillFollowsFillAlphaAndOnPaintOwnsTheWholeBackground)
{
    TWPControlForm Body(nullptr);
    Body.SetBounds(0, 0, 20, 10);
    Body.SetParentColor(false);
    Body.SetColor(0x0000FF);   // red
    TRecordingWindow Host;
    Body.AttachToWindow(Host.Handle, nullptr);
    TRecorder R;
    // The last two cases show that a bound OnPaint suppresses both the colour fill and the
    // wallpaper: the recorder only counts and draws nothing, so the marker stays.
    struct Case {
        int FillAlpha;
        bool WithOnPaint;
        bool WithWallPaper;
        uint32_t Expected;
    } Cases[] = {
        {0, false, false, Marker},
        {256, false, false, 0xFFFF0000},
        {256, true, false, Marker},
        {256, true, true, Marker},
    };
    auto WP = CoordinateWallPaper(10, 10);
    for (const Case& C : Cases) {
        Body.FillAlpha = C.FillAlpha;
        Body.OnPaint = C.WithOnPaint ? TNotifyEvent::Bind<&TRecorder::Paint>(&R) : TNotifyEvent{};
        TDIBmp Empty;
        Body.SetWallPaper(C.WithWallPaper ? WP.get() : &Empty);
        // The recorder lives through all the cases, so only the difference belongs to this one.
        int Paints = R.Paints;
        TDIB D(20, 10, 32, false);
        D.FillRect(Bounds(0, 0, 20, 10), Marker, 256);
        PaintControlToDIB(&Body, D, 0, 0);
        EXPECT_EQ(PixelAt(D, 5, 5), C.Expected) << "FillAlpha " << C.FillAlpha << " OnPaint " << C.WithOnPaint;
        EXPECT_EQ(R.Paints - Paints, C.WithOnPaint ? 1 : 0);
    }
}

TEST_F(Panel, ChangeScaleScalesBorderAndOffsetButNotTheWindowBorder)
{
    TWPControl P(nullptr);
    P.SetBorder({5, 5, 7, 7});
    P.SetWindowBorder({3, 4, 0, 0});
    P.ChangeScale(3, 2);
    // Scaling by 3/2 drops the fraction: 5 becomes 7 (from 7.5) and 7 becomes 10 (from 10.5).
    EXPECT_EQ(P.GetBorder(), (TRect{7, 7, 10, 10}));
    // The offset began as (-3, -4); -4.5 is cut towards zero to -4, and -4 becomes exactly -6. The
    // window border it came from stays unscaled.
    EXPECT_EQ(P.Layout().Offset, (TPoint{-4, -6}));
    EXPECT_EQ(P.WindowBorder(), (TRect{3, 4, 0, 0}));
    P.ChangeScale(2, 2);
    // A ratio of one must leave the values already scaled as they are.
    EXPECT_EQ(P.GetBorder(), (TRect{7, 7, 10, 10}));
}

TEST_F(Panel, KeysTheBodyDoesNotConsumeGoOnToTheForeignWindowOnce)
{
    TRecordingWindow Host;
    TWPControlForm Body(nullptr);
    Body.SetBounds(0, 0, 100, 50);
    TRecorder R;
    Body.OnKeyDown = TKeyEvent::Bind<&TRecorder::KeyDown>(&R);
    Body.AttachToWindow(Host.Handle, nullptr);
    HWND H = Body.Handle();

    SendMessageW(H, WM_KEYDOWN, 'A', 1);
    EXPECT_TRUE(Host.Keys.empty()) << "a consumed key stays in the editor";
    SendMessageW(H, WM_KEYDOWN, 'B', 1);
    // The top two bits of the last argument mark a release of a key that was down; in the next
    // message bit 29 says Alt is held.
    SendMessageW(H, WM_KEYUP, 'B', 0xC0000001);
    SendMessageW(H, WM_SYSKEYDOWN, 'C', 0x20000001);
    EXPECT_EQ(Host.Keys, (std::vector<WPARAM>{'B', 'B', 'C'}));
    EXPECT_EQ(Host.Messages, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN}));
    // The release of 'B' adds no entry because only OnKeyDown is bound, whereas the Alt key press
    // does arrive through it.
    EXPECT_EQ(R.KeysSeen, (std::vector<WORD>{'A', 'B', 'C'})) << "each key's events run once";
}

TEST_F(Panel, WheelGoesToTheControlUnderThePointerAndNeverReachesTheForeignWindow)
{
    TRecordingWindow Host(50, 50, 300, 200);
    TWPControlForm Body(nullptr);
    Body.SetBounds(0, 0, 200, 100);
    auto* Probe = new TWheelProbe(&Body, Bounds(10, 10, 50, 30));
    Body.AttachToWindow(Host.Handle, nullptr);
    HWND H = Body.Handle();
    struct Case {
        // Wheel messages carry screen coordinates, so the host's origin of 50, 50 is added. Body
        // point (20, 20) lies in the probe, which spans (10, 10) to (60, 40); (150, 80) lies
        // outside it.
        POINT Screen;
        bool ProbeHandles;
        int ProbeWheels;
    } Cases[] = {
        {{50 + 20, 50 + 20}, true, 1},
        // Not handled there: offered by the handler, then once more as
        // CM_MOUSEWHEEL before the body takes it.
        {{50 + 20, 50 + 20}, false, 2},
        {{50 + 150, 50 + 80}, true, 0},
    };
    for (const Case& C : Cases) {
        Probe->Handles = C.ProbeHandles;
        Probe->Wheels = 0;
        Host.Messages.clear();
        SendMessageW(H, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(C.Screen.x, C.Screen.y));
        EXPECT_EQ(Probe->Wheels, C.ProbeWheels) << C.Screen.x << ", " << C.Screen.y;
        EXPECT_TRUE(Host.Messages.empty()) << "the host saw the wheel";
        // Sent after the probe's count is checked, so it cannot disturb it. The answer is 1 even
        // where the probe declines or is not under the pointer.
        EXPECT_EQ(Body.Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(C.Screen.x, C.Screen.y)), 1);
    }
}

}  // namespace

namespace {

// Child forms that touch the panel's right edge follow it when the panel
// is resized; with wpSnapHResize a sizeable child stretches instead.
TEST_F(Panel, ChildFormsOnTheRightEdgeFollowThePanelsResize)
{
    // The panel grows from 400 to 500. A child at 300 to 400 touches the right edge, so it moves
    // by 100, or with wpSnapHResize widens from 100 to 200. A child at the left edge also widens
    // with that option but stays put without it, and one touching neither edge is unchanged.
    struct Case {
        TRect Child;
        TWPControlOptions ChildOptions;
        TRect Expected;
    } Cases[] = {
        {Bounds(300, 50, 100, 80), 0, Bounds(400, 50, 100, 80)},
        {Bounds(300, 50, 100, 80), wpSnapHResize, Bounds(300, 50, 200, 80)},
        {Bounds(0, 50, 100, 80), wpSnapHResize, Bounds(0, 50, 200, 80)},
        {Bounds(0, 50, 100, 80), 0, Bounds(0, 50, 100, 80)},
        {Bounds(100, 50, 100, 80), wpSnapHResize, Bounds(100, 50, 100, 80)},
    };
    for (const Case& C : Cases) {
        TRecordingWindow Host(0, 0, 600, 400);
        TWPControl P(nullptr);
        P.SetBounds(0, 0, 400, 300);
        P.SetOptions(wpSnapChildren);
        P.SetParentWindow(Host.Handle);
        P.HandleNeeded();
        auto* F = TObject::Create<TCustomWPForm>(nullptr);
        F->SetParent(&P);
        F->ScreenSnap = true;
        F->SetOptions(C.ChildOptions);
        F->SetBoundsRect(C.Child);
        // The child has to be in place against the old 400 edge before this resize, since its
        // contact with that edge decides what happens to it.
        P.SetBounds(0, 0, 500, 300);
        EXPECT_EQ(F->BoundsRect(), C.Expected) << "child at " << C.Child.Left << " options " << C.ChildOptions;
        EXPECT_EQ(P.Width(), 500);
    }
}

}  // namespace
