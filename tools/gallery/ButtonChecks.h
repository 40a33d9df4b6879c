// What the button pictures promise a reader: every caption can be read
// and is not cut. Shared by the gallery and the screen scenes.
#pragma once

#include "controls/MyTransBtn.h"

#include <vector>

// The short names of the frame styles, in the enumeration's order.
extern const wchar_t* const FrameStyleNames[FrameStyleCount];

// Paints Root (the panel holding Buttons) with and without each button's
// caption and checks that the caption's ink stands out from what lies
// under it by at least MinCaptionContrast levels of luminance, and that
// the caption fits its button without an ellipsis. Reports each failure
// on stderr, prefixed with Program; false when one failed.
constexpr int MinCaptionContrast = 96;
bool CaptionsReadable(TWinControl* Root, const std::vector<TQuickBtn*>& Buttons, const char* Program);

// Gives each button of Buttons (on Root) the font colour that reads on
// what lies under its caption: black on a light face, a light grey on a
// dark one (the transparent and outline styles show the dark panel; FS_Pad,
// FS_TitleBar and FS_Pad2Color take their face from the font colour
// darkened by 144, so black would be black on black).
void ChooseCaptionInk(TWinControl* Root, const std::vector<TQuickBtn*>& Buttons);
