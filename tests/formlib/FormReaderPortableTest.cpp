// The description reader without windows: nesting, the loading state, the
// order of Loaded, and errors that name their line.
#include "formlib/FormReader.h"

#include "PortableComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Feeds small form descriptions to ReadForm and checks the resulting component tree, the order of
// Loaded calls and the error texts. Read builds a new root and description each time and turns a
// reading error into its message, so success compares equal to an empty string. Node then looks
// components up in the latest root, which means Read must come first and pointers taken before
// another Read no longer hold. LoadOrder lives outside the fixture and is shared by the tests.
class PortableReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPortableClasses(); }
    // Read does not clear the list, so a test that reads twice would see both runs in it.
    void SetUp() override { LoadOrder.clear(); }

    // Reads Text into a fresh root; the error text, or "" when it read.
    std::string Read(const std::string& Text)
    {
        // Assigning the new root destroys the previous one, so no component or name carries over
        // from an earlier text.
        Root = std::make_unique<TRootNode>(nullptr);
        Description.Text = Text;
        // Ping fits OnPing, while Other takes an extra int, so that a name that is found but has
        // the wrong signature can be told from a missing one.
        Description.Methods = {MethodEntry<TNotifyEvent, &TRootNode::Ping, TRootNode>("Ping"),
                               MethodEntry<TEvent<TObject*, int>, &TRootNode::Other, TRootNode>("Other")};
        try {
            ReadForm(Root.get(), Description);
        } catch (const EReadError& E) {
            // Only EReadError becomes text; another exception leaves Read and fails the test. The
            // typecast and duplicate name errors expected below must therefore arrive as
            // EReadError too.
            return E.Message();
        }
        return "";
    }
    // The result is also null when the component exists but is not a TNode, such as a TLeaf.
    TNode* Node(const wchar_t* Name) { return dynamic_cast<TNode*>(Root->FindComponent(Name)); }

    std::unique_ptr<TRootNode> Root;
    TFormDescription Description;
};

TEST_F(PortableReader, BlocksNestByParentAndAllBelongToTheRoot)
{
    ASSERT_EQ(Read("R: TRootNode {\n"
                   "  A: TNode {\n"
                   "    A1: TNode {\n"
                   "    }\n"
                   "    A2: TNode {\n"
                   "      Count = 2\n"
                   "    }\n"
                   "  }\n"
                   "  B: TNode {\n"
                   "  }\n"
                   "}\n"),
              "");
    EXPECT_EQ(Root->Name(), L"R");
    // A1 and A2 count here although their parent is A: the owner is the root at any depth, and
    // only ParentNode follows the nesting.
    ASSERT_EQ(Root->ComponentCount(), 4);
    TNode *A = Node(L"A"), *A1 = Node(L"A1"), *A2 = Node(L"A2"), *B = Node(L"B");
    // Stops the test before the lines below dereference a null pointer.
    ASSERT_TRUE(A && A1 && A2 && B);
    for (TNode* N : {A, A1, A2, B}) EXPECT_EQ(N->Owner(), Root.get());
    EXPECT_EQ(A->ParentNode, Root.get());
    EXPECT_EQ(B->ParentNode, Root.get());
    EXPECT_EQ(A1->ParentNode, A);
    EXPECT_EQ(A2->ParentNode, A);
    EXPECT_EQ(A2->Count, 2);
    // Children holds just the direct children, in the order of their blocks.
    EXPECT_EQ(Root->Children, (std::vector<TNode*>{A, B}));
}

TEST_F(PortableReader, LoadedRunsInReadingOrderTheRootLastWhileStillLoading)
{
    ASSERT_EQ(Read("R: TRootNode {\n  Count = 1\n  A: TNode {\n    Count = 1\n    A1: TNode {\n    }\n  }\n"
                   "  B: TNode {\n  }\n}\n"),
              "");
    // A comes before A1, so the order follows the opening of the blocks. Order by closing brace
    // would give A1, A, B, R.
    EXPECT_EQ(LoadOrder, (std::vector<std::wstring>{L"A", L"A1", L"B", L"R"}));
    EXPECT_TRUE(Root->LoadingWhileSet) << "properties are set in csLoading";
    // Only the root and A set a property in this text, so A1 and B are checked for Loaded alone.
    EXPECT_TRUE(Node(L"A")->LoadingWhileSet);
    for (TNode* N : {static_cast<TNode*>(Root.get()), Node(L"A"), Node(L"A1"), Node(L"B")}) {
        EXPECT_TRUE(N->LoadingInLoaded) << "Loaded runs before csLoading is cleared";
        EXPECT_FALSE(N->ComponentState() & csLoading) << "and clears it";
    }
}

TEST_F(PortableReader, ErrorsNameTheirLine)
{
    struct Case {
        const char* Text;
        const char* Error;
    } Cases[] = {
        {"", "Line 1: Form description is empty"},
        {"# only a comment\n\n", "Line 3: Form description is empty"},
        {"R: TMissing {\n}\n", "Line 1: Class TMissing not found"},
        {"R: TRootNode {\n  Nope = 1\n}\n", "Line 2: Property Nope does not exist in TRootNode"},
        {"R: TRootNode {\n\n  X: TNope {\n  }\n}\n", "Line 3: Class TNope not found"},
        {"R: TRootNode {\n  X: TAbstractNode {\n  }\n}\n", "Line 2: Class TAbstractNode cannot be created"},
        {"R: TRootNode {\n  Count = \"a\"\n}\n", "Line 2: Invalid property value"},
        {"R: TRootNode {\n  OnPing = Missing\n}\n", "Line 2: Method Missing not found"},
        {"R: TRootNode {\n  OnPing = Other\n}\n", "Line 2: Method Other has an incompatible type"},
        {"R: TRootNode {\n  Count = 1\n", "Line 3: '}' expected"},
        {"R: TRootNode {\n}\nmore\n", "Line 3: Text after the end of the form"},
        {"R: TRootNode {\n  Title = \"open\n}\n", "Line 2: Unterminated string"},
        {"R: TRootNode {\n  Count = 0x100000000\n}\n", "Line 2: Number out of range"},
        {"R: TRootNode {\n  Count = 1 2\n}\n", "Line 2: End of line expected"},
        {"R: TRootNode {\n  Count 1\n}\n", "Line 2: '=' expected"},
        {"R: TRootNode {\n  Ratio = 1.\n}\n", "Line 2: Number expected"},
        {"R: TRootNode {\n  A: TNode {\n  }\n  B: TNode {\n    Name = 1\n  }\n}\n",
         "Line 5: Property Name does not exist in TNode"},
        {"R: TRootNode {\n  A: TNode {\n  }\n  A: TNode {\n  }\n}\n", "Line 4: A component named A already exists"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the printed text
    // tells which one it was.
    for (const Case& C : Cases) EXPECT_EQ(Read(C.Text), C.Error) << C.Text;
}

// A root whose description names another class: its properties reach the
// root through the checked cast, never as an object of the wrong class.
TEST_F(PortableReader, ARootOfAnotherClassThanItsBlockIsRefused)
{
    // Weight is found as a property of TLeaf, so the message is not that it does not exist;
    // setting it fails because the root is really a TRootNode.
    EXPECT_EQ(Read("R: TLeaf {\n  Weight = 3\n}\n"), "Line 2: Invalid class typecast");
    EXPECT_EQ(Read("R: TLeaf {\n  Tag = 3\n}\n"), "") << "TComponent's own properties apply to any root";
    EXPECT_EQ(Root->Tag, 3);
}

// A reference finds the component of its class wherever the description
// declares it: an earlier block at once, a later one once everything is read.
TEST_F(PortableReader, ComponentReferencesFindComponentsOfTheirClass)
{
    ASSERT_EQ(Read("R: TRootNode {\n  A: TNode {\n  }\n  B: TNode {\n    Peer = a\n  }\n  Peer = B\n}\n"), "");
    EXPECT_EQ(Node(L"B")->Peer, Node(L"A")) << "names compare case-blind";
    EXPECT_EQ(Root->Peer, Node(L"B"));
    EXPECT_EQ(Read("R: TRootNode {\n  L: TLeaf {\n  }\n  Peer = L\n}\n"), "Line 4: Invalid property value");
    EXPECT_EQ(Read("R: TRootNode {\n  Peer = \"A\"\n}\n"), "Line 2: Invalid property value");
}

TEST_F(PortableReader, ALaterComponentIsReferencedOnceTheWholeDescriptionIsRead)
{
    ASSERT_EQ(Read("R: TRootNode {\n"
                   "  Peer = Later\n"
                   "  A: TNode {\n"
                   "    Peer = Inner\n"
                   "    Inner: TNode {\n"
                   "    }\n"
                   "  }\n"
                   "  Later: TNode {\n"
                   "    Peer = A\n"
                   "  }\n"
                   "}\n"),
              "");
    EXPECT_EQ(Root->Peer, Node(L"Later"));
    EXPECT_EQ(Node(L"A")->Peer, Node(L"Inner")) << "a block's own child declared after the line";
    EXPECT_EQ(Node(L"Later")->Peer, Node(L"A"));
    EXPECT_EQ(LoadOrder, (std::vector<std::wstring>{L"A", L"Inner", L"Later", L"R"}))
        << "Loaded still runs once, after the references are set";
}

TEST_F(PortableReader, ANameThatNeverAppearsIsRefusedWithItsLine)
{
    struct Case {
        const char* Text;
        const char* Error;
    } Cases[] = {
        {"R: TRootNode {\n  Peer = Nobody\n  A: TNode {\n  }\n}\n", "Line 2: Invalid property value"},
        // The later component exists but is of another class.
        {"R: TRootNode {\n  Peer = L\n  L: TLeaf {\n  }\n}\n", "Line 2: Invalid property value"},
        // The first unknown name in the text's order is the one reported.
        {"R: TRootNode {\n  A: TNode {\n    Peer = X\n  }\n  Peer = Y\n}\n", "Line 3: Invalid property value"},
        // An error of another kind after a deferred reference still names its own line.
        {"R: TRootNode {\n  Peer = A\n  Count = \"a\"\n  A: TNode {\n  }\n}\n", "Line 3: Invalid property value"},
    };
    for (const Case& C : Cases) EXPECT_EQ(Read(C.Text), C.Error) << C.Text;
    EXPECT_TRUE(LoadOrder.empty()) << "a refused description calls no Loaded";
}

TEST_F(PortableReader, TheRegistryListsEachClassesPublishedNamesWithItsAncestors)
{
    const std::vector<std::string> Names = PublishedPropertyNames("trootnode");
    ASSERT_FALSE(Names.empty());
    EXPECT_EQ(Names.front(), "Count") << "the class's own names first, in registration order";
    EXPECT_EQ(Names.back(), "Tag") << "the root class's last";
    EXPECT_EQ(std::count(Names.begin(), Names.end(), "InnerRef.Size"), 1);
    EXPECT_EQ(PublishedPropertyNames("TLeaf"), (std::vector<std::string>{"Weight", "Tag"}));
    EXPECT_TRUE(PublishedPropertyNames("TNoSuchClass").empty());
}

}   // namespace
