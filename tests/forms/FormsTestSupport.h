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

#include <memory>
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

// A wallpaper whose pixel at (x, y) holds x in red and y in green.
inline std::unique_ptr<TDIBmp> CoordinateWallPaper(int W, int H)
{
    auto B = std::make_unique<TDIBmp>(W, H, 32, true);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) *reinterpret_cast<uint32_t*>(B->ScanLine(Y) + X * 4) = 0xFF000055u | (X << 16) | (Y << 8);
    return B;
}

inline int SourceColumn(uint32_t P) { return int((P >> 16) & 0xFF); }
inline int SourceRow(uint32_t P) { return int((P >> 8) & 0xFF); }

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
