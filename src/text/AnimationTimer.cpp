#include "text/AnimationTimer.h"

#include "display/SettingsChanged.h"
#include "text/QuickFont.h"

fontcache::AnimTimer* AnimationTimer = nullptr;
int32_t AnimationInterval = 16;

namespace {

// A new smoothing factor hands the timer its frame interval again.
void TimerSettingsChanged(uint32_t Changes)
{
    if ((Changes & scSmoothing) && AnimationTimer) AnimationTimer->Ops->SetInterval(AnimationTimer, AnimationInterval);
}

} // namespace

fontcache::AnimTimer* AcquireAnimationTimer()
{
    if (!AnimationTimer && FontCache.AcquireSharedAnimTimer) {
        AnimationTimer = FontCache.AcquireSharedAnimTimer();
        // The display's frame period, measured at start-up, reaches the
        // timer however late it is first needed.
        if (AnimationTimer) {
            AnimationTimer->Ops->SetInterval(AnimationTimer, AnimationInterval);
            SubscribeSettingsChanged(TimerSettingsChanged);
        }
    }
    return AnimationTimer;
}

void ReleaseAnimationTimer()
{
    fontcache::AnimTimer* T = AnimationTimer;
    if (!T) return;
    AnimationTimer = nullptr;
    // Only a timer that was acquired listens to the settings.
    UnsubscribeSettingsChanged(TimerSettingsChanged);
    T->Ops->ReleaseTimer(T);
}

bool RegisterAnimationTick(const fontcache::TickPair& Method, bool ImmediateStep)
{
    fontcache::AnimTimer* T = AcquireAnimationTimer();
    // Without the library there is no timer to tick, and no sender to
    // hand an immediate step.
    if (!T) return false;
    int32_t R = T->Ops->RegisterTick(T, &Method);
    if (ImmediateStep && R != 2 && Method.Handler) Method.Handler(Method.Object, T);
    return R != 0;
}

bool UnregisterAnimationTick(const fontcache::TickPair& Method)
{
    return AnimationTimer && AnimationTimer->Ops->UnregisterTick(AnimationTimer, &Method);
}

bool UnregisterAnimationObject(void* Object)
{
    return AnimationTimer && AnimationTimer->Ops->UnregisterObject(AnimationTimer, Object);
}
