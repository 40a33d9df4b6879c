// The converters Publish chooses by the setter's argument type, each with
// good and bad values, read through one-property descriptions.
#include "formlib/Published.h"

#include "PortableComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Drives the converters from a table of one-line properties. A line is wrapped into a complete
// description, read into a new root, and the resulting message is compared with Error; if the line
// is to be taken, Check then looks at the root. The later tests go below the description text and
// call the published setters and the checked cast directly with hand-made values. Tests that look
// classes up by name must register them first.
struct Case {
    const char* Line;   // "Property = value"
    const char* Error;  // "" when the value is taken
    std::function<bool(const TRootNode&)> Check;
};

// Fills the caller's root and gives back the reader's message, or an empty string when the read
// went through. Only EReadError is turned into a result; another exception leaves the function and
// fails the test.
std::string ReadLine(TRootNode& Root, const char* Line)
{
    std::string Text = std::string("R: TRootNode {\n  ") + Line + "\n}\n";
    // The methods an event property may name. Ping fits OnPing, while Other is present with a
    // different event type, so that a wrong type can be told from a missing name.
    TFormDescription D{Text, {MethodEntry<TNotifyEvent, &TRootNode::Ping, TRootNode>("Ping"),
                              MethodEntry<TEvent<TObject*, int>, &TRootNode::Other, TRootNode>("Other")}};
    try {
        ReadForm(&Root, D);
    } catch (const EReadError& E) {
        return E.Message();
    }
    return "";
}

constexpr const char* Invalid = "Line 2: Invalid property value";

// A refused line has a null Check. Hexadecimal input is taken as a 32-bit pattern, so 0xFFFFFFFF
// reads back as -1, while -0x10 is -16. Words are matched without regard to case, as in EDBOTTOM
// or the method name ping. Reals are compared exactly, so the reader must give the same double as
// the compiler does for -0.075. The checks on Inner need a const_cast because that getter is not
// const.
const Case Cases[] = {
    // int
    {"Count = 42", "", [](const TRootNode& R) { return R.Count == 42; }},
    {"Count = -0x10", "", [](const TRootNode& R) { return R.Count == -16; }},
    {"Count = 0xFFFFFFFF", "", [](const TRootNode& R) { return R.Count == -1; }},
    {"Count = 1.5", Invalid, nullptr},
    {"Count = true", Invalid, nullptr},
    {"Count = \"1\"", Invalid, nullptr},
    {"Count = [a]", Invalid, nullptr},
    {"Count = (1, 2)", Invalid, nullptr},
    // a narrower integer field
    {"Small = -300", "", [](const TRootNode& R) { return R.Small == -300; }},
    {"Small = x", Invalid, nullptr},
    // intptr_t field of TComponent
    {"Tag = 7", "", [](const TRootNode& R) { return R.Tag == 7; }},
    // bool, setter and field
    {"Flag = true", "", [](const TRootNode& R) { return R.Flag; }},
    {"Flag = TRUE", "", [](const TRootNode& R) { return R.Flag; }},
    {"FlagField = True", "", [](const TRootNode& R) { return R.Flag; }},
    {"Flag = false", "", [](const TRootNode& R) { return !R.Flag; }},
    {"Flag = 1", Invalid, nullptr},
    {"Flag = yes", Invalid, nullptr},
    {"Flag = \"true\"", Invalid, nullptr},
    // double and float: integers and reals
    {"Ratio = -0.075", "", [](const TRootNode& R) { return R.Ratio == -0.075; }},
    {"Ratio = 3", "", [](const TRootNode& R) { return R.Ratio == 3.0; }},
    {"Scale = 1.25", "", [](const TRootNode& R) { return R.Scale == 1.25f; }},
    {"Ratio = one", Invalid, nullptr},
    {"Scale = \"1.5\"", Invalid, nullptr},
    // std::wstring and std::string (UTF-8)
    {"Title = \"a \\\"b\\\" \\\\ c\\nd\"", "", [](const TRootNode& R) { return R.Title == L"a \"b\" \\ c\nd"; }},
    {"Title = \"K\xC3\xB6ln\"", "", [](const TRootNode& R) { return R.Title == L"K\u00F6ln"; }},
    {"Label = \"K\xC3\xB6ln\"", "", [](const TRootNode& R) { return R.Label == "K\xC3\xB6ln"; }},
    {"Title = Name", Invalid, nullptr},
    {"Label = 5", Invalid, nullptr},
    // an enumeration through its TEnumNames table, case-blind
    {"Shade = shDark", "", [](const TRootNode& R) { return R.Shade == shDark; }},
    {"Shade = SHMEDIUM", "", [](const TRootNode& R) { return R.Shade == shMedium; }},
    {"Shade = shBright", Invalid, nullptr},
    {"Shade = 2", Invalid, nullptr},
    {"Shade = \"shDark\"", Invalid, nullptr},
    {"Shade = [shDark]", Invalid, nullptr},
    // an enumeration table given to an integer
    {"ShadeCount = shMedium", "", [](const TRootNode& R) { return R.Count == shMedium; }},
    {"ShadeCount = 1", Invalid, nullptr},
    // a set through its table
    {"Edges = [edLeft, EDBOTTOM]", "", [](const TRootNode& R) { return R.Edges == (edLeft | edBottom); }},
    {"Edges = []", "", [](const TRootNode& R) { return R.Edges == 0; }},
    {"Edges = [edLeft, edMiddle]", Invalid, nullptr},
    {"Edges = edLeft", Invalid, nullptr},
    {"Edges = 5", Invalid, nullptr},
    // TRect, TPoint and a four-number setter from tuples of their size
    {"Area = (1, -2, 3, 4)", "", [](const TRootNode& R) { return R.Area == TRect{1, -2, 3, 4}; }},
    {"Area = (1, 2, 3)", Invalid, nullptr},
    {"Area = 1", Invalid, nullptr},
    {"Spot = (5, 6)", "", [](const TRootNode& R) { return R.Spot == TPoint{5, 6}; }},
    {"Spot = (5, 6, 7)", Invalid, nullptr},
    {"Bounds = (8, 9, 10, 11)", "",
     [](const TRootNode& R) { return R.BoundsSet[0] == 8 && R.BoundsSet[1] == 9 && R.BoundsSet[2] == 10 && R.BoundsSet[3] == 11; }},
    {"Bounds = (8, 9)", Invalid, nullptr},
    // a nested object through a getter returning a pointer or a reference
    {"Inner.Size = 12", "", [](const TRootNode& R) { return const_cast<TRootNode&>(R).Inner()->Size == 12; }},
    {"InnerRef.Size = 13", "", [](const TRootNode& R) { return const_cast<TRootNode&>(R).Inner()->Size == 13; }},
    {"Inner.Size = big", Invalid, nullptr},
    // an event field through BindEvent
    {"OnPing = ping", "", [](const TRootNode& R) { return bool(R.OnPing); }},
    {"OnPing = Missing", "Line 2: Method Missing not found", nullptr},
    {"OnPing = Other", "Line 2: Method Other has an incompatible type", nullptr},
    {"OnPing = \"Ping\"", Invalid, nullptr},
};

TEST(Published, EachConverterTakesItsKindAndRefusesOthers)
{
    RegisterPortableClasses();
    for (const Case& C : Cases) {
        // A new root for each line, so a value left by an earlier case cannot satisfy a later
        // check.
        TRootNode Root(nullptr);
        EXPECT_EQ(ReadLine(Root, C.Line), C.Error) << C.Line;
        // An empty std::function tests as false; calling it would throw, so refused lines stop at
        // the message.
        if (C.Check) {
            EXPECT_TRUE(C.Check(Root)) << C.Line;
        }
    }
}

TEST(Published, ABoundEventCallsTheRootsMethod)
{
    RegisterPortableClasses();
    TRootNode Root(nullptr);
    // Stops the test when the read fails, since the calls below need a bound event.
    ASSERT_EQ(ReadLine(Root, "OnPing = Ping"), "");
    // The counter belongs to this root, so two calls giving 2 show that the event was bound to the
    // object being read.
    Root.OnPing(&Root);
    Root.OnPing(&Root);
    EXPECT_EQ(Root.Pings, 2);
}

// The members are named as template arguments, so no class or property name is looked up and the
// test does without RegisterPortableClasses.
TEST(Published, SetPublishedWorksOnAnObjectWithoutTheRegistry)
{
    TRootNode Root(nullptr);
    const TFormDescription None;
    TReader R(&Root, None);
    // One value serves three calls. Kind decides which member counts: Int holds the number for
    // vkInt, Str the word for vkIdent. The 5 left in Int therefore plays no part once Kind is
    // vkIdent.
    TPropValue V;
    V.Kind = TPropValue::vkInt;
    V.Int = 5;
    SetPublished<&TNode::Inner, &TInner::SetSize>(Root, V, R);
    EXPECT_EQ(Root.Inner()->Size, 5);
    V.Kind = TPropValue::vkIdent;
    V.Str = L"shDark";
    SetPublishedWith<TEnumOf<TEnumNames<TShade>::Names>, &TNode::Count>(Root, V, R);
    EXPECT_EQ(Root.Count, int(shDark));
    try {
        SetPublished<&TNode::SetCount>(Root, V, R);
        FAIL() << "an identifier for an integer";
    } catch (const EReadError& E) {
        EXPECT_STREQ(E.what(), "Invalid property value");
    }
}

// The setter has a common signature for objects of different classes, so the compiler cannot stop
// a leaf from being passed to a node's setter. The check has to happen at run time, before the
// member is called.
TEST(Published, TheSetterCastsTheInstanceChecked)
{
    RegisterPortableClasses();
    TLeaf Leaf(nullptr);
    TRootNode Root(nullptr);
    const TFormDescription None;
    TReader R(&Root, None);
    TPropValue V;
    V.Kind = TPropValue::vkInt;
    V.Int = 1;
    const TPropSetter Setter = &PublishedSetter<void, &TNode::SetCount>;
    try {
        Setter(&Leaf, V, R);
        FAIL() << "a leaf is no node";
    } catch (const EInvalidCast& E) {
        EXPECT_STREQ(E.what(), "Invalid class typecast");
    }
    // The refusal came before anything was stored in the leaf.
    EXPECT_EQ(Leaf.Weight, 0);
    // The same pointer and value succeed on the root, because TRootNode derives from TNode; the
    // refusal was due to the object alone.
    Setter(&Root, V, R);
    EXPECT_EQ(Root.Count, 1);
}

// A cast to the object's own base classes gives the same object, and null passes through without
// an exception. A sibling class such as TLeaf and an unrelated one such as TStringList both raise,
// so a caller has to expect null only when it passed null.
TEST(CheckedCast, GivesTheObjectAsItsClassOrRaises)
{
    TRootNode Root(nullptr);
    TObject* O = &Root;
    EXPECT_EQ(CheckedCast<TNode>(O), &Root);
    EXPECT_EQ(CheckedCast<TComponent>(O), &Root);
    EXPECT_EQ(CheckedCast<TNode>(nullptr), nullptr) << "null stays null";
    EXPECT_THROW(CheckedCast<TLeaf>(O), EInvalidCast);
    EXPECT_THROW(CheckedCast<TStringList>(O), EInvalidCast);
}

}   // namespace
