/*
 * Checks how the pointer lists grow, search, delete and reuse storage. The TQuickList tests store
 * made-up pointer values, while the TBufList tests work with buffers that the list hands out
 * itself. Several TBufList tests read Items() beyond Count() on purpose, because a deleted buffer
 * stays parked there until a later Add or Insert takes it. Each test builds its own list, so none
 * depends on another having run.
 */
#include "graphics/QuickLists.h"
#include "base/Errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Turns a small number into a distinct pointer value. The tests only store and compare these
// pointers; they must not be dereferenced.
void* P(intptr_t V) { return reinterpret_cast<void*>(V); }

// Copies the live slots alone; parked buffers past Count() are left out, and tests that want them
// index Items() directly.
std::vector<void*> Contents(const TCustomQuickList& L)
{
    return std::vector<void*>(L.Items(), L.Items() + L.Count());
}

TEST(QuickList, GrowthStepsFollowTheCapacityRule)
{
    TQuickList L(false);
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.Capacity(), 0);
    EXPECT_EQ(L.Items(), nullptr);
    // Capacity after each Add that grows: below 64 by 16, above by a quarter.
    struct Step { int Adds; int Capacity; };
    // Adds are running totals on one list, not increments. The quarter is rounded down: 125 / 4 =
    // 31, so 125 grows to 156. At 64 both rules agree, since a quarter is 16.
    const Step Steps[] = {{1, 16}, {16, 16}, {17, 32}, {64, 64}, {65, 80}, {81, 100}, {101, 125}, {126, 156}};
    int Done = 0;
    for (const Step& S : Steps) {
        while (Done < S.Adds) L.Add(P(++Done));
        EXPECT_EQ(L.Capacity(), S.Capacity) << "after " << S.Adds << " adds";
    }
    for (int I = 0; I < L.Count(); ++I) ASSERT_EQ(L[I], P(I + 1));
}

TEST(QuickList, GrowFrom68AddsSeventeen)
{
    TQuickList L(false);
    // From 68 a quarter is 17, giving 85, where a fixed step of 16 would give 84; this tells the
    // two rules apart.
    L.SetCapacity(68);
    L.Grow();
    EXPECT_EQ(L.Capacity(), 85);
}

TEST(QuickList, IndexOfFindsTheLowestEqualSlot)
{
    TQuickList L(true);
    EXPECT_EQ(L.IndexOf(P(1)), -1);
    for (intptr_t V : {5, 7, 5, 9}) L.Add(P(V));
    EXPECT_EQ(L.IndexOf(P(5)), 0);
    EXPECT_EQ(L.IndexOf(P(9)), 3);
    EXPECT_EQ(L.IndexOf(P(4)), -1);
}

TEST(QuickList, DeleteKeepsOrMovesTheLastIntoTheGap)
{
    struct Case { bool KeepOrder; int Index; std::vector<intptr_t> Expect; };
    // Removing index 1 from 1, 2, 3, 4 moves the 4 into the gap when order is not kept, and shifts
    // 3 and 4 down when it is. Removing the last item must look the same in both modes.
    const Case Cases[] = {
        {false, 1, {1, 4, 3}},
        {true, 1, {1, 3, 4}},
        {false, 3, {1, 2, 3}},
        {true, 3, {1, 2, 3}},
        {true, 0, {2, 3, 4}},
    };
    for (const Case& C : Cases) {
        TQuickList L(C.KeepOrder);
        for (intptr_t V : {1, 2, 3, 4}) L.Add(P(V));
        L.Delete(C.Index);
        std::vector<void*> Want;
        for (intptr_t V : C.Expect) Want.push_back(P(V));
        EXPECT_EQ(Contents(L), Want) << "KeepOrder " << C.KeepOrder << " index " << C.Index;
        EXPECT_EQ(L.Capacity(), 16);
    }
}

TEST(QuickList, RemoveAndAddIfAbsent)
{
    TQuickList L(false);
    L.AddIfAbsent(P(1));
    L.AddIfAbsent(P(1));
    L.AddIfAbsent(P(2));
    EXPECT_EQ(L.Count(), 2);
    L.Remove(P(3));
    EXPECT_EQ(L.Count(), 2);
    L.Remove(P(1));
    EXPECT_EQ(Contents(L), std::vector<void*>{P(2)});
}

TEST(QuickList, SetCountRaisesCapacityToExactlyTheCount)
{
    TQuickList L(false);
    // Growth by steps would reach 32; SetCount has to allocate exactly 21. Lowering the count then
    // keeps the array, and only Clear gives it up.
    L.SetCount(21);
    EXPECT_EQ(L.Capacity(), 21);
    EXPECT_EQ(L.Count(), 21);
    L.SetCount(0);
    EXPECT_EQ(L.Capacity(), 21);
    L.Clear();
    EXPECT_EQ(L.Capacity(), 0);
    EXPECT_EQ(L.Items(), nullptr);
}

TEST(QuickList, SetCapacityWithTheCurrentValueKeepsTheArray)
{
    TQuickList L(false);
    L.Add(P(1));
    // The first Add has already made the capacity 16, so asking for 16 again must not move the
    // array.
    void** Before = L.Items();
    L.SetCapacity(16);
    EXPECT_EQ(L.Items(), Before);
}

TEST(QuickList, BaseClassOperationsAreAbstract)
{
    // Overrides nothing, so the calls below reach the base class versions.
    struct Bare : TCustomQuickList {
        Bare() : TCustomQuickList(false) {}
    } B;
    EXPECT_THROW(B.SetCapacity(4), EAbstractError);
    EXPECT_THROW(B.SetCount(4), EAbstractError);
}

TEST(BufList, DeletedBufferIsReusedWithItsOldBytes)
{
    TBufList L(48, true);
    void* X = L.Add();
    std::memset(X, 0xAB, 48);
    L.Delete(0);
    EXPECT_EQ(L.Count(), 0);
    void* Again = L.Add();
    EXPECT_EQ(Again, X);
    // The last byte of the 48 still holds the pattern, so the buffer was neither cleared nor
    // replaced between Delete and Add.
    EXPECT_EQ(static_cast<unsigned char*>(Again)[47], 0xAB);
}

TEST(BufList, OrderedDeleteParksTheBufferJustPastTheEndAndInsertTakesItBack)
{
    TBufList L(8, true);
    void* X = L.Add();
    void* Y = L.Add();
    void* Z = L.Add();
    L.Delete(0);
    EXPECT_EQ(Contents(L), (std::vector<void*>{Y, Z}));
    // With two items left, slot 2 is the first one past the end. Insert takes its buffer from that
    // slot, which is why X comes back at index 0.
    EXPECT_EQ(L.Items()[2], X);
    EXPECT_EQ(L.Insert(0), X);
    EXPECT_EQ(Contents(L), (std::vector<void*>{X, Y, Z}));
}

TEST(BufList, UnorderedDeleteExchangesWithTheLast)
{
    TBufList L(8, false);
    void* X = L.Add();
    void* Y = L.Add();
    void* Z = L.Add();
    L.Delete(0);
    EXPECT_EQ(Contents(L), (std::vector<void*>{Z, Y}));
    // X and Z trade places, so the order becomes Z, Y with X parked behind them.
    EXPECT_EQ(L.Items()[2], X);
}

TEST(BufList, InsertAtTheEndAndInTheMiddle)
{
    TBufList L(4, true);
    void* A = L.Insert(0);
    void* B = L.Insert(1);
    // Inserting at 1 a second time pushes B up to slot 2.
    void* C = L.Insert(1);
    EXPECT_EQ(Contents(L), (std::vector<void*>{A, C, B}));
    EXPECT_NE(A, B);
    EXPECT_NE(B, C);
}

TEST(BufList, SetCountFillsEmptySlotsAndKeepsSpares)
{
    TBufList L(16, true);
    L.SetCount(20);
    EXPECT_EQ(L.Capacity(), 20);
    for (int I = 0; I < 20; ++I) ASSERT_NE(L.Items()[I], nullptr);
    // Slot 5 lies beyond the reduced count of 3. Its buffer must survive as a spare and be the
    // same one once the count covers it again.
    void* Fifth = L.Items()[5];
    L.SetCount(3);
    L.SetCount(6);
    EXPECT_EQ(L.Items()[5], Fifth);
}

TEST(BufList, ClearFreesEveryBufferIncludingSpares)
{
    // Run under the sanitizer build, a leak here is reported at exit.
    TBufList L(32, false);
    for (int I = 0; I < 40; ++I) L.Add();
    // Leaves 10 live buffers and 30 spares, so Clear has both kinds to free.
    for (int I = 0; I < 30; ++I) L.Delete(0);
    L.Clear();
    EXPECT_EQ(L.Capacity(), 0);
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.Items(), nullptr);
    EXPECT_EQ(L.ItemSize(), 32);
    EXPECT_FALSE(L.KeepOrder());
}

TEST(BufList, RecyclesWithoutGrowingOnceAtItsHighWaterMark)
{
    TBufList L(44, true);
    for (int Round = 0; Round < 5; ++Round) {
        std::vector<void*> Seen;
        // The first round grows through 16, 32 and 48 to 64; later rounds must get by with the
        // parked buffers.
        for (int I = 0; I < 50; ++I) Seen.push_back(L.Add());
        if (Round > 0) {
            EXPECT_EQ(L.Capacity(), 64);
        }
        while (L.Count() > 0) L.Delete(L.Count() - 1);
        // Count is 0 here, but deleting from the end moves nothing, so each buffer must still lie
        // in the slot it was added to.
        for (int I = 0; I < 50; ++I) ASSERT_EQ(L.Items()[I], Seen[I]);
    }
}

} // namespace
