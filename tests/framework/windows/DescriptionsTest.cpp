// Form descriptions after the product's start-ups: every class of the
// toolkit publishes the names its family lists, and a description that
// sets them reads back the same values, references to components declared
// later in it included.
#include "MenuTestSupport.h"

#include "controls/CommonQuickControls.h"
#include "controls/MyTransBtn.h"
#include "controls/Numb.h"
#include "formlib/FormReader.h"
#include "formlib/Forms.h"
#include "formlib/Icon.h"
#include "forms/GlassForm.h"
#include "forms/WPControl.h"
#include "graphics/DIBmp.h"
#include "menus/NewMenu.h"
#include "support/Base64.h"
#include "support/IconFiles.h"
#include "text/QuickFont.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares form descriptions with live objects from two sides: the table of names each class
// should publish is checked against what is registered, and description texts are read into forms
// whose properties are then compared. A text goes through Description, which pairs it with the
// handlers of TDescribedForm, into ErrorOf, which runs ReadForm and turns a read error into a
// string, empty on success. Pictures and icons are made in memory and embedded as base64, so no
// test needs a file. The module start-ups must run before any lookup or reading, and
// DescribedForms then registers its own two root classes on top of them.
std::string Upper(std::string S)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and a plain char may be signed.
    for (char& C : S) C = char(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

// The names each class's family lists as published; a composite property
// (Font, QuickFont, Touch) is named by its parts.
struct TClassNames {
    // Serves both as the argument of PublishedPropertyNames and as the first half of a NotBuilt
    // key, such as "TWPForm.Bmp".
    const char* Class;
    std::vector<const char*> Names;
};

// Shared by the classes below that carry a QuickFont. Being at namespace scope and above its use,
// it is filled before a test makes the first call to Families, which copies it into the table.
const std::vector<const char*> QuickFontNames = {
    "QuickFont.Name", "QuickFont.Height", "QuickFont.Size", "QuickFont.Aspect", "QuickFont.Weight",
    "QuickFont.WeightAspect", "QuickFont.Italic", "QuickFont.Sharpness", "QuickFont.Filter", "QuickFont.Hinting",
    "QuickFont.XSpacing", "QuickFont.YSpacing", "QuickFont.MaxXSpacing", "QuickFont.YOffset", "QuickFont.Color",
    "QuickFont.OnChange"};
// OnGesture has no "Touch." prefix because it is an event of the control itself; it stands here
// because both control bases need it together with the Touch parts.
const std::vector<const char*> TouchNames = {"Touch.InteractiveGestures", "Touch.InteractiveGestureOptions",
                                             "Touch.TabletOptions", "Touch.ParentTabletOptions",
                                             "Touch.GestureManager", "OnGesture"};

// Takes A by value and appends to that copy, so the shared list passed as B stays unchanged for
// the next class. The elements are pointers to string literals, which stay valid for the whole
// run.
std::vector<const char*> With(std::vector<const char*> A, const std::vector<const char*>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

const std::vector<TClassNames>& Families()
{
    // Built on the first call and kept, so the reference returned remains good for the loop that
    // walks it.
    static const std::vector<TClassNames> Table = {
        // The support form and its base.
        {"TPluginSupportForm",
         {"Options", "WindowBorder", "MinMax", "DirectMinMax", "SizingSnap", "CaptionSize", "Captionized",
          "Maximized", "ActiveControl", "Caption", "ClientHeight", "ClientWidth", "Color", "Enabled", "Font.Name",
          "Font.Height", "Height", "HelpFile", "Icon", "KeyPreview", "Menu", "ObjectMenuItem", "PopupMenu",
          "Position", "ShowHint", "Visible", "Width", "WindowState", "WindowMenu", "BorderIcons", "OnActivate",
          "OnClick", "OnClose", "OnCloseQuery", "OnCreate", "OnDblClick", "OnDestroy", "OnDeactivate", "OnHide",
          "OnHelp", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseWheel",
          "OnPaint", "OnResize", "OnShow", "OnContextPopup"}},
        // The painted panel.
        {"TWPControlForm",
         {"Options", "Border", "WindowBorder", "WallPaper", "FillAlpha", "Padding", "OnMove", "OnPaint", "NoFlicker",
          "Transparent", "OnDropFiles", "Align", "Color", "Enabled", "Visible", "ParentColor", "ParentShowHint",
          "ShowHint", "PopupMenu", "DockSite", "AutoSize", "Anchors", "OnClick", "OnDblClick", "OnEnter", "OnExit",
          "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseWheel", "OnResize", "OnDockDrop", "OnDockOver",
          "OnUnDock", "OnGetSiteInfo", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnContextPopup"}},
        // The vector and glass forms.
        {"TWPForm", {"Border", "Bmp"}},
        {"TVectorForm", {"Style", "OnFocusFX"}},
        {"TBaseGlassForm", {"Style", "OnFocusFX", "Options", "MinMax"}},
        // The control bases.
        {"TQuickGraphicControl",
         With({"NoScroll", "OnContextPopup", "OnMouseEnter", "OnMouseLeave"}, TouchNames)},
        {"TQuickWinControl",
         With({"NoScroll", "OnContextPopup", "OnMouseEnter", "OnMouseLeave", "OnAlignPosition"}, TouchNames)},
        // The label.
        {"TQuickLabel",
         With({"Style", "Alignment", "Layout", "Options", "Align", "Caption", "Color", "Enabled", "ParentColor",
               "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "Visible", "OnClick", "OnDblClick",
               "OnMouseDown", "OnMouseMove", "OnMouseUp", "Anchors", "OnMouseActivate"},
              QuickFontNames)},
        // The buttons.
        {"TQuickBtn",
         With({"Align", "Enabled", "Visible", "ParentFont", "ParentColor", "Color", "ExtraColor", "Caption",
               "ShowHint", "ParentShowHint", "PopupMenu", "OnMouseWheel", "Solid", "Options", "Options2", "Style",
               "Spacing", "TextAlign", "AccelKey", "BorderStyle", "BorderStyleEx", "FXType", "FXWhen", "FXBlink",
               "FXAttack", "FXRelease", "TopLeftCorner", "TopRightCorner", "BottomRightCorner", "BottomLeftCorner",
               "AllCorners", "Glyph", "BmpList", "NumGlyphs", "ILIndex", "SourceButton", "OnClick", "PreciseHitTest",
               "HotMargins", "ShowDisabled", "OnMouseActivate", "Down", "StayDown", "PopupAlign", "PopupButton",
               "BeforePopup", "OnGetText", "OnPaint", "OnPaintCaption", "OnMouseDown", "OnMouseMove", "OnMouseUp",
               "Anchors"},
              QuickFontNames)},
        // The popup menus.
        {"TQuickPopupMenu",
         {"Options", "OnOpenWindow", "OnCloseWindow", "OnSelectItem", "OnCloseMenu", "Alignment", "AutoPopup",
          "TrackButton", "HelpContext", "OnPopup", "AutoLineReduction", "Tag"}},
        {"TQuickMenuItem",
         {"Flags", "ImageIndex", "Caption", "Checked", "RadioItem", "GroupIndex", "AutoCheck", "Default", "Enabled",
          "Visible", "Break", "ShortCut", "Hint", "HelpContext", "AutoLineReduction", "OnClick", "OnMeasureItem",
          "OnDrawItem", "OnAdvancedDrawItem"}},
        {"TNewMenu",
         With({"Align", "Anchors", "Margins", "OnPaint", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnClick",
               "Font.Name", "Color", "ExtraColor", "Style", "MirrorMenu", "OnPopup", "OnMouseActivate", "OnResize"},
              QuickFontNames)},
        // The scrollers.
        {"TQuickScroller",
         With({"BorderStyle", "Align", "Enabled", "Visible", "Color", "Font.Name", "Min", "Max", "MoveMin",
               "MoveMax", "Position", "SelLength", "SelMin", "LineSize", "PageSize", "MoveSpeed", "Orientation",
               "Options", "SmoothingTime", "InertiaTime", "ArrowsWidth", "LinkedScroller", "Text", "BtnStyle",
               "Style", "OnChange", "OnRelease", "OnSetKnobWidth", "OnPaintKnob"},
              QuickFontNames)},
        {"TNumBar", {"LineSize", "PageSize", "Min", "Max", "MoveMin", "MoveMax", "Position", "LinkedNumBar"}},
        // The bitmap list.
        {"TDIBmpList", {"Glyph", "DefaultWidth", "DefaultHeight", "Tag"}},
    };
    return Table;
}

// The names of the lists that are not built yet, each with its class; the
// test fails when one of them appears, so the list stays true.
const std::set<std::string> NotBuilt = {};

class Descriptions : public ::testing::Test {
protected:
    // GoogleTest calls this once for each suite, and DescribedForms calls it again from its own
    // set-up. When both suites run in one process, RunModuleStartups therefore has to answer true
    // on the repeated call too.
    static void SetUpTestSuite() { ASSERT_TRUE(RunModuleStartups()); }
};

// The check goes one way: each listed name must be published, while a class may publish further
// names without failing. Both sides are put in upper case, so a difference in case alone does not
// count.
TEST_F(Descriptions, EveryClassPublishesTheNamesOfItsFamilysList)
{
    for (const TClassNames& C : Families()) {
        SCOPED_TRACE(C.Class);
        std::set<std::string> Registered;
        for (const std::string& N : PublishedPropertyNames(C.Class)) Registered.insert(Upper(N));
        // An unregistered class would give one failure for each of its names; this stops at the
        // cause instead. It ends the whole test, so the classes after it in the table are not
        // checked in that run.
        ASSERT_FALSE(Registered.empty()) << "the product's start-up registers the class";
        for (const char* Name : C.Names) {
            std::string Key = C.Class;
            Key.append(".").append(Name);
            // The key is compared as written, unlike the published names, so an entry of NotBuilt
            // must match the table's spelling and case exactly.
            const bool Known = NotBuilt.count(Key) != 0;
            // One comparison covers both directions. A name outside NotBuilt must be registered
            // (true against true), and a name inside it must not be (false against false), so an
            // entry left there after its property is published fails.
            EXPECT_EQ(Registered.count(Upper(Name)) != 0, !Known)
                << Name << (Known ? " is listed as not built but is published" : " is not published");
        }
    }
}

// Opaque alpha, red in bits 16 to 23, green in bits 8 to 15, blue zero. Pixel (4, 2) gives 40 and
// 40, that is 0xFF282800. Each channel holds at most 255, so x may go up to 25 and y up to 12;
// beyond that a value would spill into the channel above it.
uint32_t PictureColor(int X, int Y) { return 0xFF000000u | uint32_t(10 * X) << 16 | uint32_t(20 * Y) << 8; }

// A W x H picture whose pixel (x, y) is red 10 x, green 20 y, as a PNG file
// in base64.
std::string PictureValue(int W, int H)
{
    // Each pixel is set before the save, so the picture does not depend on what a new bitmap
    // contains.
    TDIB D(W, H, 32, true);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) D.SetPixel(X, Y, PictureColor(X, Y));
    // The angle brackets mark binary data in a description; a quoted string in the same place is
    // refused, as a later test shows.
    std::string Value = "<";
    Value.append(Base64(D.SavePNG())).append(">");
    return Value;
}

// Checks the size and two pixels rather than the whole picture. The far corner depends on both
// coordinates, so a flipped or shifted picture shows there: for 5 x 3 it is pixel (4, 2),
// 0x282800. The picture must be at least two pixels wide for the second check. A failed ASSERT
// leaves this helper only, and the calling test goes on.
void ExpectPicture(TDIB* D, int W, int H)
{
    ASSERT_NE(D, nullptr);
    ASSERT_EQ(D->Width(), W);
    ASSERT_EQ(D->Height(), H);
    // The colour channels; GetPixel answers no alpha.
    EXPECT_EQ(D->GetPixel(W - 1, H - 1) & 0xFFFFFFu, PictureColor(W - 1, H - 1) & 0xFFFFFFu);
    // This pixel has red 10 and nothing else, 0x0A0000, so swapped colour channels would be seen
    // here.
    EXPECT_EQ(D->GetPixel(1, 0) & 0xFFFFFFu, PictureColor(1, 0) & 0xFFFFFFu);
}

// Saves the icon to memory and returns the bytes as a vector of its own, which outlives the local
// stream. The const_cast lets callers pass a const icon to SaveToStream.
std::vector<uint8_t> IconBytes(const TIcon& Icon)
{
    TMemoryStream S;
    const_cast<TIcon&>(Icon).SaveToStream(S);
    return S.Memory();
}

// Lets a description mix literals with values known only at run time, such as a base64 picture.
// Within a call, neighbouring literals without a comma are already one part.
std::string Join(std::initializer_list<std::string> Parts)
{
    std::string Out;
    for (const std::string& P : Parts) Out += P;
    return Out;
}

// The root of the forms' description: a vector form with handlers for
// every event the description binds.
class TDescribedForm : public TVectorForm {
public:
    // With a null Description the form starts out plain and the test reads a text into it through
    // ErrorOf; with one given, the base class gets it during construction. The tests use both
    // ways.
    explicit TDescribedForm(TComponent* AOwner, const TFormDescription* Description = nullptr)
        : TVectorForm(AOwner, Description)
    {
    }
    // The empty handlers exist for their addresses: a test checks that an event is bound to this
    // method on this form, and need not raise it.
    void Notify(TObject*) {}
    // Reports the gesture as handled, which the two-finger tap check relies on to keep the form's
    // own handling out.
    void Gesture(TObject*, const TGestureEventInfo&, bool& Handled) { Handled = true; }
    // Ignores what it is given and writes a fixed place, so the expected rectangle does not depend
    // on the size of the form or the panel.
    void AlignPosition(TWinControl*, TControl*, int& L, int& T, int& W, int& H, TRect&)
    {
        L = 7, T = 9, W = 31, H = 17;
    }
    void Help(uint16_t, intptr_t, bool&, bool&) {}
    void MouseActivate(TObject*, TMouseButton, TShiftState, int, int, int, TMouseActivate&) {}
    void Window(TObject*, TObject*) {}
    void Select(TObject*, TMenuItem*) {}
    void PaintEntry(TObject*, const TNewMenuItem&) {}
    void SiteInfo(TObject*, TControl*, TRect&, TPoint, bool&) {}
    void DockOver(TObject*, TDragDockObject*, int, int, TDragState, bool&) {}
    void DockDrop(TObject*, TDragDockObject*, int, int) {}
    void UnDock(TObject*, TControl*, TWinControl*, bool&) {}
    // Counts the calls of FontChanged. It has the same event type as Notify but is kept apart, so
    // that a test can tell that the handler really ran and how often.
    int FontChanges = 0;
    void FontChanged(TObject*) { ++FontChanges; }
};

const std::vector<uint8_t>& TwoImageIcon()
{
    // Made once and shared, so the bytes put into a description and the bytes compared afterwards
    // are the same. A test that wants a damaged file must change a copy.
    static const std::vector<uint8_t> File = MakeIconFile({{16, 0xFF2040A0}, {32, 0xFFA04020}});
    return File;
}

// A root class of its own for the wallpaper tests, so that a description can name it and the suite
// can register it under TWPForm.
class TPictureForm : public TWPForm {
public:
    explicit TPictureForm(TComponent* AOwner, const TFormDescription* Description = nullptr)
        : TWPForm(AOwner, Description)
    {
    }
};

// Pairs a text with the handler names it may use to the right of "=", as in "OnPopup = Notify".
// The result refers to the text without owning it, so the text must live until the reading is
// over. The entries are methods of TDescribedForm; the texts for TPictureForm bind no events and
// so use none of them.
TFormDescription Description(const std::string& Text)
{
    using F = TDescribedForm;
    return {Text,
            {MethodEntry<TNotifyEvent, &F::Notify, F>("Notify"),
             MethodEntry<TGestureEvent, &F::Gesture, F>("Gesture"),
             MethodEntry<TAlignPositionEvent, &F::AlignPosition, F>("AlignPosition"),
             MethodEntry<THelpEvent, &F::Help, F>("Help"),
             MethodEntry<TMouseActivateEvent, &F::MouseActivate, F>("MouseActivate"),
             MethodEntry<TPopupWindowEvent, &F::Window, F>("Window"),
             MethodEntry<TMenuSelectEvent, &F::Select, F>("Select"),
             MethodEntry<TNewMenuPaintEvent, &F::PaintEntry, F>("PaintEntry"),
             MethodEntry<TGetSiteInfoEvent, &F::SiteInfo, F>("SiteInfo"),
             MethodEntry<TDockOverEvent, &F::DockOver, F>("DockOver"),
             MethodEntry<TDockDropEvent, &F::DockDrop, F>("DockDrop"),
             MethodEntry<TUnDockEvent, &F::UnDock, F>("UnDock"),
             MethodEntry<TNotifyEvent, &F::FontChanged, F>("FontChanged")}};
}

class DescribedForms : public Descriptions {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base's, so GoogleTest calls only this one and the
        // start-ups have to be asked for here. They come first because the two registrations below
        // name product classes as parents.
        Descriptions::SetUpTestSuite();
        // The test for an earlier registration lets the set-up run again in the same process, as
        // it does when the tests are repeated.
        if (!IsComponentClassRegistered("TDescribedForm")) RegisterComponentClass("TDescribedForm", "TVectorForm", nullptr);
        if (!IsComponentClassRegistered("TPictureForm")) RegisterComponentClass("TPictureForm", "TWPForm", nullptr);
    }
    // Returns the reader's message, or an empty string when the text was read, so one comparison
    // checks success and shows the reason for a failure. Other exceptions pass through to
    // GoogleTest. After an error the root keeps what earlier lines gave it, which the icon test
    // makes use of.
    std::string ErrorOf(TComponent* Root, const std::string& Text)
    {
        TFormDescription D = Description(Text);
        try {
            ReadForm(Root, D);
        } catch (const EReadError& E) {
            return E.Message();
        }
        return "";
    }
    // Gives null both when no component has the name and when it has another class, so one ASSERT
    // on the results covers existence and type. Nested menu items are found as well, since the
    // form owns them whatever their depth.
    template <class T>
    T* Find(TComponent* Root, const wchar_t* Name)
    {
        return dynamic_cast<T*>(Root->FindComponent(Name));
    }
};

// Every name of the menus' family in one description, the bar naming the
// menu it mirrors before the menu's block.
TEST_F(DescribedForms, TheMenusFamilyReadsBackItsValues)
{
    auto Form = std::make_unique<TDescribedForm>(nullptr);
    const std::string Text =
        "F: TDescribedForm {\n"
        "  Bar: TNewMenu {\n"
        "    MirrorMenu = Menu\n"
        "    Style = CS_Sober\n"
        "    ExtraColor = 0x123456\n"
        "    QuickFont.Height = 15\n"
        "    QuickFont.OnChange = FontChanged\n"
        "    OnMouseActivate = MouseActivate\n"
        "    OnPaint = PaintEntry\n"
        "    OnPopup = Notify\n"
        "  }\n"
        "  Menu: TQuickPopupMenu {\n"
        "    Options = [poHideGutter, poEatClicks]\n"
        "    Alignment = paCenter\n"
        "    OnOpenWindow = Window\n"
        "    OnCloseWindow = Window\n"
        "    OnSelectItem = Select\n"
        "    OnCloseMenu = Notify\n"
        "    OnPopup = Notify\n"
        "    File: TQuickMenuItem {\n"
        "      Caption = \"&File\"\n"
        "      Flags = [qmfNoAnim, qmfDraggable, qmfNoClose]\n"
        "      ImageIndex = 3\n"
        "      Open: TQuickMenuItem {\n"
        "        Caption = \"Open\"\n"
        "        ShortCut = \"Ctrl+O\"\n"
        "      }\n"
        "    }\n"
        "    Quit: TQuickMenuItem {\n"
        "      Caption = \"Quit\"\n"
        "    }\n"
        "  }\n"
        "}\n";
    // The comparison with an empty string prints the reader's message on failure; the lookups
    // below make sense only after a complete reading.
    ASSERT_EQ(ErrorOf(Form.get(), Text), "");
    auto* Bar = Find<TNewMenu>(Form.get(), L"Bar");
    auto* Menu = Find<TQuickPopupMenu>(Form.get(), L"Menu");
    auto* File = Find<TQuickMenuItem>(Form.get(), L"File");
    auto* Open = Find<TQuickMenuItem>(Form.get(), L"Open");
    ASSERT_TRUE(Bar && Menu && File && Open);
    TDescribedForm* F = Form.get();

    EXPECT_EQ(Bar->MirrorMenu(), Menu) << "the menu is declared after the bar";
    EXPECT_EQ(Bar->Style(), CS_Sober);
    EXPECT_EQ(Bar->ExtraColor, 0x123456u);
    EXPECT_EQ(Bar->QuickFont()->Height(), 15.0f);
    // A bound event equals another when method and object both agree, so this also proves that the
    // handler was tied to this form and not merely found by name.
    EXPECT_EQ(Bar->QuickFont()->OnChange, (TNotifyEvent::Bind<&TDescribedForm::FontChanged>(F)));
    EXPECT_EQ(Bar->OnMouseActivate, (TMouseActivateEvent::Bind<&TDescribedForm::MouseActivate>(F)));
    EXPECT_EQ(Bar->OnPaint, (TNewMenuPaintEvent::Bind<&TDescribedForm::PaintEntry>(F)));
    EXPECT_EQ(Bar->OnPopup, (TNotifyEvent::Bind<&TDescribedForm::Notify>(F)));

    // Compares the whole set, not single bits, so an option left over from the menu's defaults
    // would fail as well.
    EXPECT_EQ(Menu->Options(), poHideGutter | poEatClicks);
    EXPECT_EQ(Menu->Alignment(), paCenter);
    EXPECT_EQ(Menu->OnOpenWindow, (TPopupWindowEvent::Bind<&TDescribedForm::Window>(F)));
    EXPECT_EQ(Menu->OnCloseWindow, (TPopupWindowEvent::Bind<&TDescribedForm::Window>(F)));
    EXPECT_EQ(Menu->OnSelectItem, (TMenuSelectEvent::Bind<&TDescribedForm::Select>(F)));
    EXPECT_EQ(Menu->OnCloseMenu, (TNotifyEvent::Bind<&TDescribedForm::Notify>(F)));

    // Items nest as their blocks do, each a component of the form.
    ASSERT_EQ(Menu->Items()->Count(), 2);
    EXPECT_EQ(Menu->Items()->Items(0), File);
    EXPECT_EQ(Menu->Items()->Items(1), Find<TQuickMenuItem>(F, L"Quit"));
    ASSERT_EQ(File->Count(), 1);
    EXPECT_EQ(File->Items(0), Open);
    EXPECT_EQ(Open->Owner(), F);
    EXPECT_EQ(File->Flags, qmfNoAnim | qmfDraggable | qmfNoClose);
    EXPECT_EQ(File->ImageIndex(), 3);
    EXPECT_EQ(File->Caption(), L"&File");
    // The description gives the shortcut as text, so the expected value is made by the same
    // conversion the menus use.
    EXPECT_EQ(Open->ShortCut(), TextToShortCut(L"Ctrl+O"));
    // The two entries are File and Quit; Open lies inside File and is not counted. The bar stands
    // before the menu in the text, so it could not have taken these entries at the moment its own
    // line was read.
    EXPECT_EQ(Bar->EntryCount(), 2) << "the bar mirrors the menu once it is loaded";
}

// The forms, the bases and the bitmaps: the vector form's own names, the
// support form's help and menus (the menu declared later), the touch
// settings, a control placed by OnAlignPosition, and the three bitmaps.
TEST_F(DescribedForms, TheFormsControlsAndBitmapsReadBackTheirValues)
{
    auto Form = std::make_unique<TDescribedForm>(nullptr);
    // The text is joined from parts because the two pictures are encoded at run time. In "Menu =
    // Menu" the left side is the form's property and the right side the component at the end of
    // the text; Windows and Objects are items nested within that component, so those references
    // reach both forward and inward.
    const std::string Text = Join({
        "F: TDescribedForm {\n"
        "  Style = fsFlat\n"
        "  OnFocusFX = Notify\n"
        "  HelpFile = \"synth.chm\"\n"
        "  Menu = Menu\n"
        "  WindowMenu = Windows\n"
        "  ObjectMenuItem = Objects\n"
        "  OnHelp = Help\n"
        "  OnGesture = Gesture\n"
        "  OnAlignPosition = AlignPosition\n"
        "  Touch.InteractiveGestures = [igPan, igZoom]\n"
        "  Touch.InteractiveGestureOptions = [igoPanInertia]\n"
        "  Touch.TabletOptions = [toFlicks, toTouchSwitch]\n"
        "  Touch.ParentTabletOptions = false\n"
        "  Touch.GestureManager = Menu\n"
        "  Panel: TWPControl {\n"
        "    WallPaper = ", PictureValue(5, 3), "\n"
        "    Align = alCustom\n"
        "  }\n"
        "  Dock: TWPControlForm {\n"
        "    DockSite = true\n"
        "    AutoSize = true\n"
        "  }\n"
        "  Btn: TQuickBtn {\n"
        "    Glyph = ", PictureValue(4, 2), "\n"
        "    SourceButton = Later\n"
        "  }\n"
        "  Later: TQuickBtn {\n"
        "  }\n"
        "  Lbl: TQuickLabel {\n"
        "    OnMouseActivate = MouseActivate\n"
        "    QuickFont.OnChange = FontChanged\n"
        "    OnGesture = Gesture\n"
        "  }\n"
        "  Menu: TQuickPopupMenu {\n"
        "    Windows: TQuickMenuItem {\n"
        "    }\n"
        "    Objects: TQuickMenuItem {\n"
        "    }\n"
        "  }\n"
        "}\n"});
    ASSERT_EQ(ErrorOf(Form.get(), Text), "");
    TDescribedForm* F = Form.get();
    EXPECT_EQ(F->Style, fsFlat);
    EXPECT_EQ(F->OnFocusFX, (TNotifyEvent::Bind<&TDescribedForm::Notify>(F)));
    EXPECT_EQ(F->HelpFile, L"synth.chm");
    // Looked up by the base class TMenu, which is enough to compare the pointer, though the
    // component is a TQuickPopupMenu.
    EXPECT_EQ(F->Menu(), Find<TMenu>(F, L"Menu"));
    EXPECT_EQ(F->WindowMenu(), Find<TMenuItem>(F, L"Windows"));
    EXPECT_EQ(F->ObjectMenuItem(), Find<TMenuItem>(F, L"Objects"));
    EXPECT_EQ(F->OnHelp, (THelpEvent::Bind<&TDescribedForm::Help>(F)));
    EXPECT_EQ(F->OnGesture, (TGestureEvent::Bind<&TDescribedForm::Gesture>(F)));
    EXPECT_EQ(F->Touch()->InteractiveGestures, igPan | igZoom);
    EXPECT_EQ(F->Touch()->InteractiveGestureOptions, igoPanInertia);
    EXPECT_EQ(F->Touch()->TabletOptions, toFlicks | toTouchSwitch);
    EXPECT_FALSE(F->Touch()->ParentTabletOptions);
    EXPECT_EQ(F->Touch()->GestureManager, F->FindComponent(L"Menu"));

    auto* Panel = Find<TWPControl>(F, L"Panel");
    auto* Btn = Find<TQuickBtn>(F, L"Btn");
    auto* Lbl = Find<TQuickLabel>(F, L"Lbl");
    ASSERT_TRUE(Panel && Btn && Lbl);
    // The panel's picture is 5 x 3 and the button's 4 x 2, so a bitmap that landed on the wrong
    // control is caught by its size.
    ExpectPicture(Panel->WallPaper(), 5, 3);
    auto* Dock = Find<TWPControlForm>(F, L"Dock");
    ASSERT_TRUE(Dock);
    EXPECT_TRUE(Dock->DockSite);
    EXPECT_TRUE(Dock->AutoSize());
    ExpectPicture(Btn->Glyph(), 4, 2);
    EXPECT_EQ(Btn->SourceButton(), Find<TQuickBtn>(F, L"Later"));
    EXPECT_EQ(Lbl->OnMouseActivate, (TMouseActivateEvent::Bind<&TDescribedForm::MouseActivate>(F)));
    EXPECT_EQ(Lbl->OnGesture, (TGestureEvent::Bind<&TDescribedForm::Gesture>(F)));

    // The label's own notification still hears its font beside the handler.
    EXPECT_TRUE(Lbl->QuickFont()->OwnerChange) << "the description's handler did not replace the control's";
    // Adding to the current height makes sure the value really changes. The count must then be
    // exactly 1: a handler already called during the reading would make it higher, and one that
    // was never connected would leave it at 0.
    Lbl->QuickFont()->SetHeight(Lbl->QuickFont()->Height() + 3);
    EXPECT_EQ(F->FontChanges, 1);

    // The alCustom panel sits where OnAlignPosition put it.
    F->SetBounds(0, 0, 200, 150);
    // Runs the alignment now, so that OnAlignPosition has been asked before the panel's bounds are
    // compared.
    F->Realign();
    EXPECT_EQ(Panel->BoundsRect(), Bounds(7, 9, 31, 17));

    // OnGesture is asked before the vector form's own handling: a
    // two-finger tap it handles neither closes nor maximizes the form.
    const bool WasMaximized = F->Maximized();
    // The true result comes from Handled, which the Gesture handler sets. The two checks after it
    // then show that neither of the form's own reactions took place.
    EXPECT_TRUE(F->DoGesture({GID_TWOFINGERTAP, GF_BEGIN, {10, 10}, 1}));
    EXPECT_EQ(F->Maximized(), WasMaximized);
    EXPECT_FALSE(F->ComponentState() & csDestroying);
}

TEST_F(DescribedForms, ThePanelsDockEventsAndTheDragSettingsReadBack)
{
    auto Form = std::make_unique<TDescribedForm>(nullptr);
    // The literal becomes a temporary string that lasts to the end of this statement, long enough
    // for the reading inside ErrorOf.
    ASSERT_EQ(ErrorOf(Form.get(), "F: TDescribedForm {\n"
                                  "  Dock: TWPControlForm {\n"
                                  "    DragKind = dkDock\n"
                                  "    DragMode = dmAutomatic\n"
                                  "    OnGetSiteInfo = SiteInfo\n"
                                  "    OnDockOver = DockOver\n"
                                  "    OnDockDrop = DockDrop\n"
                                  "    OnUnDock = UnDock\n"
                                  "  }\n"
                                  "}\n"),
              "");
    TDescribedForm* F = Form.get();
    auto* Dock = Find<TWPControlForm>(F, L"Dock");
    ASSERT_TRUE(Dock);
    EXPECT_EQ(Dock->DragKind, dkDock);
    EXPECT_EQ(Dock->DragMode, dmAutomatic);
    // The four dock events have different signatures, so each needs its own handler and its own
    // entry in Description.
    EXPECT_EQ(Dock->OnGetSiteInfo, (TGetSiteInfoEvent::Bind<&TDescribedForm::SiteInfo>(F)));
    EXPECT_EQ(Dock->OnDockOver, (TDockOverEvent::Bind<&TDescribedForm::DockOver>(F)));
    EXPECT_EQ(Dock->OnDockDrop, (TDockDropEvent::Bind<&TDescribedForm::DockDrop>(F)));
    EXPECT_EQ(Dock->OnUnDock, (TUnDockEvent::Bind<&TDescribedForm::UnDock>(F)));
}

TEST_F(DescribedForms, TheWallPaperFormKeepsTheBitmapItsDescriptionGives)
{
    auto Form = std::make_unique<TPictureForm>(nullptr);
    ASSERT_EQ(ErrorOf(Form.get(), Join({"F: TPictureForm {\n  Border = (1, 2, 3, 4)\n  Bmp = ", PictureValue(6, 4),
                                        "\n}\n"})),
              "");
    ExpectPicture(Form->Bmp(), 6, 4);
    // Both must be the same object, not equal copies: the form paints with the bitmap that
    // DescribedBmp holds.
    EXPECT_EQ(Form->Bmp(), Form->DescribedBmp.get());
    // The four numbers fill the rectangle in the order written. The parentheses around the braces
    // keep their commas from splitting the macro's arguments.
    EXPECT_EQ(Form->Layout.Border, (TRect{1, 2, 3, 4}));
}

// A form made from its description by its constructor, as the product
// makes its editor: the properties of the vector and the wallpaper forms
// themselves are read into a whole form, not into its base classes' part.
TEST_F(DescribedForms, TheVectorAndWallPaperFormsReadTheirOwnPropertiesFromTheConstructor)
{
    // The descriptions hold views of their texts.
    const std::string VectorText = "F: TDescribedForm {\n  Style = fsFlat\n  OnFocusFX = Notify\n  Color = 0x203040\n}\n";
    const TFormDescription Vector = Description(VectorText);
    // No ReadForm is called here; the description travels through the constructor. While a base
    // constructor runs, the members of the derived class are not yet initialised, so a value read
    // at that point would be lost when they are. The checks on Style and OnFocusFX would show such
    // a loss.
    std::unique_ptr<TDescribedForm> V(TObject::Create<TDescribedForm>(nullptr, &Vector));
    EXPECT_EQ(V->Style, fsFlat);
    EXPECT_EQ(V->OnFocusFX, (TNotifyEvent::Bind<&TDescribedForm::Notify>(V.get())));
    // Color is a property every form has, so together with Style this covers inherited and own
    // properties from one description.
    EXPECT_EQ(V->Color(), TColor(0x203040));

    const std::string PictureText = Join({"F: TPictureForm {\n  Border = (1, 2, 3, 4)\n  Bmp = ", PictureValue(6, 4), "\n}\n"});
    const TFormDescription Picture = Description(PictureText);
    std::unique_ptr<TPictureForm> P(TObject::Create<TPictureForm>(nullptr, &Picture));
    ExpectPicture(P->Bmp(), 6, 4);
    EXPECT_EQ(P->Layout.Border, (TRect{1, 2, 3, 4}));
}

// A reference to a name that never appears is refused with the line that
// names it, and so is a bitmap value that is not binary data.
TEST_F(DescribedForms, ANameThatNeverAppearsAndAWrongBitmapAreRefused)
{
    struct Case {
        const char* Text;
        const char* Error;
    } Cases[] = {
        {"F: TDescribedForm {\n  B: TQuickBtn {\n    SourceButton = Nowhere\n  }\n}\n", "Line 3: Invalid property value"},
        {"F: TDescribedForm {\n  Menu = Nowhere\n  M: TQuickPopupMenu {\n  }\n}\n", "Line 2: Invalid property value"},
        {"F: TDescribedForm {\n  N: TNewMenu {\n    MirrorMenu = B\n  }\n  B: TQuickBtn {\n  }\n}\n",
         "Line 3: Invalid property value"},
        {"F: TDescribedForm {\n  B: TQuickBtn {\n    Glyph = \"glyph.png\"\n  }\n}\n", "Line 3: Invalid property value"},
    };
    for (const Case& C : Cases) {
        // A new form for each case, so that components made before a refusal, such as B, do not
        // meet those of the next text.
        auto Form = std::make_unique<TDescribedForm>(nullptr);
        EXPECT_EQ(ErrorOf(Form.get(), C.Text), C.Error) << C.Text;
    }
}

// The form's icon writes back the .ico file its description gave, under
// either name; a damaged one is refused with its line and the fault, and
// the icon an earlier line gave stays.
TEST_F(DescribedForms, TheIconReadsBackAndADamagedOneIsRefused)
{
    for (const char* Name : {"Icon", "Icon.Data"}) {
        SCOPED_TRACE(Name);
        auto Form = std::make_unique<TDescribedForm>(nullptr);
        ASSERT_EQ(ErrorOf(Form.get(), Join({"F: TDescribedForm {\n  ", Name, " = <", Base64(TwoImageIcon(), 64), ">\n}\n"})),
                  "");
        EXPECT_EQ(Form->Icon()->ImageCount(), 2);
        // Byte for byte, so both images and their order have to survive, not only their number.
        EXPECT_EQ(IconBytes(*Form->Icon()), TwoImageIcon());
    }
    // A copy, because TwoImageIcon hands out the shared bytes that the comparisons below still
    // need whole.
    std::vector<uint8_t> Cut = TwoImageIcon();
    // An icon file lists the size and offset of its images at the front. Dropping the last ten
    // bytes leaves that list intact, so the last image now claims more data than there is.
    Cut.resize(Cut.size() - 10);
    auto Form = std::make_unique<TDescribedForm>(nullptr);
    EXPECT_EQ(ErrorOf(Form.get(), Join({"F: TDescribedForm {\n  Icon.Data = <", Base64(TwoImageIcon()), ">\n  Icon = <",
                                        Base64(Cut), ">\n}\n"})),
              "Line 3: Icon image is not valid: an image runs past the end of the data");
    EXPECT_EQ(IconBytes(*Form->Icon()), TwoImageIcon());
    // Read into the same form again: a quoted file name is not binary data, so it gets the general
    // message without a detail, and the icon from the earlier reading stays.
    EXPECT_EQ(ErrorOf(Form.get(), "F: TDescribedForm {\n  Icon = \"app.ico\"\n}\n"), "Line 2: Invalid property value");
    EXPECT_EQ(IconBytes(*Form->Icon()), TwoImageIcon());
}

}   // namespace
