// The shared animation timer under Wine with real window messages: it ticks
// on this thread at the interval set, answers 2 for a second registration,
// and UnregisterObject removes every pair of an object, also mid-tick.
#include <gtest/gtest.h>

#include "DllSupport.h"

using namespace fcdll;

namespace {

struct Counter {
    int ticks = 0;
    DWORD thread = 0;
    AnimTimer* timer = nullptr;
    bool removeAllInTick = false;
    int steps = 0;
};

void CountTick(void* object, AnimTimer* sender)
{
    auto* c = static_cast<Counter*>(object);
    ++c->ticks;
    c->thread = GetCurrentThreadId();
    c->steps = sender->Ops->GetStepCount(sender);
    if (c->removeAllInTick) c->timer->Ops->UnregisterObject(c->timer, c);
}

void OtherTick(void* object, AnimTimer*) { ++static_cast<Counter*>(object)->ticks; }

AnimTimer* Acquire() { return Dll().Get<AnimTimer* (*)()>("AcquireSharedAnimTimer")(); }

} // namespace

TEST(AnimTimer, OneObjectTickingOnThisThread)
{
    AnimTimer* t = Acquire();
    ASSERT_NE(t, nullptr);
    AnimTimer* same = Acquire();
    EXPECT_EQ(same, t);
    same->Ops->ReleaseTimer(same);

    t->Ops->SetInterval(t, 20);
    EXPECT_EQ(t->Ops->GetInterval(t), 20);
    Counter c;
    const TickPair pair{CountTick, &c};
    EXPECT_EQ(t->Ops->RegisterTick(t, &pair), 1);
    EXPECT_EQ(t->Ops->RegisterTick(t, &pair), 2);
    t->Ops->Resync(t);
    PumpFor(400);
    EXPECT_GE(c.ticks, 5);   // about 20 at 20 ms
    EXPECT_LE(c.ticks, 30);
    EXPECT_EQ(c.thread, GetCurrentThreadId());
    EXPECT_GE(c.steps, 1);
    EXPECT_TRUE(t->Ops->UnregisterTick(t, &pair));
    EXPECT_FALSE(t->Ops->UnregisterTick(t, &pair));
    const int after = c.ticks;
    PumpFor(100);
    EXPECT_EQ(c.ticks, after);
    t->Ops->ReleaseTimer(t);
}

// The system timer outlives its last handler by one tick, so a handler that
// comes back at once (an editor hidden and shown again) finds it running;
// it never keeps running idle.
TEST(AnimTimer, TheSystemTimerStopsOnTheFirstTickWithNothingToRun)
{
    AnimTimer* t = Acquire();
    t->Ops->SetInterval(t, 15);
    Counter c;
    const TickPair pair{CountTick, &c};
    ASSERT_EQ(t->Ops->RegisterTick(t, &pair), 1);
    PumpFor(100);
    ASSERT_GT(c.ticks, 0);
    EXPECT_TRUE(t->Ops->UnregisterTick(t, &pair));
    ASSERT_EQ(t->Ops->RegisterTick(t, &pair), 1);   // straight back: still ticks
    c.ticks = 0;
    PumpFor(100);
    EXPECT_GT(c.ticks, 0);
    EXPECT_TRUE(t->Ops->UnregisterTick(t, &pair));
    const uint32_t delivered = t->Ops->GetTickCount(t);
    PumpFor(100);
    EXPECT_EQ(t->Ops->GetTickCount(t), delivered) << "an idle timer counts no ticks";
    HWND w = FindWindowExW(HWND_MESSAGE, nullptr, L"RovizOdovEzuzaAnimTimer", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(KillTimer(w, 1)) << "the system timer is still running with nothing to run";
    c.ticks = 0;
    ASSERT_EQ(t->Ops->RegisterTick(t, &pair), 1);   // and starts again
    PumpFor(100);
    EXPECT_GT(c.ticks, 0);
    t->Ops->UnregisterObject(t, &c);
    t->Ops->ReleaseTimer(t);
}

TEST(AnimTimer, IntervalChangesTheRate)
{
    AnimTimer* t = Acquire();
    Counter c;
    const TickPair pair{CountTick, &c};
    t->Ops->SetInterval(t, 100);
    ASSERT_EQ(t->Ops->RegisterTick(t, &pair), 1);
    PumpFor(450);
    const int slow = c.ticks;
    t->Ops->SetInterval(t, 15);
    c.ticks = 0;
    PumpFor(450);
    EXPECT_LE(slow, 6);
    EXPECT_GT(c.ticks, slow * 2);
    t->Ops->UnregisterObject(t, &c);
    t->Ops->ReleaseTimer(t);
}

TEST(AnimTimer, UnregisterObjectRemovesEveryPairAlsoInsideATick)
{
    AnimTimer* t = Acquire();
    t->Ops->SetInterval(t, 15);
    Counter a, b;
    a.timer = t;
    const TickPair a1{CountTick, &a}, a2{OtherTick, &a}, b1{OtherTick, &b};
    ASSERT_EQ(t->Ops->RegisterTick(t, &a1), 1);
    ASSERT_EQ(t->Ops->RegisterTick(t, &a2), 1);
    ASSERT_EQ(t->Ops->RegisterTick(t, &b1), 1);
    EXPECT_EQ(t->Ops->GetHandlerCount(t), 3);
    // Outside a tick.
    EXPECT_TRUE(t->Ops->UnregisterObject(t, &b));
    EXPECT_FALSE(t->Ops->UnregisterObject(t, &b));
    EXPECT_EQ(t->Ops->GetHandlerCount(t), 2);
    // Inside a tick: a's first handler removes both of a's pairs, so the
    // second one never runs after that tick.
    a.removeAllInTick = true;
    PumpFor(200);
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(t->Ops->GetHandlerCount(t), 0);
    EXPECT_EQ(b.ticks, 0);
    t->Ops->ReleaseTimer(t);
}

TEST(AnimTimer, BadArgumentsAnswerNeutrally)
{
    AnimTimer* t = Acquire();
    const TickPair empty{nullptr, nullptr};
    EXPECT_EQ(t->Ops->RegisterTick(t, nullptr), 0);
    EXPECT_EQ(t->Ops->RegisterTick(t, &empty), 0);
    EXPECT_FALSE(t->Ops->UnregisterTick(t, nullptr));
    EXPECT_FALSE(t->Ops->UnregisterObject(t, nullptr));
    t->Ops->ReleaseTimer(t);
}
