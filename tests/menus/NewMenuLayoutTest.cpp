// The menu bar's entries across its width and the moves between them,
// including bars without entries and without a selectable entry.
#include "menus/NewMenuLayout.h"

#include <gtest/gtest.h>

namespace {

std::vector<TNewMenuEntry> Entries(std::initializer_list<int32_t> Widths)
{
    std::vector<TNewMenuEntry> V;
    for (int32_t W : Widths) V.push_back(TNewMenuEntry{0, 0, W, W == 0});
    return V;
}

TEST(NewMenuLayout, EntriesShareTheBarsWidth)
{
    auto V = Entries({40, 60, 20, 80});
    LayoutNewMenuEntries(V, 400, 3);
    // Extra (400 - 200) / 4 = 50 each.
    EXPECT_EQ(V[0].Left, 0);
    EXPECT_EQ(V[0].Right, 90 + 3);
    EXPECT_EQ(V[1].Left, 93);
    EXPECT_EQ(V[1].Right, 200);
    EXPECT_EQ(V[2].Right, 270 - 3);
    EXPECT_EQ(V[3].Left, 267);
    EXPECT_EQ(V[3].Right, 400);

    auto One = Entries({50});
    LayoutNewMenuEntries(One, 120, 3);
    EXPECT_EQ(One[0].Right, 123);
    auto Two = Entries({50, 50});
    LayoutNewMenuEntries(Two, 100, 3);
    EXPECT_EQ(Two[0].Right, 50);   // first and second to last at once
    EXPECT_EQ(Two[1].Right, 100);
    // Narrower than the texts: the share is negative, the edges still rise.
    auto Tight = Entries({100, 100});
    LayoutNewMenuEntries(Tight, 100, 0);
    EXPECT_EQ(Tight[0].Right, 50);
    EXPECT_EQ(Tight[1].Right, 100);

    std::vector<TNewMenuEntry> None;
    LayoutNewMenuEntries(None, 400, 3);   // no division by the missing count
    EXPECT_TRUE(None.empty());
}

TEST(NewMenuLayout, MovesWrapAndStopWithoutSelectableEntries)
{
    auto V = Entries({40, 0, 20, 0});
    EXPECT_EQ(NextNewMenuEntry(V, 0, 1), 2);
    EXPECT_EQ(NextNewMenuEntry(V, 2, 1), 0);
    EXPECT_EQ(NextNewMenuEntry(V, 0, -1), 2);
    EXPECT_EQ(NextNewMenuEntry(V, -1, 1), 0);
    EXPECT_EQ(NextNewMenuEntry(V, -1, -1), 2);
    EXPECT_EQ(NextNewMenuEntry(V, 9, 1), 0);
    auto Lines = Entries({0, 0, 0});
    EXPECT_EQ(NextNewMenuEntry(Lines, 0, 1), -1);
    EXPECT_EQ(NextNewMenuEntry(Lines, 1, -1), -1);
    EXPECT_EQ(NextNewMenuEntry({}, 0, 1), -1);
}

TEST(NewMenuLayout, EntryUnderThePointerAndIndexChecks)
{
    auto V = Entries({40, 60});
    LayoutNewMenuEntries(V, 100, 0);
    EXPECT_EQ(NewMenuEntryAt(V, -5), -1);
    EXPECT_EQ(NewMenuEntryAt(V, 0), 0);
    EXPECT_EQ(NewMenuEntryAt(V, V[1].Left - 1), 0);
    EXPECT_EQ(NewMenuEntryAt(V, V[1].Left), 1);
    EXPECT_EQ(NewMenuEntryAt(V, 5000), 1);
    EXPECT_TRUE(IsNewMenuEntry(V, 1));
    EXPECT_FALSE(IsNewMenuEntry(V, 2));
    EXPECT_FALSE(IsNewMenuEntry(V, -1));
    EXPECT_FALSE(IsNewMenuEntry(V, intptr_t(1) << 40));
}

}  // namespace
