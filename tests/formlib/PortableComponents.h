// Components without windows for the portable tests of the description
// reader: a root, nodes that nest and record what the reader does to them,
// and a class outside the nodes' family.
#pragma once

#include "formlib/Published.h"

#include <string>
#include <vector>

// Supplies the objects that the reader tests fill and enters them in the class registry, where a
// published name leads to a setter, a field or a getter followed by a member. A read passes values
// through those names, gives a node its parent and reports it as loaded. The nodes keep what
// reached them in public fields and in the shared LoadOrder, so a test can compare the outcome and
// the order of calls.
enum TShade : uint8_t { shLight, shMedium, shDark };
template <>
struct TEnumNames<TShade> {
    static constexpr TIdentName Names[] = {{L"shLight", shLight}, {L"shMedium", shMedium}, {L"shDark", shDark}};
};

using TEdges = uint8_t;
// Each edge is one bit, so a set is the bitwise or of its members: [edLeft, edBottom] is 1 | 8 =
// 9.
enum : TEdges { edLeft = 1, edTop = 2, edRight = 4, edBottom = 8 };
inline constexpr TIdentName EdgeNames[] = {{L"edLeft", edLeft}, {L"edTop", edTop}, {L"edRight", edRight}, {L"edBottom", edBottom}};

// A part reached through a getter (Inner.Size).
struct TInner {
    int Size = 0;
    void SetSize(int V) { Size = V; }
};

class TNode;
// Loaded calls in order, shared by every node of a read.
inline std::vector<std::wstring> LoadOrder;

class TNode : public TComponent {
public:
    using TComponent::TComponent;
    ~TNode() override { Destroying(); }

    int Count = 0;
    bool Flag = false;
    double Ratio = 0;
    float Scale = 0;
    std::wstring Title;
    std::string Label;   // UTF-8
    TShade Shade = shLight;
    TEdges Edges = 0;
    TRect Area;
    TPoint Spot;
    int BoundsSet[4] = {};
    TNode* Peer = nullptr;
    int16_t Small = 0;
    TNotifyEvent OnPing;
    TNode* ParentNode = nullptr;
    std::vector<TNode*> Children;
    bool LoadingWhileSet = false, LoadingInLoaded = false;

    // Storing straight into the Count field, as ShadeCount does, skips this method and leaves
    // LoadingWhileSet as it was.
    void SetCount(int V)
    {
        Count = V;
        LoadingWhileSet = (ComponentState() & csLoading) != 0;
    }
    void SetFlag(bool V) { Flag = V; }
    void SetRatio(double V) { Ratio = V; }
    void SetScale(float V) { Scale = V; }
    void SetTitle(const std::wstring& V) { Title = V; }
    void SetLabel(const std::string& V) { Label = V; }
    void SetShade(TShade V) { Shade = V; }
    void SetEdges(TEdges V) { Edges = V; }
    void SetArea(const TRect& V) { Area = V; }
    void SetSpot(TPoint V) { Spot = V; }
    void SetBounds(int L, int T, int R, int B)
    {
        BoundsSet[0] = L, BoundsSet[1] = T, BoundsSet[2] = R, BoundsSet[3] = B;
    }
    void SetPeer(TNode* V) { Peer = V; }
    TInner* Inner() { return &FInner; }
    TInner& InnerRef() { return FInner; }

    // A null parent or one outside the nodes' family fails the cast and changes nothing. Children
    // grows in the order of the calls, and a second call adds the node again without taking it out
    // of the former parent's list.
    void SetParentComponent(TComponent* Value) override
    {
        if (auto* P = dynamic_cast<TNode*>(Value)) {
            ParentNode = P;
            P->Children.push_back(this);
        }
    }
    void Loaded() override
    {
        // Taken before the inherited call, so it shows the state in which Loaded was entered,
        // whatever the base does to it.
        LoadingInLoaded = (ComponentState() & csLoading) != 0;
        LoadOrder.push_back(Name());
        TComponent::Loaded();
    }

private:
    TInner FInner;
};

class TRootNode : public TNode {
public:
    using TNode::TNode;
    int Pings = 0;
    // Has the signature of TNotifyEvent and so can be bound to OnPing; the extra int of Other
    // makes that one unfit.
    void Ping(TObject*) { ++Pings; }
    void Other(TObject*, int) {}
};

// Not a node: its properties cannot be set on one.
class TLeaf : public TComponent {
public:
    using TComponent::TComponent;
    int Weight = 0;
};

// The static flag makes repeated calls harmless, so a test can call this first whatever ran before
// it.
inline void RegisterPortableClasses()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    RegisterComponentClass("TComponent", "", nullptr);
    Publish<&TComponent::Tag>("TComponent", "Tag");
    const std::string N = "TNode";
    RegisterComponentClass(N, "TComponent", &ComponentFactory<TNode>);
    Publish<&TNode::SetCount>(N, "Count");
    Publish<&TNode::SetFlag>(N, "Flag");
    Publish<&TNode::SetRatio>(N, "Ratio");
    Publish<&TNode::SetScale>(N, "Scale");
    Publish<&TNode::SetTitle>(N, "Title");
    Publish<&TNode::SetLabel>(N, "Label");
    Publish<&TNode::SetShade>(N, "Shade");
    Publish<TSetOf<EdgeNames>, &TNode::SetEdges>(N, "Edges");
    // Names from the shade table end up in an int: shMedium stores 1 in Count.
    Publish<TEnumOf<TEnumNames<TShade>::Names>, &TNode::Count>(N, "ShadeCount");
    Publish<&TNode::SetArea>(N, "Area");
    Publish<&TNode::SetSpot>(N, "Spot");
    Publish<&TNode::SetBounds>(N, "Bounds");
    Publish<&TNode::SetPeer>(N, "Peer");
    Publish<&TNode::Small>(N, "Small");
    Publish<&TNode::Flag>(N, "FlagField");
    Publish<&TNode::OnPing>(N, "OnPing");
    Publish<&TNode::Inner, &TInner::SetSize>(N, "Inner.Size");
    Publish<&TNode::InnerRef, &TInner::Size>(N, "InnerRef.Size");
    // Registered without a factory; the tests construct the root themselves and hand it to the
    // reader.
    RegisterComponentClass("TRootNode", N, nullptr);
    RegisterComponentClass("TAbstractNode", N, nullptr);
    RegisterComponentClass("TLeaf", "TComponent", &ComponentFactory<TLeaf>);
    Publish<&TLeaf::Weight>("TLeaf", "Weight");
}
