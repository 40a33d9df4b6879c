// One notification for everything that follows the shared GUI settings:
// the display metrics announce what changed, and each module above that
// derives something from them (cursors, the scratch-bitmap pool, the
// smoothing coefficient, the menu look, the animation timer) subscribes at
// its start and unsubscribes at its shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

// What changed; a notification may carry several bits.
enum : uint32_t {
    scScale = 0x1,       // ApplyPPISettings recomputed the scales
    scInputDevice = 0x2, // the input device type was set (changed or not)
    scCursors = 0x4,     // the type changed and the cursors should follow it
    scAnimations = 0x8,  // FancyAnimations changed
    scSmoothing = 0x10,  // SmoothingFactor was set
};

using TSettingsListener = void (*)(uint32_t Changes);

// A listener is held once however often it subscribes, so a module that
// starts again after its shutdown is not called twice.
void SubscribeSettingsChanged(TSettingsListener Listener);
void UnsubscribeSettingsChanged(TSettingsListener Listener);
// Calls every listener, in the order they subscribed, with the change bits;
// a listener may unsubscribe (itself or another) during the call.
void NotifySettingsChanged(uint32_t Changes);
size_t SettingsListenerCount();
