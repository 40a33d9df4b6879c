// The gallery's section of scrollers and number bars.
#pragma once

#include <string>

// Draws every kind of scroller into the PNG file Png; false when a part
// could not be drawn.
bool DrawScrollerGallery(const std::string& Png);
