// What the vector forms promise the controls around them: their children
// leave the tab order while the form is the screen's active control, a
// parent's hide and show reach a form inside it, a border change does not
// let automatic sizing move the body, and a caption bar follows the
// activation level through the bar contract (a minimal bar of the test's
// own, blending its colours as the contract says).
#include "FormsTestSupport.h"

#include "forms/GlassForm.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

class VectorFormContracts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartFormsModules();
        RegisterVectorFormClasses();
    }
    void SetUp() override { SavedFancy = FancyAnimations; }
    void TearDown() override { SetFancyAnimations(SavedFancy); }
    int32_t SavedFancy = 0;
};

std::unique_ptr<TCustomWPForm> MakeHost()
{
    auto H = std::unique_ptr<TCustomWPForm>(TObject::Create<TCustomWPForm>(nullptr));
    H->SetBorderStyle(TFormBorderStyle::bsNone);
    H->SetBounds(80, 80, 400, 300);
    H->ShowNoActivate();
    PumpFor(20);
    return H;
}

TEST_F(VectorFormContracts, AFormThatIsTheActiveControlKeepsItsChildrenOutOfTheTabOrder)
{
    auto Host = MakeHost();
    auto* Inner = TObject::Create<TChildVectorForm>(Host.get());
    Inner->SetParent(Host.get());
    Inner->SetBounds(10, 10, 200, 150);
    auto* InnerEdit = TObject::Create<TCustomControl>(Host.get());
    InnerEdit->SetParent(Inner);
    InnerEdit->SetTabStop(true);
    auto* Beside = TObject::Create<TCustomControl>(Host.get());
    Beside->SetParent(Host.get());
    Beside->SetTabStop(true);

    std::vector<TWinControl*> List;
    Host->GetTabOrderList(List);
    EXPECT_EQ(List, (std::vector<TWinControl*>{Inner, InnerEdit, Beside}));

    Host->SetFocusedControl(Inner);
    ASSERT_EQ(Screen->ActiveControl(), Inner);
    List.clear();
    Host->GetTabOrderList(List);
    EXPECT_EQ(List, (std::vector<TWinControl*>{Inner, Beside})) << "the active form's own controls were listed";

    Host->SetFocusedControl(Beside);
    List.clear();
    Host->GetTabOrderList(List);
    EXPECT_EQ(List, (std::vector<TWinControl*>{Inner, InnerEdit, Beside}));
}

using TShowingChild = TShowingRecorder<TChildVectorForm>;

TEST_F(VectorFormContracts, AParentsHideAndShowReachAFormInsideItAndResetItsLook)
{
    SetFancyAnimations(3);
    auto Host = MakeHost();
    auto* Panel = TObject::Create<TCustomControl>(Host.get());
    Panel->SetParent(Host.get());
    Panel->SetBounds(0, 0, 300, 200);
    auto* Inner = TObject::Create<TShowingChild>(Host.get());
    Inner->SetParent(Panel);
    Inner->SetBounds(10, 10, 200, 150);
    Inner->SetVisible(true);
    PumpFor(20);
    ASSERT_TRUE(Inner->Showing());
    Inner->Seen.clear();
    Inner->Perform(WM_NCACTIVATE, 1, 0);
    ASSERT_EQ(Inner->ActiveLevel(), 1.0f);

    Panel->SetVisible(false);   // the form's own Visible stays true
    EXPECT_FALSE(Inner->Showing());
    EXPECT_EQ(Inner->Seen, (std::vector<WPARAM>{0}));
    EXPECT_EQ(Inner->ActiveLevel(), 0.0f) << "a hidden form's look was not reset";
    Panel->SetVisible(true);
    EXPECT_EQ(Inner->Seen, (std::vector<WPARAM>{0, 1}));
    // A change that leaves the form hidden tells it nothing.
    Inner->SetVisible(false);
    Inner->Seen.clear();
    Panel->SetVisible(false);
    Panel->SetVisible(true);
    EXPECT_TRUE(Inner->Seen.empty());
}

TEST_F(VectorFormContracts, ABorderChangeKeepsTheBodyOfAnAutoSizedForm)
{
    auto F = std::unique_ptr<TVectorForm>(TObject::Create<TVectorForm>(nullptr));
    F->SetBorderStyle(TFormBorderStyle::bsNone);
    F->SetBounds(100, 100, 200, 150);
    F->HandleNeeded();
    F->SetWindowBorder({6, 6, 6, 6});
    auto* Content = TObject::Create<TCustomControl>(F.get());
    Content->SetParent(F.get());
    Content->SetBounds(6, 6, 120, 90);
    F->SetAutoSize(true);
    TRect Body;
    F->GetBodyRect(Body);
    ASSERT_EQ(Body.Width(), 120) << "automatic sizing fits the body to the content";
    ASSERT_EQ(Body.Height(), 90);

    std::vector<TRect> Sizes;
    struct TSizes : TObject {
        std::vector<TRect>* Out;
        TVectorForm* Form;
        void Resized(TObject*) { Out->push_back(Form->BoundsRect()); }
    } Recorder;
    Recorder.Out = &Sizes;
    Recorder.Form = F.get();
    F->OnResize = TNotifyEvent::Bind<&TSizes::Resized>(&Recorder);
    const TRect Before = F->BoundsRect();
    F->SetWindowBorder({16, 16, 16, 16});
    F->GetBodyRect(Body);
    EXPECT_EQ(Body.Width(), 120);
    EXPECT_EQ(Body.Height(), 90);
    // The window grew by the border's change on every side: the body kept
    // its place, and the window never passed through another place.
    const TRect After = InflateRect(Before, 10, 10);
    EXPECT_EQ(F->BoundsRect(), After);
    for (const TRect& S : Sizes)
        EXPECT_TRUE(S == Before || S == After) << "passed through " << S.Left << ", " << S.Top << ", " << S.Width() << " x " << S.Height();
    EXPECT_TRUE(F->AutoSize()) << "automatic sizing comes back on";
    F->OnResize = {};
}

// The least a caption bar does: it keeps the contract's fields and sets
// its look from the activation level as the contract says.
class TMinimalCaptionBar : public TGraphicControl, public ICaptionBar {
public:
    explicit TMinimalCaptionBar(TComponent* AOwner) : TGraphicControl(AOwner) {}
    uint8_t BarStyle = 0, BarOptions = 0;
    uint32_t ActiveBack = 0xFF2050A0, InactiveBack = 0xFF808080;   // colour words
    uint32_t ActiveText = 0xFFFFFFFF, InactiveText = 0xFF303030;
    float Level = -1;
    uint32_t TextColor = 0;
    int Invalidations = 0;

    TControl* BarControl() override { return this; }
    void SetBarCaption(const std::wstring& Text) override { SetCaption(Text); }
    uint32_t ActiveColor() override { return ActiveBack; }
    void SetBarMargins(int L, int T, int R, int B) override { Margins()->SetBounds(L, T, R, B); }
    void SetActivationLevel(float F) override
    {
        Level = F;
        if (BarStyle == 2) {
            PaintAlpha = int(std::lround(std::fabs(F) * 128)) + 128;
        } else {
            if (BarStyle == 0) SetColor(ToFormColor(Mix(InactiveBack, ActiveBack, F)));
            TextColor = Mix(InactiveText, ActiveText, F);
        }
        if (!(BarStyle == 2 && (BarOptions & 1))) {
            ++Invalidations;
            Invalidate();
        }
    }
    static uint32_t Mix(uint32_t A, uint32_t B, float F)
    {
        const int W = int(std::lround(F * 256));
        uint32_t R = 0;
        for (int S = 0; S < 32; S += 8) {
            const int X = int((A >> S) & 0xFF), Y = int((B >> S) & 0xFF);
            R |= uint32_t(X + (Y - X) * W / 256) << S;
        }
        return R;
    }
    static TColor ToFormColor(uint32_t W) { return TColor(((W >> 16) & 0xFF) | (W & 0xFF00) | ((W & 0xFF) << 16)); }
};

TEST_F(VectorFormContracts, TheCaptionBarBlendsItsLookWithTheActivationLevel)
{
    SetFancyAnimations(3);
    struct Case {
        uint8_t Style, Options;
    } Cases[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << "style " << int(K.Style) << ", options " << int(K.Options));
        auto F = std::unique_ptr<TVectorForm>(TObject::Create<TVectorForm>(nullptr));
        F->SetBorderStyle(TFormBorderStyle::bsNone);
        F->SetBounds(100, 100, 200, 150);
        auto* Bar = TObject::Create<TMinimalCaptionBar>(F.get());
        Bar->SetParent(F.get());
        Bar->SetBounds(0, 0, 200, 20);
        Bar->BarStyle = K.Style;
        Bar->BarOptions = K.Options;
        const TColor StartColor = Bar->Color();
        F->CaptionBar = Bar;
        F->HandleNeeded();
        F->SetCaption(L"Tools");
        EXPECT_EQ(Bar->Caption(), L"Tools");

        // Wanted active, the level starting from 0: one step of 150 ms of
        // the 300 ms rise takes it to 1 - sqrt(0.01) = 0.9.
        F->Perform(WM_NCACTIVATE, 1, 0);
        F->Perform(CM_SHOWINGCHANGED, 0, 0);
        ASSERT_EQ(F->ActiveLevel(), 0.0f);
        Bar->Invalidations = 0;
        F->AnimationStep(150);
        const float L = F->ActiveLevel();
        ASSERT_NEAR(L, 0.9f, 1e-4);
        EXPECT_EQ(Bar->Level, L) << "the bar did not get the form's level";
        const int W = int(std::lround(L * 256));
        if (K.Style == 2) {
            EXPECT_EQ(Bar->PaintAlpha, int(std::lround(L * 128)) + 128);
            EXPECT_EQ(Bar->Color(), StartColor) << "a translucent bar keeps its colour";
        } else {
            EXPECT_EQ(Bar->TextColor, TMinimalCaptionBar::Mix(Bar->InactiveText, Bar->ActiveText, L));
            if (K.Style == 0) {
                EXPECT_EQ(Bar->Color(), TMinimalCaptionBar::ToFormColor(TMinimalCaptionBar::Mix(Bar->InactiveBack, Bar->ActiveBack, L)));
                // Red 0x80 -> 0x20, green 0x80 -> 0x50, blue 0x80 -> 0xA0.
                EXPECT_EQ(uint32_t(Bar->Color()) & 0xFF, uint32_t(0x80 + (0x20 - 0x80) * W / 256));
            } else {
                EXPECT_EQ(Bar->Color(), StartColor);
            }
        }
        EXPECT_EQ(Bar->Invalidations, K.Style == 2 && (K.Options & 1) ? 0 : 1);

        // Deactivated, it falls back to 0 (jumps without a timer).
        F->Perform(WM_NCACTIVATE, 0, 0);
        EXPECT_EQ(Bar->Level, 0.0f);
        if (K.Style == 0) {
            EXPECT_EQ(Bar->Color(), TMinimalCaptionBar::ToFormColor(Bar->InactiveBack));
        }
        F->CaptionBar = nullptr;
    }
}

}  // namespace
