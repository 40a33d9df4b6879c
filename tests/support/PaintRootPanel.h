// A paint root that holds the toolkit's controls and fills itself with one
// colour before they draw, so that a test or a picture reads their pixels
// over a known ground.
#pragma once

#include "controls/QuickControls.h"

#include <cstdint>

class TPaintRootPanel : public TQuickCustomControl {
public:
    explicit TPaintRootPanel(TComponent* AOwner, uint32_t AFill = 0);
    // 0xAARRGGBB; 0 fills with the panel's Color.
    uint32_t Fill = 0;
    void Paint() override;
};

// A shown panel of W × H in a popup window of its own at the screen's
// top-left corner, for pictures and benchmarks; both go with the object.
class TPanelWindow {
public:
    TPanelWindow(int W, int H, uint32_t Fill, const wchar_t* Title);
    ~TPanelWindow();
    TPanelWindow(const TPanelWindow&) = delete;
    TPanelWindow& operator=(const TPanelWindow&) = delete;

    TPaintRootPanel* Panel = nullptr;
    void* Host = nullptr;   // the window (HWND)
};

// Registers the panel's class for form descriptions ("TPaintRootPanel");
// more calls do nothing.
void RegisterPaintRootPanel();
