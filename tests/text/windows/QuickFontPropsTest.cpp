// A control's QuickFont set from a form description: a registered test
// control reads its font's properties, with presets from the font module as
// the product starts it and text measured through the font cache DLL.
#include "formlib/Application.h"
#include "formlib/Controls.h"
#include "formlib/FormReader.h"
#include "formlib/Forms.h"
#include "support/SharedInstall.h"
#include "system/QuickRegistry.h"
#include "system/SharedPaths.h"
#include "text/QuickFont.h"
#include "text/QuickFont_Props.h"
#include "text/QuickFont_Util.h"
#include "text/QuickFont_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A painted control with a font of its own and a second one for its hint,
// so that two classes registered side by side must reach different fonts.
class TFontProbe : public TGraphicControl {
public:
    explicit TFontProbe(TComponent* O) : TGraphicControl(O) {}
    TQuickFont QuickFont{this};
    TQuickFont HintFont{this};
};

// Adds nothing to TFontProbe. It exists as a class of its own so that its name can be registered
// with a different font accessor.
class THintProbe : public TFontProbe {
public:
    using TFontProbe::TFontProbe;
};

// Inherits the properties of TFontProbe's registration.
class TDerivedProbe : public TFontProbe {
public:
    using TFontProbe::TFontProbe;
};

// The root of each description that the fixture reads. Read creates it directly and passes the
// description to the constructor.
class TPropsForm : public TForm {
public:
    TPropsForm(TComponent* O, const TFormDescription* D) : TForm(O, D) {}
};

// The cast is unchecked, so this accessor may be registered only for TFontProbe and classes
// derived from it. The same holds for ProbeHintFont.
TQuickFont* ProbeFont(TComponent* C) { return &static_cast<TFontProbe*>(C)->QuickFont; }
TQuickFont* ProbeHintFont(TComponent* C) { return &static_cast<TFontProbe*>(C)->HintFont; }

void RegisterProbes()
{
    // SetUp calls this before each test, while the registrations are meant to happen once per
    // process. The flag makes the later calls return at once.
    static bool Done = false;
    if (Done) return;
    Done = true;
    // No factory is given, because Read creates the form itself instead of leaving it to the
    // reader.
    RegisterComponentClass("TPropsForm", "TForm", nullptr);
    RegisterComponentClass("TFontProbe", "TGraphicControl", &ComponentFactory<TFontProbe>);
    // The registered parent is TGraphicControl although the C++ base is TFontProbe. THintProbe
    // therefore cannot pick up font properties through TFontProbe's registration and depends on
    // its own.
    RegisterComponentClass("THintProbe", "TGraphicControl", &ComponentFactory<THintProbe>);
    // Here the registered parent is TFontProbe and no font accessor is registered for the class,
    // so a QuickFont property can be found only by going up to the ancestor.
    RegisterComponentClass("TDerivedProbe", "TFontProbe", &ComponentFactory<TDerivedProbe>);
    // The first registration of THintProbe is replaced by the second.
    RegisterQuickFontProperties("TFontProbe", ProbeFont);
    RegisterQuickFontProperties("THintProbe", ProbeFont);
    // The lower-case spelling is deliberate: it must match the same class as THintProbe, or the
    // height of 31 in EachClassReachesItsOwnFont would not arrive in HintFont.
    RegisterQuickFontProperties("thintprobe", ProbeHintFont);
}

class QuickFontProps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FormLibStartup(); }
    static void TearDownTestSuite() { FormLibShutdown(); }
    void SetUp() override
    {
        RegisterProbes();
        // The process id keeps test processes that run at the same time on separate keys. The key
        // is set before the first ClearPaths and restored after the last, so both calls run with
        // the test's own key in force.
        SharedPathsKey = L"Software\\Korvane\\Tests\\PropsPaths" + std::to_wstring(GetCurrentProcessId());
        ClearPaths();
        Install = std::make_unique<host::SharedInstall>(
            std::vector<std::wstring>{host::BuildFile(L"RovizOdovEzuza_x64.dll")}, std::wstring(), std::wstring(),
            SharedPathsKey);
        // A failed ASSERT here skips the test body, but TearDown still runs. TearDown must
        // therefore cope with a partial set-up, such as DoneFonts without a preceding InitFonts.
        ASSERT_TRUE(Install->Ok());
        // The font file has to be installed before the scan and InitFonts below, since a test
        // later expects "OpenSans-Regular" to resolve to this file.
        ASSERT_TRUE(Install->AddFonts({host::OpenSansFile(L"OpenSans-Regular.ttf")}));
        ScanSystemFonts();
        InitFonts();
        ASSERT_NE(FontCache.AcquireFont, nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the font module finishes while the installation it was started
        // with still exists.
        DoneFonts();
        Install.reset();
        ClearPaths();
        SharedPathsKey = SharedPathsKeyName;
    }
    // The form read from Body, the probes inside it.
    std::unique_ptr<TPropsForm> Read(const std::string& Body)
    {
        Text = "F: TPropsForm {\n" + Body + "}\n";
        // Text and Description are fields, so the pointer handed to the form stays valid after
        // Read returns. The next Read overwrites both.
        Description = TFormDescription{Text, {}};
        return std::unique_ptr<TPropsForm>(TObject::Create<TPropsForm>(nullptr, &Description));
    }
    static TFontProbe& Probe(TPropsForm& F, const wchar_t* Name)
    {
        auto* P = dynamic_cast<TFontProbe*>(F.FindComponent(Name));
        EXPECT_NE(P, nullptr) << "no probe";
        return *P;
    }
    static const TQuickFont& Preset(const char* Name) { return *FontPresets[size_t(FindPreset(Name))]; }

    std::unique_ptr<host::SharedInstall> Install;
    std::string Text;
    TFormDescription Description;
};

// Compares the font parameters exactly, without a tolerance. Colour is left out because a
// description may set one on top of a preset, as the P_LargeBold control does with clRed.
void ExpectSameParams(const TQuickFont& A, const TQuickFont& B)
{
    EXPECT_EQ(A.Name(), B.Name());
    EXPECT_EQ(A.FileName(), B.FileName());
    EXPECT_EQ(A.Height(), B.Height());
    EXPECT_EQ(A.Aspect(), B.Aspect());
    EXPECT_EQ(A.Weight(), B.Weight());
    EXPECT_EQ(A.WeightAspect(), B.WeightAspect());
    EXPECT_EQ(A.Italic(), B.Italic());
    EXPECT_EQ(A.Sharpness(), B.Sharpness());
    EXPECT_EQ(A.Filter(), B.Filter());
    EXPECT_EQ(A.Hinting(), B.Hinting());
    EXPECT_EQ(A.RenderFlags(), B.RenderFlags());
    EXPECT_EQ(A.XSpacing, B.XSpacing);
    EXPECT_EQ(A.YSpacing, B.YSpacing);
    EXPECT_EQ(A.MaxXSpacing, B.MaxXSpacing);
    EXPECT_EQ(A.YOffset, B.YOffset);
}

TEST_F(QuickFontProps, PresetNameGivesThePresetAndMeasuresLikeIt)
{
    // One name is quoted and in lower case, the other a bare identifier. Both must find their
    // preset, and Name() then answers in the preset's own spelling.
    auto F = Read("  L: TFontProbe {\n    QuickFont.Name = \"p_normal\"\n  }\n"
                  "  B: TFontProbe {\n    QuickFont.Name = P_LargeBold\n    QuickFont.Color = clRed\n  }\n");
    TFontProbe& L = Probe(*F, L"L");
    ExpectSameParams(L.QuickFont, Preset("P_Normal"));
    EXPECT_EQ(L.QuickFont.Name(), "P_Normal");
    EXPECT_EQ(L.QuickFont.Color(), -1) << "a preset has no colour of its own";
    EXPECT_FALSE(L.QuickFont.IsHeightStored());
    EXPECT_EQ(L.HintFont.Name(), "") << "only the registered font is set";

    TFontProbe& B = Probe(*F, L"B");
    ExpectSameParams(B.QuickFont, Preset("P_LargeBold"));
    // Red is the lowest byte of a Windows colour value, hence 0x0000FF and not 0xFF0000.
    EXPECT_EQ(B.QuickFont.Color(), 0x0000FF);

    // The font read from the description draws with the preset's file and
    // parameters: the same text measures the same through the DLL.
    int32_t W = 0, H = 0, PW = 0, PH = 0;
    L.QuickFont.TextExtent(L"Your settings have been saved.", W, H);
    FontPresets[size_t(FindPreset("P_Normal"))]->TextExtent(L"Your settings have been saved.", PW, PH);
    // Without this lower bound, two failed measurements of 0 would pass the equality checks below.
    EXPECT_GT(W, 100);
    EXPECT_EQ(W, PW);
    EXPECT_EQ(H, PH);
    int32_t BW = 0, BH = 0;
    B.QuickFont.TextExtent(L"Your settings have been saved.", BW, BH);
    EXPECT_GT(BW, W) << "larger and bolder";
}

TEST_F(QuickFontProps, EveryPropertyReachesItsSetter)
{
    auto F = Read("  P: TFontProbe {\n"
                  "    QuickFont.Name = \"OpenSans-Regular\"\n"
                  "    QuickFont.Size = 8.25\n"
                  "    QuickFont.Aspect = 0.96\n"
                  "    QuickFont.Weight = -0.075\n"
                  "    QuickFont.WeightAspect = -1\n"
                  "    QuickFont.Italic = 0.5\n"
                  "    QuickFont.Sharpness = 1.5\n"
                  "    QuickFont.Filter = QFF_Glow\n"
                  "    QuickFont.Hinting = qfh_lcd\n"
                  "    QuickFont.XSpacing = 1.25\n"
                  "    QuickFont.YSpacing = 2\n"
                  "    QuickFont.MaxXSpacing = 4.5\n"
                  "    QuickFont.YOffset = -2.5\n"
                  "    QuickFont.Color = 0x123456\n"
                  "  }\n"
                  "  H: TFontProbe {\n"
                  "    QuickFont.Name = \"P_Normal\"\n"
                  "    QuickFont.Height = -20\n"
                  "    QuickFont.Color = -1\n"
                  "  }\n");
    const TQuickFont& P = Probe(*F, L"P").QuickFont;
    EXPECT_EQ(P.Name(), "OpenSans-Regular");
    EXPECT_EQ(P.FileName(), ToSystemCodePage(Install->FontsFolder()) + "OpenSans-Regular.ttf");
    // 8.25 * 96 / 72 = 11.
    EXPECT_EQ(P.Height(), 11.0f) << "8.25 points at 96 pixels per inch";
    EXPECT_EQ(P.Aspect(), 0.96f);
    EXPECT_EQ(P.Weight(), -0.075f);
    // The description gives -1, and the font reports 0: a negative value is not kept.
    EXPECT_EQ(P.WeightAspect(), 0.0f);
    EXPECT_EQ(P.Italic(), 0.5f);
    EXPECT_EQ(P.Sharpness(), 1.5f);
    EXPECT_EQ(P.Filter(), QFF_Glow);
    EXPECT_EQ(P.Hinting(), QFH_LCD);
    EXPECT_EQ(P.XSpacing, 1.25);
    EXPECT_EQ(P.YSpacing, 2.0);
    EXPECT_EQ(P.MaxXSpacing, 4.5);
    EXPECT_EQ(P.YOffset, -2.5);
    EXPECT_EQ(P.Color(), 0x123456);
    EXPECT_TRUE(P.IsHeightStored());

    // A later line overrides what the preset brought; the name still
    // decides that Height is not written.
    const TQuickFont& H = Probe(*F, L"H").QuickFont;
    // The description gives -20, and the font reports the height without its sign.
    EXPECT_EQ(H.Height(), 20.0f);
    EXPECT_EQ(H.Weight(), Preset("P_Normal").Weight());
    EXPECT_EQ(H.Color(), -1);
    EXPECT_FALSE(H.IsHeightStored());
}

TEST_F(QuickFontProps, EachClassReachesItsOwnFont)
{
    auto F = Read("  A: TFontProbe {\n    QuickFont.Height = 30\n  }\n"
                  "  B: THintProbe {\n    QuickFont.Height = 31\n  }\n"
                  "  C: TDerivedProbe {\n    QuickFont.Height = 32\n  }\n");
    TFontProbe &A = Probe(*F, L"A"), &B = Probe(*F, L"B"), &C = Probe(*F, L"C");
    EXPECT_EQ(A.QuickFont.Height(), 30.0f);
    // 16 is the height of a font that no property has touched, so it shows that the write to the
    // other font did not spill over.
    EXPECT_EQ(A.HintFont.Height(), 16.0f);
    EXPECT_EQ(B.HintFont.Height(), 31.0f) << "the later registration of the class counts";
    EXPECT_EQ(B.QuickFont.Height(), 16.0f);
    EXPECT_EQ(C.QuickFont.Height(), 32.0f) << "through the ancestor's registration";
}

TEST_F(QuickFontProps, BadValuesNameTheLine)
{
    // Values are not converted between kinds: a number is refused for Filter, a quoted "12" for
    // Height. Malformed numbers fail by position: "1." lacks a digit after the point, while
    // "1.5.2" reads as 1.5 and leaves ".2" where the line should end.
    struct Case {
        const char* Line;
        const char* Message;
    } const Cases[] = {
        {"QuickFont.Filter = QFF_Nope", "Line 3: Invalid property value"},
        {"QuickFont.Hinting = QFF_Sharper", "Line 3: Invalid property value"},
        {"QuickFont.Filter = 2", "Line 3: Invalid property value"},
        {"QuickFont.Height = \"12\"", "Line 3: Invalid property value"},
        {"QuickFont.Name = 12", "Line 3: Invalid property value"},
        {"QuickFont.Color = clNoSuchColour", "Line 3: Invalid property value"},
        {"QuickFont.Color = 1.5", "Line 3: Invalid property value"},
        {"QuickFont.Aspect = 1.", "Line 3: Number expected"},
        {"QuickFont.Aspect = 0x1.8", "Line 3: Number expected"},
        {"QuickFont.Aspect = 1.5.2", "Line 3: End of line expected"},
        {"QuickFont.Nope = 1", "Line 3: Property QuickFont.Nope does not exist in TFontProbe"},
    };
    for (const Case& C : Cases) {
        try {
            Read(std::string("  P: TFontProbe {\n    ") + C.Line + "\n  }\n");
            // Reached only when Read did not throw. An exception of another type is not caught
            // here and fails the whole test.
            ADD_FAILURE() << "no error for " << C.Line;
        } catch (const EReadError& E) {
            EXPECT_EQ(std::string(E.what()), C.Message) << C.Line;
        }
    }
    // A class without the registration has no such property.
    try {
        // The property search goes from a class up to its ancestors, so TFontProbe's registration
        // does not reach its parent TGraphicControl.
        Read("  P: TGraphicControl {\n    QuickFont.Height = 12\n  }\n");
        ADD_FAILURE() << "TGraphicControl took a QuickFont property";
    } catch (const EReadError& E) {
        EXPECT_EQ(std::string(E.what()), "Line 3: Property QuickFont.Height does not exist in TGraphicControl");
    }
}

}   // namespace
