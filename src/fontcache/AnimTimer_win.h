// Windows only: the shared animation timer's module-level routines.
#pragma once

namespace fontcache {

// Destroys the timer's window and unregisters its class; for library unload.
void ShutDownAnimTimer();

} // namespace fontcache
