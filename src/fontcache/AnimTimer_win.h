// Windows only: the shared animation timer's module-level routines.
#pragma once

namespace fontcache {

// Whether a use of the timer is still open. Its window and class go with the
// last ReleaseTimer; at unload a timer still alive means a user never
// released it.
bool AnimTimerAlive();

} // namespace fontcache
