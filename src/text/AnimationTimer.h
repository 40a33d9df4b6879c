// The shared animation timer of the controls: one object of the font cache
// library, acquired by the first control that animates.
#pragma once

#include "fontcache/FontCacheTypes.h"

#include <cstdint>

// Null until acquired, and while the font cache library lacks it.
extern fontcache::AnimTimer* AnimationTimer;
// The frame interval handed to the timer, in milliseconds.
extern int32_t AnimationInterval;

// Acquires AnimationTimer from the library if not held yet.
fontcache::AnimTimer* AcquireAnimationTimer();
// Ends this module's use of the timer (shutdown).
void ReleaseAnimationTimer();

// Registers Method for every tick; with ImmediateStep the handler also runs
// once at once unless it was already registered. True when the timer runs.
bool RegisterAnimationTick(const fontcache::TickPair& Method, bool ImmediateStep);
bool UnregisterAnimationTick(const fontcache::TickPair& Method);
// Removes every handler of Object (a control's destructor).
bool UnregisterAnimationObject(void* Object);
