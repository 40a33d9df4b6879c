// The shared thread bank runs every index once, nests without deadlock and
// is the same object for every caller.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "fontcache/FontCache.h"

using namespace fontcache;

TEST(ThreadBank, RunsEveryIndexOnceAndNests)
{
    ThreadBank* bank = AcquireSharedThreadBank();
    ASSERT_NE(bank, nullptr);
    ThreadBank* same = AcquireSharedThreadBank();
    EXPECT_EQ(bank, same);
    same->Ops->Release(same);
    EXPECT_GE(bank->Ops->GetThreadCount(bank), 1);

    struct Context {
        ThreadBank* bank;
        std::vector<std::atomic<int>> hits;
        std::atomic<int> inner{0};
    } c{bank, std::vector<std::atomic<int>>(1000), {}};
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(bank->Ops->Run(bank, [](void* p, int32_t i) { ++static_cast<Context*>(p)->hits[size_t(i)]; }, &c, 1000), 1);
    }
    for (auto& h : c.hits) EXPECT_EQ(h.load(), 3);
    // A job that runs a job.
    ASSERT_EQ(bank->Ops->Run(bank, [](void* p, int32_t) {
        auto* c = static_cast<Context*>(p);
        c->bank->Ops->Run(c->bank, [](void* q, int32_t) { ++static_cast<Context*>(q)->inner; }, c, 4);
    }, &c, 8), 1);
    EXPECT_EQ(c.inner.load(), 32);
    EXPECT_EQ(bank->Ops->Run(bank, nullptr, nullptr, 5), 0);
    EXPECT_EQ(bank->Ops->Run(bank, [](void*, int32_t) {}, nullptr, -1), 0);
    EXPECT_EQ(bank->Ops->Release(bank), 0);
}
