// The window-to-object table: against a reference map through random
// insertions and removals, and an old owner letting go of a reused key.
#include "formlib/HandleMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace {

void* P(std::uintptr_t V)
{
    return reinterpret_cast<void*>(V);
}

}  // namespace

TEST(HandleMap, AgreesWithAReferenceMapThroughGrowthAndRemovals)
{
    THandleMap M;
    std::unordered_map<std::uintptr_t, std::uintptr_t> Ref;
    std::mt19937 Rng(7);
    // Handle-like keys: few distinct low bits, so probe runs collide and
    // removals have to shift entries back across them.
    std::uniform_int_distribution<std::uintptr_t> KeyOf(1, 600);
    for (int Step = 0; Step < 20000; ++Step) {
        std::uintptr_t K = KeyOf(Rng) * 0x10 + 0x10000;
        switch (Rng() % 4) {
        case 0:
        case 1:
            M.Set(P(K), P(Step + 1));
            Ref[K] = Step + 1;
            break;
        case 2:
            M.Remove(P(K));
            Ref.erase(K);
            break;
        default:
            M.Set(P(K), nullptr);
            Ref.erase(K);
            break;
        }
        if (Step % 97 == 0) {
            for (std::uintptr_t I = 1; I <= 600; ++I) {
                std::uintptr_t Key = I * 0x10 + 0x10000;
                auto It = Ref.find(Key);
                ASSERT_EQ(M.Find(P(Key)), It == Ref.end() ? nullptr : P(It->second)) << "step " << Step;
            }
            ASSERT_EQ(M.Size(), Ref.size());
        }
    }
}

TEST(HandleMap, AnOldOwnerDoesNotRemoveTheNewOwnerOfAReusedKey)
{
    THandleMap M;
    EXPECT_EQ(M.Find(P(0x20)), nullptr) << "an empty table finds nothing";
    M.Set(P(0x20), P(1));
    M.RemoveIf(P(0x20), P(1));
    EXPECT_EQ(M.Find(P(0x20)), nullptr);
    M.Set(P(0x20), P(1));
    M.Set(P(0x20), P(2));  // the handle was reused by another window
    M.RemoveIf(P(0x20), P(1));
    EXPECT_EQ(M.Find(P(0x20)), P(2));
    EXPECT_EQ(M.Find(nullptr), nullptr);
    M.Set(nullptr, P(3));
    EXPECT_EQ(M.Size(), 1u);
}
