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

// Registers the panel's class for form descriptions ("TPaintRootPanel");
// more calls do nothing.
void RegisterPaintRootPanel();
