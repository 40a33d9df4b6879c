// The thread's message loop for tests and tools that wait for windows,
// timers and input: bounded by a deadline, so that nothing waits forever.
#pragma once

#include <windows.h>

#include <functional>

// Translates and dispatches what is waiting. A quit request is put back and
// ends the pumping (the loop it belongs to must still see it): then false.
bool PumpMessages();

// Pumps until Done answers true or Ms milliseconds have passed, whichever
// comes first, or until a quit request is met; answers Done() (false
// without Done).
bool PumpUntil(const std::function<bool()>& Done, DWORD Ms);

// Pumps for Ms milliseconds.
void PumpFor(DWORD Ms);
