// TQuickFont's parameters, name resolution, the presets and the installed-
// fonts table, against a fake engine font whose answers the test chooses.
#include "support/TextFixtures.h"

#include "text/AnimationTimer.h"
#include "text/QuickFont_Util.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace texttest;

namespace {

// Checks TQuickFont through FakeEngine, whose static fields hold the answers to give and record
// the last job, path and parameters received. The engine table, installed fonts, presets and hooks
// are globals, so the fixture binds the fake and clears the installed fonts before a test, then
// empties both tables after it. Tests that resolve names first build a FontLayout with its
// presets, and then touch files or replace tables as the case needs. Fallback and timer calls go
// to two further fakes that count in static members.
class QuickFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngine::Bind();
        SystemFonts.clear();
    }
    void TearDown() override
    {
        SystemFonts.clear();
        FontCache = {};
    }
};

// The handler is a plain function pointer with no captures, so the count lives in a global that a
// test sets to zero before it counts.
int Changes = 0;
void CountChange(void*, TObject*) { ++Changes; }

TEST_F(QuickFontTest, DefaultsAndTheParameterBlock)
{
    FontLayout L;
    L.BuildPresets();
    TQuickFont F;
    EXPECT_EQ(F.Name(), "arial");
    EXPECT_EQ(F.FileName(), L.SystemFolder() + "arial.ttf");
    EXPECT_EQ(F.Height(), 16.0f);
    // Size is in points at 96 dpi, three quarters of the height: 16 x 72 / 96 = 12.
    EXPECT_EQ(F.Size(), 12.0f);
    EXPECT_EQ(F.Color(), -1);
    EXPECT_EQ(F.YSpacing, 1.0);
    EXPECT_EQ(F.MaxXSpacing, 8.0);
    // The block as the library reads it, byte for byte.
    const auto& P = F.Params();
    // Copying the bytes out checks the fixed offsets themselves, which reading the struct's
    // members would not: a reordered or padded field shifts the values and fails here.
    uint8_t Bytes[36];
    std::memcpy(Bytes, &P, 36);
    float H, A, S;
    std::memcpy(&H, Bytes + 4, 4);
    std::memcpy(&A, Bytes + 8, 4);
    std::memcpy(&S, Bytes + 24, 4);
    EXPECT_EQ(H, 16.0f);
    EXPECT_EQ(A, 1.0f);
    EXPECT_EQ(S, 1.0f);
    EXPECT_EQ(Bytes[28], QFF_Default);
    EXPECT_EQ(Bytes[30], QFH_Default);
    // The OR is zero only if all four bytes are zero.
    EXPECT_EQ(Bytes[0] | Bytes[1] | Bytes[2] | Bytes[3], 0);

    // The constructor that takes an owner leaves the name empty, where the default one starts with
    // arial; the height is 16 either way.
    TQuickFont Own(static_cast<TObject*>(nullptr));
    EXPECT_EQ(Own.Name(), "");
    EXPECT_EQ(Own.Height(), 16.0f);
}

TEST_F(QuickFontTest, HeightAndSizeAreClampedNeverRejected)
{
    // The sign is dropped and the height held to 1..1000. A size is first turned into a height by
    // 4/3: 7.5 becomes 10, while 0.1 becomes 0.13 and is raised to 1.
    struct Case {
        bool Size;
        float Value;
        float Height;
    } const Cases[] = {
        {false, -20, 20}, {false, 0.5f, 1}, {false, 5000, 1000}, {false, 1000, 1000}, {false, 1, 1},
        {true, 9, 12},    {true, -9, 12},   {true, 0.1f, 1},     {true, 1e6f, 1000},  {true, 7.5f, 10},
    };
    for (const Case& C : Cases) {
        // A new font starts at 16, which no case expects, so a setter that did nothing would fail.
        TQuickFont F;
        if (C.Size)
            F.SetSize(C.Value);
        else
            F.SetHeight(C.Value);
        EXPECT_EQ(F.Height(), C.Height) << (C.Size ? "Size " : "Height ") << C.Value;
    }
}

TEST_F(QuickFontTest, SettersNotifyOnlyOnChange)
{
    TQuickFont F;
    Changes = 0;
    F.OnChange = TNotifyEvent{nullptr, CountChange};
    F.Realize();
    ASSERT_FALSE(F.Dirty());

    // The steps share one font and run in order, so "same" means equal to the value left by the
    // steps before. Colour raises the event but leaves the engine font valid, while weight and
    // hinting make it stale. NaN differs even from itself, so setting it twice counts twice.
    // XSpacing is a public field with no setter, so nothing can notify.
    struct Step {
        const char* What;
        void (*Apply)(TQuickFont&);
        int Events;
        bool Dirty;
    } const Steps[] = {
        {"same height", [](TQuickFont& F) { F.SetHeight(16); }, 0, false},
        {"same size", [](TQuickFont& F) { F.SetSize(12); }, 0, false},
        {"same aspect", [](TQuickFont& F) { F.SetAspect(1); }, 0, false},
        {"same filter", [](TQuickFont& F) { F.SetFilter(QFF_Default); }, 0, false},
        {"negative weight aspect is 0, as before", [](TQuickFont& F) { F.SetWeightAspect(-3); }, 0, false},
        {"same colour", [](TQuickFont& F) { F.SetColor(-1); }, 0, false},
        {"new colour keeps the engine font", [](TQuickFont& F) { F.SetColor(0x123456); }, 1, false},
        {"new weight", [](TQuickFont& F) { F.SetWeight(0.5f); }, 1, true},
        {"new hinting", [](TQuickFont& F) { F.SetHinting(QFH_LCD); }, 1, true},
        {"NaN italic counts as a change", [](TQuickFont& F) { F.SetItalic(std::numeric_limits<float>::quiet_NaN()); }, 1, true},
        {"NaN again still counts", [](TQuickFont& F) { F.SetItalic(std::numeric_limits<float>::quiet_NaN()); }, 1, true},
        {"plain spacing field", [](TQuickFont& F) { F.XSpacing = 3; }, 0, false},
    };
    for (const Step& S : Steps) {
        // Realizing clears the dirty flag left by the previous step, so the flag checked below
        // belongs to this step alone. The event count is reset for the same reason.
        F.Realize();
        Changes = 0;
        S.Apply(F);
        EXPECT_EQ(Changes, S.Events) << S.What;
        EXPECT_EQ(F.Dirty(), S.Dirty) << S.What;
    }
}

TEST_F(QuickFontTest, EngineFontIsAcquiredOnlyAfterAChange)
{
    FontLayout L;
    L.BuildPresets();
    {
        // The inner scope ends the font's life before the last check, so that the release made by
        // its destructor can be counted.
        TQuickFont F;
        F.SetName("P_Normal");
        int32_t W, H;
        F.TextExtent(u"abc", W, H);
        F.TextExtent(u"abc", W, H);
        F.SetColor(0xFF);
        F.TextExtent(u"abc", W, H);
        // Three measurements and a colour change share one engine font, because colour is not
        // among the parameters it was acquired with.
        EXPECT_EQ(FakeEngine::Acquired, 1);
        EXPECT_EQ(FakeEngine::LastPath, L.SharedFontsFolder() + "OpenSans-Regular.ttf");
        EXPECT_EQ(FakeEngine::LastParams.Height, 11.0f);
        F.SetHeight(30);
        F.TextExtent(u"abc", W, H);
        EXPECT_EQ(FakeEngine::Acquired, 2);
        // The old engine font is given back when the changed height brings in a new one; the
        // second is released with the TQuickFont, which makes 2 at the end.
        EXPECT_EQ(FakeEngine::Released, 1);
        EXPECT_EQ(FakeEngine::LastParams.Height, 30.0f);
    }
    EXPECT_EQ(FakeEngine::Released, 2);
}

TEST_F(QuickFontTest, TextExtentRoundsAsTheToolkitLaysOut)
{
    // Both results round half to even, but the width has 0.5 added first. So 10.0 becomes 10.5 and
    // gives 10, while 11.0 becomes 11.5 and gives 12. The height is rounded as it is: 13.5 gives
    // 14 and 12.5 gives 12.
    struct Case {
        double X2, Y2;
        int32_t W, H;
    } const Cases[] = {
        {10.2, 13.5, 11, 14}, {10.0, 12.5, 10, 12}, {11.0, 11.0, 12, 11}, {0, 0, 0, 0}, {10.5, 14.5, 11, 14},
    };
    TQuickFont F;
    for (const Case& C : Cases) {
        FakeEngine::X1 = 3;   // ignored by TextExtent
        FakeEngine::Y1 = 2;
        FakeEngine::X2 = C.X2;
        FakeEngine::Y2 = C.Y2;
        int32_t W = -1, H = -1;
        F.TextExtent(u"x", W, H);
        EXPECT_EQ(W, C.W) << C.X2;
        EXPECT_EQ(H, C.H) << C.Y2;
    }
    double W, H;
    // The fake still holds the last case, 10.5 by 14.5 with its origin at (3, 2). With false the
    // origin is subtracted and nothing is rounded, giving 7.5 by 12.5; with true the width is the
    // right edge itself.
    F.TextExtentF(u"x", W, H, 0, false);
    EXPECT_EQ(W, 10.5 - 3);
    EXPECT_EQ(H, 14.5 - 2);
    F.TextExtentF(u"x", W, H, 0, true);
    EXPECT_EQ(W, 10.5);
}

TEST_F(QuickFontTest, MeasuringJobFlagsAndBox)
{
    // Bit 0x80000 is added in each case, and 0x100000 is added unless 0x200000 is already there.
    // That turns 0x200000 into 0x280000. If the caller passes both measuring bits, both stay, as
    // the last case shows.
    struct Case {
        uint32_t In, Out;
    } const Cases[] = {
        {0, 0x180000},
        {0x2DFB, 0x180000},              // alignment, ellipsis and wrap bits are cleared
        {0x4 | 0x8000, 0x188004},        // single line and no-prefix stay
        {0x200000, 0x280000},            // the top-edge measure replaces the plain one
        {0x300000 | 0x2000000, 0x2380000},
    };
    TQuickFont F;
    // Values unlike the defaults, so that the checks on the job below show the font's own spacing
    // being passed on.
    F.XSpacing = 1.5;
    F.YSpacing = 1.25;
    F.MaxXSpacing = 4;
    for (const Case& C : Cases) {
        int32_t W, H;
        F.TextExtent(u"abc", W, H, C.In);
        EXPECT_EQ(FakeEngine::LastJob.Flags, C.Out) << std::hex << C.In;
    }
    // The record is packed: its fields are read by value.
    const auto& J = FakeEngine::LastJob;
    EXPECT_EQ(double(J.X1), 0);
    EXPECT_EQ(double(J.Y1), 0);
    EXPECT_EQ(double(J.X2), 1048576.0);
    EXPECT_EQ(double(J.Y2), 1048576.0);
    EXPECT_EQ(double(J.XSpacing), 1.5);
    EXPECT_EQ(double(J.YSpacing), 1.25);
    EXPECT_EQ(double(J.MaxXSpacing), 4);
    const char16_t* Text = J.Text;
    EXPECT_EQ(std::u16string(Text), u"abc");
}

TEST_F(QuickFontTest, RowHeightExcessIsOdd)
{
    // The row is round(M) plus an excess, the excess being round(2.5 x M x Factor) - round(M) with
    // its lowest bit set. For M = 8 and Factor 1 that is 20 - 8 = 12, made 13, so the row is 21.
    // An excess that is already odd stays as it is, and M = 0 still gives a row of 1.
    struct Case {
        float M, Factor;
        int32_t Row;
    } const Cases[] = {
        {8, 1, 21},      // 8 + ((20 - 8) or 1)
        {8, 0.8f, 17},   // 8 + ((16 - 8) or 1)
        {7.5f, 1, 19},   // round(7.5) = 8, round(18.75) = 19: 8 + 11
        {6.5f, 1, 17},   // half to even: 6 and 16.25 -> 16: 6 + 11
        {0, 1, 1},
    };
    TQuickFont F;
    for (const Case& C : Cases) {
        // The font is not touched between cases, so the row height follows the engine's current
        // answer and not a remembered one.
        FakeEngine::M = C.M;
        EXPECT_EQ(F.GetRowHeight(C.Factor), C.Row) << C.M << " x " << C.Factor;
    }
    FakeEngine::M = 9.25f;
    // Unlike the row height, the metric height is returned without rounding.
    EXPECT_EQ(F.GetMetricHeight(), 9.25f);
}

TEST_F(QuickFontTest, WithoutTheLibraryNothingIsMeasured)
{
    FontCache = {};
    TQuickFont F;
    // Starting from 5 shows that the results are set to zero and not just left alone.
    int32_t W = 5, H = 5;
    F.TextExtent(u"abc", W, H);
    EXPECT_EQ(W, 0);
    EXPECT_EQ(H, 0);
    EXPECT_EQ(F.GetMetricHeight(), 0);
    EXPECT_EQ(F.EngineFont(), nullptr);
}

// A text fallback that measures every text as 40 x 12 and records what it
// was given.
struct FakeFallback {
    // The fallback is installed as plain function pointers, so what it answers and records has to
    // be static.
    static inline int Calls = 0, MetricCalls = 0;
    static inline bool Answer = true;
    static inline fontcache::TextJob LastJob{};
    static inline const TQuickFont* LastFont = nullptr;

    static bool Render(const TQuickFont& Font, fontcache::TextJob& Job)
    {
        ++Calls;
        LastFont = &Font;
        LastJob = Job;
        // Only a measuring job gets a box, and only when the fallback accepts it. On refusal the
        // job keeps the values it came with.
        if (Answer && (Job.Flags & (fontcache::TF_Measure | fontcache::TF_MeasureTop))) {
            Job.X1 = Job.Y1 = 0;
            Job.X2 = 40;
            Job.Y2 = 12;
        }
        return Answer;
    }
    static bool Metrics(const TQuickFont&, fontcache::FontMetricsRecord& R)
    {
        ++MetricCalls;
        // M is filled in even when the answer is false, so a caller that ignored the result would
        // show 7.5 instead of 0.
        R.M = 7.5f;
        return Answer;
    }
    // Installs the fallback for one scope with fresh counters. The destructor removes it even when
    // a failed ASSERT leaves the test early, so later tests do not inherit it.
    struct Installed {
        Installed()
        {
            Calls = MetricCalls = 0;
            Answer = true;
            LastFont = nullptr;
            TextFallback = {Render, Metrics};
        }
        ~Installed() { TextFallback = {}; }
    };
};

TEST_F(QuickFontTest, FallbackServesWhatTheEngineCannot)
{
    FontLayout L;
    L.BuildPresets();
    const std::string Present = L.SharedFontsFolder() + "OpenSans-Regular.ttf";
    struct Case {
        const char* Name;
        bool Library;
        bool FileExists;
        bool FallbackUsed;
    } const Cases[] = {
        {"engine with its file", true, true, false},
        {"engine, file missing", true, false, true},
        {"no library, file present", false, true, true},
        {"no library, file missing", false, false, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The cases without the library empty FontCache, so the fake is bound afresh for each
        // case.
        FakeEngine::Bind();
        if (!C.Library) FontCache = {};
        FakeFallback::Installed Fallback;
        FakeEngine::X2 = 20;
        FakeEngine::Y2 = 9;
        FakeEngine::M = 6;
        TQuickFont F;
        F.SetName(C.FileExists ? "OpenSans-Regular" : "NoSuchFont");
        // Checks the premise of the case: the name resolves to the shared file exactly when the
        // case says the file exists.
        ASSERT_EQ(F.FileName() == Present, C.FileExists);
        int32_t W = -1, H = -1;
        F.TextExtent(u"abc", W, H);
        // Checked before GetMetricHeight, which goes to the fallback's other function and has its
        // own counter.
        EXPECT_EQ(FakeFallback::Calls, C.FallbackUsed ? 1 : 0);
        EXPECT_EQ(W, C.FallbackUsed ? 40 : 20);   // X2 + 0.5, rounded half to even
        EXPECT_EQ(H, C.FallbackUsed ? 12 : 9);
        EXPECT_EQ(F.GetMetricHeight(), C.FallbackUsed ? 7.5f : 6.0f);
        EXPECT_EQ(F.HasEngineFont(), !C.FallbackUsed);
        // When the engine did the work the fallback recorded nothing that could be compared.
        if (!C.FallbackUsed) continue;
        EXPECT_EQ(FakeFallback::LastFont, &F);
        // The fallback gets the measuring job the engine would have got.
        EXPECT_EQ(FakeFallback::LastJob.Flags, 0x180000u);
        EXPECT_EQ(double(FakeFallback::LastJob.X2), 1048576.0);
    }
}

TEST_F(QuickFontTest, FallbackThatDoesNothingMeasuresNothing)
{
    FontCache = {};
    FakeFallback::Installed Fallback;
    // Has to follow the installation, whose constructor sets Answer back to true.
    FakeFallback::Answer = false;
    TQuickFont F;
    int32_t W = 5, H = 5;
    F.TextExtent(u"abc", W, H);
    EXPECT_EQ(W, 0);
    EXPECT_EQ(H, 0);
    EXPECT_EQ(F.GetMetricHeight(), 0);
    // A refusal is final: the fallback is asked once for the extent and once for the metrics, with
    // no second try.
    EXPECT_EQ(FakeFallback::Calls, 1);
    EXPECT_EQ(FakeFallback::MetricCalls, 1);
}

TEST_F(QuickFontTest, ColourAsPixelWord)
{
    TQuickFont F;
    // The colour keeps red in its lowest byte, while the pixel word has blue there and an opaque
    // alpha on top. Red 0x11, green 0x22 and blue 0x33 therefore swap ends.
    F.SetColor(0x00332211);
    EXPECT_EQ(F.GetColorARGB(), 0xFF112233u);
    F.SetColor(0x000000FF);
    EXPECT_EQ(F.GetColorARGB(), 0xFFFF0000u);
}

TEST_F(QuickFontTest, AssignCopiesParametersButNotColour)
{
    TQuickFont A, B;
    A.SetHeight(21);
    A.SetItalic(0.5f);
    A.XSpacing = 2;
    A.YOffset = 3;
    A.SetColor(0x1234);
    B.SetColor(0x99);
    // The plain spacing and offset fields travel with the parameters. Colour stays B's own until
    // AssignFont copies it too.
    B.AssignParams(A);
    EXPECT_EQ(B.Height(), 21.0f);
    EXPECT_EQ(B.Italic(), 0.5f);
    EXPECT_EQ(B.XSpacing, 2);
    EXPECT_EQ(B.YOffset, 3);
    EXPECT_EQ(B.Color(), 0x99);
    EXPECT_TRUE(B.Dirty());
    B.AssignFont(A);
    EXPECT_EQ(B.Color(), 0x1234);
}

// The fifteen presets without Segoe UI: the Open Sans files come from the
// shared fonts folder, the rest points into the system fonts folder.
TEST_F(QuickFontTest, PresetsWithoutSegoe)
{
    FontLayout L;
    L.Touch(L.System / "tahoma.ttf");
    L.BuildPresets();
    // The order of the folders is the search order: the system folder first, then the shared one.
    ASSERT_EQ(FontFolders.size(), 2u);
    EXPECT_EQ(FontFolders[1], L.SharedFontsFolder());
    EXPECT_FALSE(HasSegoe);
    const std::string Sys = L.SystemFolder(), Shr = L.SharedFontsFolder();
    // The rows are in the order in which the presets are registered, since they are compared by
    // index. XSpacing is a double, and double(0.65f) is not equal to 0.65, so rows written with a
    // float inside expect the widened float exactly.
    struct Row {
        const char* Name;
        std::string File;
        float Height, Weight, Aspect, Sharpness;
        double XSpacing;
        uint16_t Filter, Hinting;
        uint32_t RenderFlags;
    } const Rows[] = {
        {"P_SmallBold", Shr + "OpenSans-Regular.ttf", 9, 0.65f, 1, 1, double(0.65f), 1, 1, 0},
        {"P_Small", Shr + "OpenSans-Regular.ttf", 9, 0.1f, 1, 1, 0.3, 1, 1, 0},
        {"P_Tiny", Sys + "tahoma.ttf", 7, 0.7f, 0.8f, 1.5f, 1.7, 1, 1, 0},
        {"P_Tiny2", Sys + "tahoma.ttf", 7, 0.7f, 0.9f, 1.5f, 1.7, 1, 1, 0},
        {"P_Normal", Shr + "OpenSans-Regular.ttf", 11, -0.075f, 0.96f, 1, 0, 1, 1, 0},
        {"P_NormalLight", Shr + "OpenSans-Regular.ttf", 11, -0.2f, 0.96f, 1, double(-0.2f), 1, 1, 0},
        {"P_NormalBold", Shr + "OpenSans-Regular.ttf", 11, 0.5f, 0.96f, 1, 0.5, 1, 1, 0},
        {"P_Large", Shr + "OpenSans-Regular.ttf", 13, -0.075f, 0.96f, 1, 0, 1, 1, 0},
        {"P_LargeBold", Shr + "OpenSans-Regular.ttf", 13, 0.5f, 0.96f, 1, 0.5, 1, 1, 0},
        {"P_TitleBar", Shr + "OpenSans-Regular.ttf", 11, 0.5f, 0.96f, 1, 0.5, 1, 1, 0},
        {"P_LargeTitleBar", Shr + "OpenSans-Regular.ttf", 13, 0.5f, 0.96f, 1, 0.5, 1, 1, 0},
        {"P_DigitWheel", Shr + "OpenSans-CondLight.ttf", 18, 0.2f, 1, 1, double(0.2f), 1, 1, 0},
        {"P_Monospaced", Sys + "lucon.ttf", 11, 0, 1, 1, 0, 1, 1, 0},
        {"P_KVGlyphs", Sys + "KVGlyphsEx.kvfont", 16, 0, 1, 1, 0, QFF_Sharper, QFH_Internal, 0x20},
        {"P_WebSymbols", Sys + "WebSymbols-Regular.otf", 16, 0, 1, 1, 0, QFF_Sharper, QFH_Internal, 0x120},
    };
    // The loop indexes both lists, so a different length has to stop the test here.
    ASSERT_EQ(FontPresets.size(), std::size(Rows));
    for (size_t I = 0; I < std::size(Rows); ++I) {
        const Row& R = Rows[I];
        const TQuickFont& P = *FontPresets[I];
        EXPECT_EQ(P.Name(), R.Name);
        EXPECT_EQ(P.FileName(), R.File) << R.Name;
        EXPECT_EQ(P.Height(), R.Height) << R.Name;
        EXPECT_EQ(P.Weight(), R.Weight) << R.Name;
        EXPECT_EQ(P.Aspect(), R.Aspect) << R.Name;
        EXPECT_EQ(P.Sharpness(), R.Sharpness) << R.Name;
        EXPECT_EQ(P.XSpacing, R.XSpacing) << R.Name;
        EXPECT_EQ(P.Filter(), R.Filter) << R.Name;
        EXPECT_EQ(P.Hinting(), R.Hinting) << R.Name;
        EXPECT_EQ(P.RenderFlags(), R.RenderFlags) << R.Name;
        EXPECT_EQ(P.Color(), -1) << R.Name;
    }
}

TEST_F(QuickFontTest, PresetsWithSegoe)
{
    FontLayout L;
    // This one file switches the whole set: weight and aspect of P_Normal go back to 0 and 1, and
    // the monospaced preset moves from lucon.ttf to consola.ttf, which this test does not create.
    L.Touch(L.System / "segoeui.ttf");
    L.Touch(L.System / "segoeuisl.ttf");
    L.BuildPresets();
    EXPECT_TRUE(HasSegoe);
    const std::string Sys = L.SystemFolder();
    EXPECT_EQ(Preset("P_Normal").FileName(), Sys + "segoeui.ttf");
    EXPECT_EQ(Preset("P_Normal").Weight(), 0.0f);
    EXPECT_EQ(Preset("P_Normal").Aspect(), 1.0f);
    EXPECT_EQ(Preset("P_NormalLight").FileName(), Sys + "segoeuisl.ttf");
    EXPECT_EQ(Preset("P_NormalLight").Weight(), 0.0f);
    EXPECT_EQ(Preset("P_Small").XSpacing, double(0.1f));
    EXPECT_EQ(Preset("P_Tiny").Weight(), 1.0f);
    EXPECT_EQ(Preset("P_Tiny").XSpacing, 2.0);
    EXPECT_EQ(Preset("P_NormalBold").Aspect(), 1.0f);
    EXPECT_EQ(Preset("P_Monospaced").FileName(), Sys + "consola.ttf");
    // The condensed face is looked for in the shared folder whatever the system has.
    EXPECT_EQ(Preset("P_DigitWheel").FileName(), L.SharedFontsFolder() + "OpenSans-CondLight.ttf");
}

TEST_F(QuickFontTest, NameResolution)
{
    FontLayout L;
    L.Touch(L.System / "arial.ttf");
    L.Touch(L.SharedFonts / "MyFont.ttf");
    L.Touch(L.System / "Both.ttf");
    L.Touch(L.SharedFonts / "Both.ttf");
    L.BuildPresets();
    // Two faces of one family: the name alone must pick the entry with style 0, not the bold one.
    // The table holds bare file names, which are resolved against the system folder.
    SystemFonts = {{"Arial", "arial.ttf", 0}, {"Arial", "arialbd.ttf", 1}};
    const std::string Sys = L.SystemFolder(), Shr = L.SharedFontsFolder();
    struct Case {
        const char* Set;
        const char* Name;
        std::string File;
    } const Cases[] = {
        {"p_normal", "P_Normal", Shr + "OpenSans-Regular.ttf"},   // preset, its own letter case
        {"Arial", "Arial", Sys + "arial.ttf"},                    // family of the installed-fonts table
        {"MyFont", "MyFont", Shr + "MyFont.ttf"},                 // a file found in the shared fonts folder
        {"Both", "Both", Sys + "Both.ttf"},                       // the system folder first
        {"Nowhere.ttc", "Nowhere.ttc", Sys + "Nowhere.ttc"},      // found nowhere: the system folder
        {"OpenSans-CondLight", "OpenSans-CondLight", Shr + "OpenSans-CondLight.ttf"},
    };
    for (const Case& C : Cases) {
        TQuickFont F;
        // Taking a name, even a preset's, must leave the colour as it was.
        F.SetColor(0x55);
        F.SetName(C.Set);
        EXPECT_EQ(F.Name(), C.Name) << C.Set;
        EXPECT_EQ(F.FileName(), C.File) << C.Set;
        EXPECT_EQ(F.Color(), 0x55) << C.Set;
    }
    TQuickFont F;
    F.SetName("P_LargeBold");
    // A preset's name brings its parameters along, not just its file.
    EXPECT_EQ(F.Height(), 13.0f);
    EXPECT_EQ(F.Weight(), 0.5f);
}

// Every instance's editor resolves the same files: a file found is asked of
// the system once per start of the fonts, a missing one every time, so a
// file that appears later is taken.
TEST_F(QuickFontTest, AFoundFileIsAskedForOnceAMissingOneEachTime)
{
    FontLayout L;
    L.Touch(L.SharedFonts / "Later.ttf");
    L.BuildPresets();
    // The hook is a plain function pointer, so its lambda cannot capture and reaches these as
    // statics.
    static int Asked = 0;
    static bool (*Real)(const std::string&) = nullptr;
    static std::string Watched;
    Real = FontFileExists;
    Watched = L.SharedFontsFolder() + "Later.ttf";
    const std::string Missing = L.SharedFontsFolder() + "NotYet.ttf";
    FontFileExists = [](const std::string& P) {
        // The first name is matched by full path, so looking for it in the system folder does not
        // count. The second is matched in whatever folder it is asked for.
        if (P == Watched || P.find("NotYet") != std::string::npos) ++Asked;
        return Real(P);
    };
    Asked = 0;
    for (int I = 0; I < 3; ++I) {
        TQuickFont F;
        F.SetName("Later");
        ASSERT_EQ(F.FileName(), Watched);
        int32_t W = 0, H = 0;
        F.TextExtent(u"a", W, H);   // realises the font: its file is checked again there
    }
    // Three fonts were named and measured, yet the system was asked once: the positive answer is
    // shared between font objects.
    EXPECT_EQ(Asked, 1) << "a found file was asked for again";
    Asked = 0;
    for (int I = 0; I < 2; ++I) {
        TQuickFont F;
        F.SetName("NotYet");
        EXPECT_NE(F.FileName(), Missing);
    }
    // At least 2, because one lookup may ask in more than one folder.
    EXPECT_GE(Asked, 2) << "a missing file must be asked for each time";
    L.Touch(L.SharedFonts / "NotYet.ttf");
    TQuickFont F;
    F.SetName("NotYet");
    // The earlier misses were not remembered, so the new file is found without building the
    // presets again.
    EXPECT_EQ(F.FileName(), Missing);
    FontFileExists = Real;
}

TEST_F(QuickFontTest, RegisterPresetReplacesByName)
{
    FontLayout L;
    L.BuildPresets();
    const size_t N = FontPresets.size();
    auto* Mine = new TQuickFont;
    // The lower-case name still finds the preset, and the font takes over its spelling along with
    // its parameters. That shared name is what makes the registration a replacement.
    Mine->SetName("p_small");   // a copy, named as the preset
    Mine->SetHeight(40);
    RegisterPreset(Mine);
    EXPECT_EQ(FontPresets.size(), N);
    // The addresses match, so the list holds the registered object itself and not a copy. The font
    // must therefore outlive its place in the list, and the test does not delete it.
    EXPECT_EQ(&Preset("P_SMALL"), Mine);
    EXPECT_EQ(FindPreset("no such preset"), -1);

    FontFolders.clear();
    AddFontFolder("");
    AddFontFolder(std::string("a") + FontPathDelim);
    AddFontFolder("b");
    // A delimiter is added only where one is missing, and the empty folder stays empty instead of
    // turning into the root.
    EXPECT_EQ(FontFolders, (std::vector<std::string>{"", std::string("a") + FontPathDelim, std::string("b") + FontPathDelim}));
}

// A form file holds Height only when the Name does not bring it: the
// decision follows the name (any letter case), not whether Height was
// changed after the preset.
TEST_F(QuickFontTest, HeightIsStoredOnlyWithoutAPresetName)
{
    FontLayout L;
    L.BuildPresets();
    struct Case {
        const char* Name;
        float Height;   // set after the name; 0 = left as the name gave it
        bool Stored;
    } const Cases[] = {
        {"P_Normal", 0, false}, {"p_largebold", 0, false}, {"P_Normal", 20, false},
        {"arial", 0, true},     {"P_NoSuchPreset", 0, true}, {"Open Sans", 12, true},
    };
    for (const Case& C : Cases) {
        TQuickFont F;
        F.SetName(C.Name);
        if (C.Height) F.SetHeight(C.Height);
        EXPECT_EQ(F.IsHeightStored(), C.Stored) << C.Name;
    }
    TQuickFont Unset(nullptr);   // a control's font without a name
    EXPECT_TRUE(Unset.IsHeightStored());
    // The same name gives the opposite answer once the presets are gone, so the decision depends
    // on the current list and not on the spelling "P_".
    FreePresets();
    TQuickFont Orphan;
    Orphan.SetName("P_Normal");   // no presets: an ordinary font name
    EXPECT_TRUE(Orphan.IsHeightStored());
}

TEST_F(QuickFontTest, InstalledFontValues)
{
    // A value is accepted only if both its type suffix and its file extension fit, the extension
    // in either letter case. Names are split at "&" and empty pieces dropped. Style words at the
    // end of each name become bits: bold 1, italic 2, underline 4, strikeout 8, so "Underline
    // Strikeout" is 12. The file is kept as given, path included.
    struct Case {
        const char* Value;
        const char* Data;
        TFontArray Entries;
    } const Cases[] = {
        {"Cambria & Cambria Math (TrueType)", "cambria.ttc",
         {{"Cambria", "cambria.ttc", 0}, {"Cambria Math", "cambria.ttc", 0}}},
        {"Arial Bold Italic (TrueType)", "arialbi.ttf", {{"Arial", "arialbi.ttf", 3}}},
        {"Foo (Type 1)", "foo.pfm", {}},
        {"Foo (TrueType)", "foo.fon", {}},
        {"Bar (OpenType)", "BAR.OTF", {{"Bar", "BAR.OTF", 0}}},
        {"Baz Underline Strikeout (TrueType)", "Z:\\usr\\share\\fonts\\baz.ttf", {{"Baz", "Z:\\usr\\share\\fonts\\baz.ttf", 12}}},
        {"& Lead & Tail (TrueType)", "x.ttf", {{"Lead", "x.ttf", 0}, {"Tail", "x.ttf", 0}}},
        {"A Bold & B Italic (TrueType)", "ab.ttc", {{"A", "ab.ttc", 1}, {"B", "ab.ttc", 2}}},
    };
    for (const Case& C : Cases) {
        TFontArray Got;
        AddInstalledFont(Got, C.Value, C.Data);
        EXPECT_EQ(Got, C.Entries) << C.Value;
    }
}

TEST_F(QuickFontTest, FindSystemFontNearestFace)
{
    // The result is 0 for an unknown family, 1 for an exact style and 2 for a substitute. The
    // substitute is not the face with the most style bits in common: asked for 3 with faces 2 and
    // 0, the plain face 0 wins.
    struct Case {
        TFontArray Table;
        const char* Family;
        uint8_t Style;
        int32_t Result;
        const char* File;
    } const Cases[] = {
        {{{"X", "x.ttf", 1}, {"X", "xbi.ttf", 3}}, "X", 0, 2, "x.ttf"},
        {{{"X", "xi.ttf", 2}, {"X", "x.ttf", 0}}, "X", 3, 2, "x.ttf"},
        {{{"X", "x.ttf", 0}, {"X", "xb.ttf", 1}}, "X", 1, 1, "xb.ttf"},
        {{{"X", "x.ttf", 0}}, "x", 0, 0, ""},   // family names are case-sensitive
        {{{"X", "xb.ttf", 1}, {"X", "xi.ttf", 2}}, "X", 3, 2, "xb.ttf"},
        {{{"X", "xu.ttf", 4}}, "X", 0, 2, "xu.ttf"},
    };
    for (const Case& C : Cases) {
        SystemFonts = C.Table;
        std::string File;
        uint8_t Found = 0xFF;
        EXPECT_EQ(FindSystemFont(C.Family, C.Style, File, Found), C.Result) << C.Family << int(C.Style);
        // For an unknown family only the result is checked, not the file.
        if (C.Result) {
            EXPECT_EQ(File, C.File);
        }
    }
}

TEST_F(QuickFontTest, PlatformFontsMapToPresets)
{
    FontLayout L;
    L.BuildPresets();
    // For names that map to a preset, the size and boldness choose it and the given height has no
    // say: MS Sans Serif at size 8 is P_Normal at 11 even with -30. Other fonts get a height of
    // their own, where -12 gives 13 and 27 stays 27.
    struct Case {
        const char* Name;
        float Size;
        int32_t Height;
        bool Bold, Italic;
        const char* Result;
        float ResultHeight;
    } const Cases[] = {
        {"Tahoma", 8, -11, false, false, "P_Normal", 11},
        {"Tahoma", 7, -9, true, false, "P_SmallBold", 9},
        {"Tahoma", 7, -9, false, false, "P_Small", 9},
        {"MS Sans Serif", 8, -30, false, false, "P_Normal", 11},
        {"Arial", 9, -12, true, false, "P_NormalBold", 11},
        {"Segoe UI", 9, -12, false, false, "segoeui", 13},
        {"Verdana", 7, -10, false, true, "Verdana", 9},
        {"Verdana", 20, 27, false, false, "Verdana", 27},
    };
    for (const Case& C : Cases) {
        TQuickFont F;
        Changes = 0;
        F.OnChange = TNotifyEvent{nullptr, CountChange};
        F.AssignVCLFontValues(C.Name, C.Size, C.Height, C.Bold, C.Italic, 0x00112233);
        EXPECT_EQ(F.Name(), C.Result) << C.Name << C.Height;
        EXPECT_EQ(F.Height(), C.ResultHeight) << C.Name << C.Height;
        EXPECT_EQ(F.Color(), 0x00112233);
        // Several properties may be set in one call, so the number of events is left open.
        EXPECT_GT(Changes, 0);
        // Without a preset, bold is made by weight, at the full aspect instead of 0.96, and italic
        // by a slant of 0.5.
        if (std::string(C.Result).rfind("P_", 0) != 0) {
            EXPECT_EQ(F.Weight(), C.Bold ? 1.0f / 3.0f : 0.0f) << C.Name;
            EXPECT_EQ(F.Aspect(), C.Bold ? 1.0f : 0.96f) << C.Name;
            EXPECT_EQ(F.Italic(), C.Italic ? 0.5f : 0.0f) << C.Name;
        } else {
            EXPECT_EQ(F.Weight(), Preset(C.Result).Weight());   // the preset replaces steps 1 and 2
        }
    }
}

// A timer object of the test's own, to see what the registration routine
// asks of the library's.
struct FakeTimer {
    fontcache::AnimTimer Base;
    static inline int Registered = 0, Released = 0, Answer = 1;
    static int32_t AddRef(fontcache::AnimTimer*) { return 1; }
    static int32_t Steps(fontcache::AnimTimer*) { return 1; }
    static int32_t Interval(fontcache::AnimTimer*) { return 16; }
    static uint32_t Ticks(fontcache::AnimTimer*) { return 0; }
    static void SetInterval(fontcache::AnimTimer*, int32_t) {}
    static void Release(fontcache::AnimTimer*) { ++Released; }
    static int32_t Count(fontcache::AnimTimer*) { return Registered; }
    static void Resync(fontcache::AnimTimer*) {}
    static int32_t Register(fontcache::AnimTimer*, const fontcache::TickPair*)
    {
        ++Registered;
        return Answer;
    }
    static bool Unregister(fontcache::AnimTimer*, const fontcache::TickPair*) { return true; }
    static bool UnregisterObject(fontcache::AnimTimer*, void*) { return true; }
    // The table is filled by position, so the functions must stand in the order in which the
    // library declares them.
    static constexpr fontcache::AnimTimerOps Ops{AddRef, Steps, Interval, Ticks, SetInterval, Release,
                                                  Count, Resync, Register, Unregister, UnregisterObject};
    static fontcache::AnimTimer* Acquire()
    {
        // One static object for all calls, so the pointer kept in AnimationTimer stays valid and
        // can be compared with a later Acquire.
        static FakeTimer T{{&Ops}};
        return &T.Base;
    }
};

int Steps = 0;
void Step(void*, fontcache::AnimTimer*) { ++Steps; }

TEST_F(QuickFontTest, AnimationTickRegistration)
{
    // The address of Steps only identifies the owner of the tick; Step itself ignores it and
    // counts directly.
    const fontcache::TickPair Pair{Step, &Steps};
    FontCache.AcquireSharedAnimTimer = nullptr;
    Steps = 0;
    // With no timer to be had, registration fails and the immediate step is not run either.
    EXPECT_FALSE(RegisterAnimationTick(Pair, true));
    EXPECT_EQ(Steps, 0);

    FontCache.AcquireSharedAnimTimer = FakeTimer::Acquire;
    // The timer's answer decides both results. A 1 succeeds and runs the immediate step, and a 2
    // also succeeds but runs none. A 0 reports failure, yet the step still runs once. Without
    // Immediate no step runs even on success.
    struct Case {
        int Answer;
        bool Immediate;
        bool Result;
        int Steps;
    } const Cases[] = {
        {1, true, true, 1}, {2, true, true, 0}, {0, true, false, 1}, {1, false, true, 0},
    };
    for (const Case& C : Cases) {
        FakeTimer::Answer = C.Answer;
        Steps = 0;
        EXPECT_EQ(RegisterAnimationTick(Pair, C.Immediate), C.Result) << C.Answer;
        EXPECT_EQ(Steps, C.Steps) << C.Answer << C.Immediate;
    }
    EXPECT_EQ(AnimationTimer, FakeTimer::Acquire());
    // Reset here so that the count shows just the one release made by ReleaseAnimationTimer.
    FakeTimer::Released = 0;
    ReleaseAnimationTimer();
    EXPECT_EQ(FakeTimer::Released, 1);
    EXPECT_EQ(AnimationTimer, nullptr);
    // The fake would answer true, so false shows that no timer is asked once it has been released.
    EXPECT_FALSE(UnregisterAnimationObject(&Steps));
}

} // namespace
