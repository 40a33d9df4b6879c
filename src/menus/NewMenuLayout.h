// The arithmetic of the menu bar (TNewMenu) that needs no window: the
// entries' edges across the bar's width and the moves between entries.
// Every function accepts a bar without entries or without a selectable
// entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TNewMenuEntry {
    int32_t Left = 0, Right = 0;
    int32_t Natural = 0;   // the entry's own width (text, fixed or line width)
    bool Line = false;     // a separator entry: never selected
};

// Spreads the bar's width over the entries: each gets its natural width
// and an equal share of what is left; the first and the last entry are
// Inset pixels wider, toward the bar's ends.
void LayoutNewMenuEntries(std::vector<TNewMenuEntry>& Entries, int32_t BarWidth, int32_t Inset);

// The next selectable entry from From in direction D (+1 or -1), wrapping;
// -1 when no entry is selectable.
int32_t NextNewMenuEntry(const std::vector<TNewMenuEntry>& Entries, int32_t From, int32_t D);

// The entry under x: the last whose left edge is at most X; -1 for none.
int32_t NewMenuEntryAt(const std::vector<TNewMenuEntry>& Entries, int32_t X);

// Whether Index names an entry.
inline bool IsNewMenuEntry(const std::vector<TNewMenuEntry>& Entries, intptr_t Index)
{
    return Index >= 0 && Index < intptr_t(Entries.size());
}
