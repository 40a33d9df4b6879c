// The form library's object roots, components and string lists.
#include "formlib/Classes.h"
#include "formlib/Menus.h"

#include "FormLibTestSupport.h"

// FAIL() leaves the test body at once, and the handler takes EConvertError alone, so an error of
// another class also fails the test.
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
    // The input mixes both kinds of line break and ends without one, while Text() below writes
    // \r\n after each line, the last included.
    L.SetText(L"b=2\r\na=1\nc=3");
    EXPECT_EQ(Changes, 1) << "one change for the whole update";
    EXPECT_EQ(L.Count(), 3);
    EXPECT_EQ(L.Values(L"A"), L"1");
    L.SetSorted(true);
    EXPECT_EQ(L.Get(0), L"a=1");
    // "A=1" equals the stored "a=1" at index 0, so Add returns that index and the old spelling
    // stays in the list.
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
    // The menu dies before its owner. The owner's count must drop from two to one, or deleting the
    // owner would free the menu a second time.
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
    // The first name clashes despite its case; the second is refused because it begins with a
    // digit.
    EXPECT_THROW(B->SetName(L"alpha"), EComponentError);
    EXPECT_THROW(B->SetName(L"1x"), EComponentError);
    EXPECT_EQ(Owner.FindComponent(L"ALPHA"), A);
}
