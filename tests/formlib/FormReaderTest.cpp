// Forms built from their descriptions, menus included.
#include "formlib/FormReader.h"
#include "formlib/Menus.h"

#include "FormLibTestSupport.h"

// Turns text descriptions into live forms through TObject::Create and checks the resulting
// component tree, property values, bound events and error texts. A description pairs its text with
// a table of methods that event lines may name, while class and property names are looked up among
// those registered beforehand. A failed read surfaces as EReadError carrying the line, and
// Screen->FormCount() shows whether a half-built form was left behind. Registrations are shared by
// the whole process, so their order matters within a test that reads the same text before and
// after adding one.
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
    // Parent and owner differ here: the probe sits inside the panel, yet the form owns both, which
    // is why FindComponent on the form reaches them.
    EXPECT_EQ(Probe->Parent(), Panel);
    EXPECT_EQ(Panel->Parent(), F);
    EXPECT_EQ(Probe->Owner(), F);
    EXPECT_EQ(Panel->Color(), 3880753);
    EXPECT_FALSE(Panel->ParentColor());
    EXPECT_TRUE(Probe->ShowHint()) << "inherited from the panel";
    EXPECT_EQ(Probe->Loads, 1);
    EXPECT_TRUE(Probe->LoadingSeen) << "Loaded runs while the component is still marked loading";
    // The mark was still set while Loaded ran, so it has to be cleared between that call and the
    // return of the finished form.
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
            // The empty second part is the method table, so OnCreate = Missing finds no entry to
            // bind to.
            TFormDescription D{C.Text, {}};
            // The delete and the failure below run only if no exception comes. A throwing Create
            // gives back no pointer, so the test has nothing to free in that case.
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
    // All rounds use one description, so whichever of them reads the text, the others depend on
    // what was kept from it and must still get fresh values.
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
    // The same object serves the failing rounds and the successful creations further down, so a
    // failure must not stick to the description.
    const TFormDescription D{Text, {}};
    for (int Round = 0; Round < 2; ++Round) {
        try {
            delete TObject::Create<TTestForm>(nullptr, &D);
            ADD_FAILURE() << "no error in round " << Round;
        } catch (const EReadError& E) {
            EXPECT_EQ(std::string(E.what()), "Line 4: Property Zoom does not exist in TProbe");
        }
    }
    // Static storage lets the setter lambdas write it without a capture.
    static int Zoom = 0;
    RegisterComponentProperty("TProbe", "Zoom", [](TComponent*, const TPropValue& V, TReader&) { Zoom = V.AsInt(); });
    // With Zoom registered, the description that failed twice now succeeds and its value 7 arrives
    // unchanged.
    auto* F = TObject::Create<TTestForm>(nullptr, &D);
    EXPECT_EQ(Zoom, 7);
    EXPECT_EQ(F->Left(), 5);
    delete F;
    // A setter replaced after the text was read is the one called.
    RegisterComponentProperty("TProbe", "Zoom", [](TComponent*, const TPropValue& V, TReader&) { Zoom = 2 * V.AsInt(); });
    delete TObject::Create<TTestForm>(nullptr, &D);
    // The text still says 7 and the new setter doubles it to 14. A result of 7 would mean the
    // earlier setter had been stored with the text.
    EXPECT_EQ(Zoom, 14);
    EXPECT_EQ(Screen->FormCount(), 0);
}

namespace {

// Supplies the two handlers that the description below names, each counting its calls so the test
// can see that the binding took.
class TMenuForm : public TForm {
public:
    using TForm::TForm;
    int Clicks = 0, Popups = 0;
    void ItemClick(TObject*) { ++Clicks; }
    void MenuPopup(TObject*) { ++Popups; }
};

// Nesting in the text becomes nesting in the menu tree. Box refers to Menu by name, and Small and
// Large both ask to be checked within radio group 2, so the order in which they are read decides
// which one keeps the check.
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
    RegisterComponentClass("TMenuForm", "TForm", nullptr);
    auto* F = TObject::Create<TMenuForm>(nullptr, &MenuDescription);
    EXPECT_EQ(F->DefaultMonitor, dmPrimary);
    auto* Menu = dynamic_cast<TPopupMenu*>(F->FindComponent(L"Menu"));
    ASSERT_TRUE(Menu);
    EXPECT_EQ(Menu->Alignment(), paRight);
    EXPECT_EQ(Menu->AutoLineReduction(), maManual);
    TMenuItem* Root = Menu->Items();
    // The menu's entries hang under a root item. Save, Line and View are its direct children,
    // hence 3; Small and Large belong to View.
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
    // Small has no ImageIndex line, so it shows the default.
    EXPECT_EQ(Small->ImageIndex(), -1);
    EXPECT_EQ(Large->Hint(), L"Large|Shows large icons");
    EXPECT_EQ(dynamic_cast<TBox*>(F->FindComponent(L"Box"))->PopupMenu(), Menu);
    Save->Click();
    EXPECT_EQ(F->Clicks, 1);
    ASSERT_TRUE(Menu->OnPopup);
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
    delete F;   // menus, items and the box go with their owner
}
