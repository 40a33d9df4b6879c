// Touch input for the tests: Wine's touch functions fail, so the process's
// optional-function slots get these fakes, and a test posts real WM_TOUCH
// messages with fake input handles whose inputs the fakes answer. They
// record what the toolkit asked of them.
#pragma once

#include "system/OptionalFunctions.h"

#include <windows.h>

#include <map>
#include <utility>
#include <vector>

struct TFakeTouch {
    // What they answer: each fake handle's inputs, and the proximity
    // evaluations' scores in turn (2000 after the last).
    static inline std::map<HTOUCHINPUT, std::vector<TOUCHINPUT>> Inputs;
    static inline std::vector<WORD> Scores;

    // What they saw.
    static inline std::vector<UINT> AskedCounts;
    static inline std::vector<HTOUCHINPUT> Closed;
    static inline std::vector<HWND> Registered;
    static inline std::vector<HWND> Unregistered;
    static inline std::vector<std::pair<HWND, ULONG>> HitTesting;
    // Each call's window and its first configuration (empty without one).
    static inline std::vector<std::pair<HWND, GESTURECONFIG>> Gestures;
    static inline std::vector<RECT> Evaluated;
    static inline std::vector<TOUCH_HIT_TESTING_PROXIMITY_EVALUATION> Packed;

    static void Reset();
    static std::vector<HWND> GestureWindows();

    // The process's slots with the fakes of the touch functions in them and
    // no physical-to-logical conversion; WithProximity adds the proximity
    // evaluation and its packing, which Wine lacks.
    static TOptionalFunctions Slots(bool WithProximity = false);

    // Posts one WM_TOUCH with these inputs to W under a new fake handle
    // (Count: the message's claim, the inputs' number by default) and
    // answers the handle; the message is still waiting.
    static HTOUCHINPUT Post(HWND W, const std::vector<TOUCHINPUT>& In, WPARAM Count = WPARAM(-1));
};
