// The gallery's section of scrollers and number bars.
#pragma once

#include <cstdint>
#include <string>

// Draws every kind of scroller into the PNG file Png; false when a part
// could not be drawn.
bool DrawScrollerGallery(const std::string& Png);

class TQuickScroller;
class TDIB;

// Whether S's knob, painted into Dib with the scroller's top-left at
// (X, Y), stands out from the track: it is at least 11 pixels long (3 when elastic) and at
// least half its outline's worth of its pixels differ from the bar's most
// common colour. A disabled scroller shows no knob and passes. Reports a
// failure on stderr under Name.
bool KnobStandsOut(TQuickScroller& S, TDIB& Dib, int X, int Y, const wchar_t* Name);

// The knob length a reversed bar gets from its owner: reversed bars have
// no minimum of their own.
void ReversedKnobWidth(void*, TQuickScroller*, int32_t& Width);
