// What the panel and form tests share: the modules they need, a foreign
// window that records what reaches it, and pixel reading.
#pragma once

#include "controls/QuickControls.h"
#include "formlib/Application.h"
#include "forms/WPControl.h"
#include "forms/WPForms.h"
#include "graphics/DIBmp.h"
#include "support/Pump.h"
#include "support/RecordingWindow.h"
#include "display/QuickDispMetrics.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

inline void StartFormsModules()
{
    FormLibStartup();
    CreateDispMetrics();
    DIBmpStartup();
    RegisterFormClasses();
    FormsStartup();
}

// The pixel word (0xAARRGGBB) at (X, Y), alpha forced opaque.
inline uint32_t PixelAt(TDIB& D, int X, int Y)
{
    return *reinterpret_cast<uint32_t*>(D.ScanLine(Y) + X * 4) | 0xFF000000u;
}

// A form of class Base that records the showing changes that reach it.
template <class Base>
class TShowingRecorder : public Base {
public:
    using Base::Base;
    std::vector<WPARAM> Seen;
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == CM_SHOWINGCHANGED) Seen.push_back(Message.WParam);
        Base::Dispatch(Message);
    }
};
