// The vector and glass forms on real windows under Wine: moving and sizing
// by real drags on the body and the border band, the modal forms' frame
// click and their mouse hook, the tablet query at negative coordinates,
// the showing notification, the activation levels and the glass decisions.
#include "FormsTestSupport.h"
#include "support/Input.h"

#include "forms/GlassForm.h"
#include "graphics/DIBVector.h"
#include "system/OptionalFunctions.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Lets the input reach the windows.
void Settle(DWORD Ms = 40)
{
    PumpFor(Ms);
}

// A left drag from (X0, Y0) by (DX, DY) in a few steps.
void Drag(int X0, int Y0, int DX, int DY, bool Shift = false)
{
    MoveMouseTo(X0, Y0);
    Settle();
    MouseButton(MOUSEEVENTF_LEFTDOWN);
    Settle();
    if (Shift) Key(VK_SHIFT, true);
    for (int I = 1; I <= 4; ++I) {
        MoveMouseTo(X0 + DX * I / 4, Y0 + DY * I / 4);
        Settle(20);
    }
    MouseButton(MOUSEEVENTF_LEFTUP);
    if (Shift) Key(VK_SHIFT, false);
    Settle();
}

template <class F = TVectorForm>
std::unique_ptr<F> MakeVectorForm(TRect Bounds, TRect Border = {6, 6, 6, 6})
{
    auto Form = std::unique_ptr<F>(TObject::Create<F>(nullptr));
    Form->SetBorderStyle(TFormBorderStyle::bsNone);
    Form->SetBoundsRect(Bounds);
    Form->HandleNeeded();
    Form->SetWindowBorder(Border);
    Form->SetBoundsRect(Bounds);
    return Form;
}

// Composition as the slot answers it.
bool CompositionOn = false;
HRESULT WINAPI FakeComposition(BOOL* Enabled)
{
    *Enabled = CompositionOn;
    return S_OK;
}
std::vector<MARGINS> GlassCalls;
HRESULT WINAPI RecordGlass(HWND, const MARGINS* M)
{
    GlassCalls.push_back(*M);
    return S_OK;
}

class VectorForms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartFormsModules();
        RegisterVectorFormClasses();
    }
    void SetUp() override
    {
        SavedFancy = FancyAnimations;
        SavedFactory = DIBVectorFactory;
        DIBVectorFactory = AggCreateInstance;
        TOptionalFunctions F = OptionalFunctions;
        F.DwmIsCompositionEnabled = &FakeComposition;
        F.DwmExtendFrameIntoClientArea = &RecordGlass;
        Saved = ReplaceOptionalFunctions(F);
        CompositionOn = false;
        GlassCalls.clear();
    }
    void TearDown() override
    {
        ReplaceOptionalFunctions(Saved);
        GlassFormFlags = 0;
        DIBVectorFactory = SavedFactory;
        SetFancyAnimations(SavedFancy);
        MouseButton(MOUSEEVENTF_LEFTUP);
        Key(VK_SHIFT, false);
        Settle();
    }
    TOptionalFunctions Saved;
    AggCreateInstanceProc SavedFactory = nullptr;
    int32_t SavedFancy = 0;
};

TEST_F(VectorForms, ZonesOfTheBorderBandAndTheBody)
{
    struct Case {
        TRect MinMax;
        TWPControlOptions Extra;
        POINT At;   // client = window coordinates
        int Zone;
    } Cases[] = {
        {{0, 0, 8192, 8192}, 0, {100, 75}, 0},
        {{0, 0, 8192, 8192}, wpNoMoveFromClient, {100, 75}, -2},
        {{0, 0, 8192, 8192}, 0, {2, 75}, WMSZ_LEFT},
        {{0, 0, 8192, 8192}, 0, {197, 75}, WMSZ_RIGHT},
        {{0, 0, 8192, 8192}, 0, {100, 2}, WMSZ_TOP},
        {{0, 0, 8192, 8192}, 0, {100, 147}, WMSZ_BOTTOM},
        {{0, 0, 8192, 8192}, 0, {2, 2}, WMSZ_TOPLEFT},
        {{0, 0, 8192, 8192}, 0, {197, 2}, WMSZ_TOPRIGHT},
        {{0, 0, 8192, 8192}, 0, {2, 147}, WMSZ_BOTTOMLEFT},
        {{0, 0, 8192, 8192}, 0, {197, 147}, WMSZ_BOTTOMRIGHT | 256},
        // Along the band, the corner zones reach 12 pixels into the body's span.
        {{0, 0, 8192, 8192}, 0, {17, 2}, WMSZ_TOPLEFT},
        {{0, 0, 8192, 8192}, 0, {18, 2}, WMSZ_TOP},
        // Fixed width: the side band moves; the top band sizes only vertically.
        {{188, 0, 188, 8192}, 0, {2, 75}, 0},
        {{188, 0, 188, 8192}, 0, {2, 2}, WMSZ_TOP},
        // Fixed in both: all of it moves.
        {{188, 138, 188, 138}, 0, {2, 2}, 0},
    };
    for (const Case& C : Cases) {
        auto F = MakeVectorForm(Bounds(100, 100, 200, 150));
        F->SetDirectMinMax(C.MinMax);
        F->SetOptions(F->Options() | C.Extra);
        EXPECT_EQ(F->GetZone(C.At.x, C.At.y), C.Zone) << C.At.x << "," << C.At.y;
        // The whole window is client area.
        EXPECT_EQ(SendMessageW(F->Handle(), WM_NCHITTEST, 0, MAKELPARAM(100 + C.At.x, 100 + C.At.y)), HTCLIENT);
    }
}

TEST_F(VectorForms, RealDragsOnTheBodyMoveTheFormPastTheThresholdAndSnapToTheWorkArea)
{
    auto F = MakeVectorForm(Bounds(200, 200, 200, 150));
    F->ScreenSnap = true;
    F->Show();
    Settle();
    ASSERT_TRUE(IsWindowVisible(F->Handle()));

    // Less than the drag threshold: nothing moves.
    const int Small = std::max(1, DragThreshold - 1);
    Drag(300, 275, Small, 0);
    EXPECT_EQ(F->Left(), 200);
    EXPECT_EQ(F->Top(), 200);
    EXPECT_EQ(F->DragState(), dsIdle);

    Drag(300, 275, 50, 40);
    EXPECT_EQ(F->Left(), 250);
    EXPECT_EQ(F->Top(), 240);

    // Within the snap distance of the work area's left edge.
    RECT Work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    Drag(300, 275, Work.left + 5 - 250, 0);
    EXPECT_EQ(F->Left(), Work.left);
    EXPECT_EQ(F->Top(), 240);

    // wpNoMoveFromClient: a press inside the body starts nothing.
    F->SetOptions(F->Options() | wpNoMoveFromClient);
    Drag(Work.left + 100, 300, 60, 60);
    EXPECT_EQ(F->Left(), Work.left);
    EXPECT_EQ(F->Top(), 240);
}

TEST_F(VectorForms, RealDragsOnTheBorderBandSizeTheForm)
{
    struct Case {
        const char* Name;
        POINT Press;   // window coordinates
        int DX, DY;
        bool Shift;
        TRect Expected;
    } Cases[] = {
        {"right edge", {197, 75}, 30, 10, false, {200, 200, 430, 350}},
        {"left edge", {2, 75}, -20, 10, false, {180, 200, 400, 350}},
        {"bottom edge", {100, 147}, 10, 25, false, {200, 200, 400, 375}},
        {"top edge", {100, 2}, 10, -30, false, {200, 170, 400, 350}},
        {"bottom-right corner", {197, 147}, 40, 20, false, {200, 200, 440, 370}},
        {"top-left corner", {2, 2}, 20, 10, false, {220, 210, 400, 350}},
        // Shift: the height follows the width.
        {"bottom-right corner with Shift", {197, 147}, 40, 0, true, {200, 200, 440, 440}},
        {"top-right corner with Shift", {197, 2}, 20, 0, true, {200, 130, 420, 350}},
    };
    for (const Case& C : Cases) {
        auto F = MakeVectorForm(Bounds(200, 200, 200, 150));
        F->Show();
        Settle();
        Drag(200 + C.Press.x, 200 + C.Press.y, C.DX, C.DY, C.Shift);
        EXPECT_EQ(F->BoundsRect(), C.Expected) << C.Name;
        EXPECT_EQ(F->DragState(), dsIdle) << C.Name;
        EXPECT_EQ(F->Cursor(), crDefault) << C.Name;
        // The restored size is taken once the drag has ended.
        EXPECT_EQ(F->RestoredSize().X, C.Expected.Width() - 12) << C.Name;
    }
}

TEST_F(VectorForms, SizingByDragKeepsTheSizeLimitsAndTheGrid)
{
    auto F = MakeVectorForm(Bounds(200, 200, 200, 150));
    F->SetMinMax({150, 100, 250, 8192});
    F->SetSizingSnap({10, 1});
    F->Show();
    Settle();
    Drag(397, 275, 200, 0);
    EXPECT_EQ(F->Width(), 250 + 12);
    Drag(200 + F->Width() - 3, 275, -84, 0);
    // Body 250 - 84 = 166 rounds to the grid above the minimum: 170.
    EXPECT_EQ(F->Width(), 170 + 12);
}

// The packed point of the tablet query is signed: a form left of the
// primary monitor gets the same answers as one right of it.
TEST_F(VectorForms, TabletQueryTakesNegativeCoordinates)
{
    auto F = MakeVectorForm(Bounds(-150, 100, 200, 150));
    ASSERT_EQ(F->Left(), -150);
    struct Case {
        int X, Y;
        LRESULT Expected;
    } Cases[] = {
        {-100, 175, 0},            // body: the system decides
        {-148, 175, 0x198319},     // left band: sizing, no system gestures
        {-100, 102, 0x198319},     // top band
        {47, 248, 0x198319},       // bottom-right corner
    };
    for (const Case& C : Cases) {
        const LPARAM P = MAKELPARAM(WORD(int16_t(C.X)), WORD(int16_t(C.Y)));
        EXPECT_EQ(SendMessageW(F->Handle(), 0x2CC, 0, P), C.Expected) << C.X << "," << C.Y;
    }
}

// A window of this thread with a caption, which the modal loop does not
// disable because it is made while the loop runs.
struct TCaptionWindow {
    TCaptionWindow()
    {
        static bool Registered = false;
        if (!Registered) {
            WNDCLASSW C{};
            C.lpfnWndProc = &Proc;
            C.hInstance = GetModuleHandleW(nullptr);
            C.lpszClassName = L"CaptionTestWindow";
            RegisterClassW(&C);
            Registered = true;
        }
        Handle = CreateWindowExW(0, L"CaptionTestWindow", L"other", WS_OVERLAPPEDWINDOW, 600, 300, 300, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(Handle, SW_SHOWNOACTIVATE);
    }
    ~TCaptionWindow() { DestroyWindow(Handle); }
    // No system menu on the right click: its loop would outlive the test.
    static LRESULT CALLBACK Proc(HWND W, UINT Msg, WPARAM WP, LPARAM LP)
    {
        if (Msg == WM_NCRBUTTONDOWN || Msg == WM_NCRBUTTONUP || Msg == WM_CONTEXTMENU) return 0;
        return DefWindowProcW(W, Msg, WP, LP);
    }
    POINT CaptionPoint() const
    {
        RECT R;
        GetWindowRect(Handle, &R);
        return {(R.left + R.right) / 2, R.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    }
    HWND Handle = nullptr;
};

struct TModalScript {
    static inline std::vector<HHOOK> Hooks;
    static inline bool RightClick = false;
    static inline bool Reactivate = false;
    static inline TUnpaintedWPForm* Form = nullptr;
    static inline LRESULT CaptionHit = 0;
    static inline int Ticks = 0;

    static void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD)
    {
        ++Ticks;
        Hooks.push_back(ModalMouseHook());
        if (Ticks == 1 && Reactivate) {
            // Away and back: a second activation at modal level 1.
            TCaptionWindow Other;
            SetActiveWindow(Other.Handle);
            Settle(20);
            SetActiveWindow(Form->Handle());
            Settle(20);
            Hooks.push_back(ModalMouseHook());
        }
        if (Ticks == 1 && RightClick) {
            TCaptionWindow Other;
            const POINT P = Other.CaptionPoint();
            CaptionHit = SendMessageW(Other.Handle, WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y));
            MoveMouseTo(P.x, P.y);
            Settle();
            MouseButton(MOUSEEVENTF_RIGHTDOWN);
            MouseButton(MOUSEEVENTF_RIGHTUP);
            Settle(80);
        }
        // Whatever happened, the loop ends.
        if (Ticks >= 3 && Form->ModalResult() == mrNone) Form->SetModalResult(mrOk);
    }

    static TModalResult Run(TUnpaintedWPForm* F, bool Click, bool Again)
    {
        Hooks.clear();
        Ticks = 0;
        CaptionHit = 0;
        RightClick = Click;
        Reactivate = Again;
        Form = F;
        const UINT_PTR Id = SetTimer(nullptr, 0, 50, &Step);
        const TModalResult R = F->ShowModal();
        KillTimer(nullptr, Id);
        return R;
    }
};

TEST_F(VectorForms, ARightClickOnAnotherWindowsCaptionEndsTheModalFormAndTheHookGoesWithIt)
{
    auto F = std::unique_ptr<TUnpaintedWPForm>(TObject::Create<TUnpaintedWPForm>(nullptr));
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(100, 100, 200, 150);
    EXPECT_EQ(TModalScript::Run(F.get(), true, false), mrCancel);
    EXPECT_EQ(TModalScript::CaptionHit, HTCAPTION);
    ASSERT_FALSE(TModalScript::Hooks.empty());
    const HHOOK H = TModalScript::Hooks.front();
    EXPECT_NE(H, nullptr);
    EXPECT_EQ(ModalMouseHook(), nullptr);
    // Removed for good: the system no longer knows it.
    EXPECT_FALSE(UnhookWindowsHookEx(H));

    // Without close flag bit 0 the click leaves the loop alone.
    F->CloseFlags = 0;
    EXPECT_EQ(TModalScript::Run(F.get(), true, false), mrOk);
    EXPECT_EQ(ModalMouseHook(), nullptr);
}

TEST_F(VectorForms, ASecondActivationInTheModalLoopKeepsTheOneHook)
{
    auto F = std::unique_ptr<TUnpaintedWPForm>(TObject::Create<TUnpaintedWPForm>(nullptr));
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(100, 100, 200, 150);
    EXPECT_EQ(TModalScript::Run(F.get(), false, true), mrOk);
    ASSERT_GE(TModalScript::Hooks.size(), 2u);
    const HHOOK First = TModalScript::Hooks.front();
    ASSERT_NE(First, nullptr);
    for (HHOOK H : TModalScript::Hooks) EXPECT_EQ(H, First);
    EXPECT_EQ(ModalMouseHook(), nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(First));
}

TEST_F(VectorForms, ShowingChangesAreNotifiedAndResetTheLook)
{
    SetFancyAnimations(3);
    auto F = MakeVectorForm<TShowingRecorder<TVectorForm>>(Bounds(100, 100, 200, 150));
    F->Show();
    Settle();
    F->Show();
    F->Perform(WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(F->ActiveLevel(), 1.0f) << "without a running timer the level goes to its end at once";
    F->Hide();
    Settle();
    EXPECT_EQ(F->Seen, (std::vector<WPARAM>{1, 0}));
    EXPECT_EQ(F->ActiveLevel(), 0.0f);
    EXPECT_EQ(F->ShowProgress(), 1.0f);
}

TEST_F(VectorForms, LevelsMoveExponentiallyTowardsTheirTargets)
{
    SetFancyAnimations(3);
    auto F = MakeVectorForm(Bounds(100, 100, 200, 150));
    F->Perform(WM_NCACTIVATE, 1, 0);
    ASSERT_EQ(F->ActiveLevel(), 1.0f);
    // Not showing resets the level; the form still wants to look active.
    F->Perform(CM_SHOWINGCHANGED, 0, 0);
    ASSERT_EQ(F->ActiveLevel(), 0.0f);
    F->AnimationStep(150);
    EXPECT_NEAR(F->ActiveLevel(), 1 - std::sqrt(0.01), 1e-4);   // half the rise time
    F->AnimationStep(150);
    EXPECT_NEAR(F->ActiveLevel(), 0.99, 1e-4);
    F->AnimationStep(300);
    EXPECT_EQ(F->ActiveLevel(), 1.0f) << "within 1/4096 of the end it is the end";
    F->Perform(WM_NCACTIVATE, 0, 0);
    EXPECT_EQ(F->ActiveLevel(), 0.0f);
}

TEST_F(VectorForms, BodyRingAndGripArePaintedInTheirColours)
{
    auto F = MakeVectorForm(Bounds(100, 100, 200, 150));
    F->SetColor(TColor(0x00402010));   // red 0x10, green 0x20, blue 0x40
    F->Style = fsFlat;
    F->ShowNoActivate();
    TDIB D(200, 150, 32, false);
    D.FillRect(Bounds(0, 0, 200, 150), 0xFFFF00FF, 256);
    PaintControlToDIB(F.get(), D, 0, 0);
    // Inactive: the body lightened by 4 per channel.
    EXPECT_EQ(PixelAt(D, 100, 75), 0xFF142444u);
    EXPECT_EQ(F->BorderColor(), 0xFF142444u);
    // The ring: darker than the body.
    const uint32_t Ring = PixelAt(D, 0, 75);
    EXPECT_LT(Ring & 0xFF, 0x44u);
    EXPECT_NE(Ring, 0xFFFF00FFu);
    // The grip in the body's bottom-right corner differs from the body.
    EXPECT_NE(PixelAt(D, 198, 148), 0xFF142444u);
    EXPECT_NE(PixelAt(D, 198, 148), 0xFFFF00FFu);
}

TEST_F(VectorForms, GlassComesOnlyWithCompositionAndTheSetting)
{
    struct Case {
        bool Glass;   // TBaseGlassForm, else TVectorForm
        bool Composition;
        int Flags;
        bool Expected;
    } Cases[] = {
        {false, true, 0, false}, {false, true, 2, true},  {false, false, 2, false}, {false, true, 1, false},
        {true, true, 0, true},   {true, false, 0, false},
    };
    SetFancyAnimations(3);
    for (const Case& C : Cases) {
        CompositionOn = C.Composition;
        GlassFormFlags = C.Flags;
        GlassCalls.clear();
        std::unique_ptr<TVectorForm> F;
        if (C.Glass) F = MakeVectorForm<TBaseGlassForm>(Bounds(100, 100, 200, 150));
        else F = MakeVectorForm(Bounds(100, 100, 200, 150));
        F->UpdateGlass(false);
        EXPECT_EQ((F->FrameState() & vfGlassInFrame) != 0, C.Expected) << C.Glass << C.Composition << C.Flags;
        if (C.Expected) {
            ASSERT_FALSE(GlassCalls.empty());
            const MARGINS& M = GlassCalls.back();
            if (C.Glass) EXPECT_EQ(M.cxLeftWidth, -1);
            else EXPECT_EQ(M.cyTopHeight, 6);
            // An inactive body over glass lets a little of it through.
            EXPECT_EQ(F->BorderOpacity(), 250 - 8);
        }
    }
}

TEST_F(VectorForms, AGlassFormAtOpacity128HalvesAlphaOnlyWithComposition)
{
    for (bool On : {true, false}) {
        CompositionOn = On;
        auto F = MakeVectorForm<TBaseGlassForm>(Bounds(100, 100, 120, 80));
        F->SetColor(TColor(0x00808080));
        F->SetOpacity(128);
        F->ShowNoActivate();
        TDIB D(120, 80, 32, false);
        PaintControlToDIB(F.get(), D, 0, 0);
        for (POINT P : {POINT{0, 0}, POINT{60, 40}, POINT{119, 79}}) {
            const uint32_t Pixel = *reinterpret_cast<uint32_t*>(D.ScanLine(P.y) + P.x * 4);
            EXPECT_EQ(Pixel >> 24, On ? 128u : 255u) << On;
        }
    }
}

// WM_GESTURE never arrives under Wine: the gestures go to DoGesture with
// their records as the window procedure would hand them over.
TEST_F(VectorForms, GesturesPanMoveOrSizeAndTwoFingerTapsMaximizeOrClose)
{
    {
        auto F = MakeVectorForm(Bounds(200, 200, 300, 150));
        F->Show();
        Settle();
        EXPECT_TRUE(F->DoGesture({GID_PAN, GF_BEGIN, {350, 275}, 0}));
        F->DoGesture({GID_PAN, 0, {370, 285}, 0});
        F->DoGesture({GID_PAN, GF_END, {380, 295}, 0});
        EXPECT_EQ(F->BoundsRect(), Bounds(230, 220, 300, 150)) << "a pan in the middle third moves";
        EXPECT_EQ(F->DragState(), dsIdle);
    }
    {
        auto F = MakeVectorForm(Bounds(200, 200, 300, 150));
        F->Show();
        Settle();
        F->DoGesture({GID_PAN, GF_BEGIN, {220, 275}, 0});
        F->DoGesture({GID_PAN, GF_END, {200, 265}, 0});
        EXPECT_EQ(F->BoundsRect(), TRect(180, 190, 500, 350)) << "a pan in the left third sizes from the top-left";
    }
    {
        auto F = MakeVectorForm(Bounds(200, 200, 300, 150));
        F->Show();
        Settle();
        EXPECT_TRUE(F->DoGesture({GID_TWOFINGERTAP, 0, {350, 275}, 60}));
        EXPECT_TRUE(F->Maximized());
        F->DoGesture({GID_TWOFINGERTAP, 0, {350, 275}, 60});
        EXPECT_FALSE(F->Maximized());
        // A limited form does not maximize; fingers far apart close it.
        F->SetMinMax({0, 0, 1000, 1000});
        F->DoGesture({GID_TWOFINGERTAP, 0, {350, 275}, 60});
        EXPECT_FALSE(F->Maximized());
        F->DoGesture({GID_TWOFINGERTAP, 0, {350, 275}, 300});
        Settle();
        EXPECT_FALSE(F->Visible());
    }
}

TEST_F(VectorForms, AChildFormsActivationDeactivatesItsSiblings)
{
    auto Parent = std::unique_ptr<TVectorForm>(TObject::Create<TVectorForm>(nullptr));
    Parent->SetBorderStyle(TFormBorderStyle::bsNone);
    Parent->SetBounds(50, 50, 600, 400);
    Parent->Show();
    Settle();
    auto* A = TObject::Create<TChildVectorForm>(Parent.get());
    auto* B = TObject::Create<TChildVectorForm>(Parent.get());
    for (auto [F, X] : {std::pair{A, 10}, std::pair{B, 250}}) {
        F->SetBorderStyle(TFormBorderStyle::bsNone);
        F->SetParent(Parent.get());
        F->SetBounds(X, 10, 200, 150);
        F->Show();
    }
    Settle();
    EXPECT_TRUE(A->TabStop());
    EXPECT_TRUE(A->Options() & wpNoFlickerSizing);
    A->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(A->Active());
    B->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(B->Active());
    EXPECT_FALSE(A->Active());
    // Maximized inside the parent it follows all four sides.
    B->Perform(WM_SIZE, SIZE_MAXIMIZED, 0);
    EXPECT_EQ(B->Anchors(), TAnchors(akLeft | akTop | akRight | akBottom));
    B->Perform(WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(B->Anchors(), TAnchors(akLeft | akTop));
}

// A caption bar as the forms see it: it records what they tell it.
class TRecordingBar : public ICaptionBar {
public:
    TControl* BarControl() override { return nullptr; }
    void SetBarCaption(const std::wstring& Text) override { Caption = Text; }
    void SetActivationLevel(float Level) override { Levels.push_back(Level); }
    uint32_t ActiveColor() override { return 0xFF336699; }
    void SetBarMargins(int, int, int, int) override {}
    std::wstring Caption;
    std::vector<float> Levels;
};

TEST_F(VectorForms, TheWallpaperFormPaintsItsColourAndTellsItsCaptionBar)
{
    auto F = std::unique_ptr<TWPForm>(TObject::Create<TWPForm>(nullptr));
    TRecordingBar Bar;
    F->CaptionBar = &Bar;
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(100, 100, 120, 80);
    F->SetColor(TColor(0x00302010));
    F->ShowNoActivate();
    Settle();
    F->SetCaption(L"Tool window");
    EXPECT_EQ(Bar.Caption, L"Tool window");
    F->Perform(WM_NCACTIVATE, 1, 0);
    F->Perform(WM_NCACTIVATE, 0, 0);
    ASSERT_GE(Bar.Levels.size(), 2u);
    EXPECT_EQ(Bar.Levels[Bar.Levels.size() - 2], 1.0f);
    EXPECT_EQ(Bar.Levels.back(), 0.0f);
    TDIB D(120, 80, 32, false);
    D.FillRect(Bounds(0, 0, 120, 80), 0xFFFF00FF, 256);
    PaintControlToDIB(F.get(), D, 0, 0);
    EXPECT_EQ(PixelAt(D, 60, 40), 0xFF102030u);
    EXPECT_EQ(PixelAt(D, 0, 0), 0xFF102030u);
    F->CaptionBar = nullptr;
}

}  // namespace
