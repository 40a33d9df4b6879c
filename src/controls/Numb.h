// TNumBar: the scroller with integer properties, as the popup menu's
// scroll bar and form descriptions use it.
#pragma once

#include "controls/QuickScroller.h"

#include <cstdint>

// The scroller's double as a signed 32-bit value: rounded half to even,
// clamped to the 32-bit range (a value beyond it has no integer to round
// to), 0 for a value that is not a number.
int32_t NumBarInt(double V);

class TNumBar : public TQuickScroller {
public:
    using TQuickScroller::TQuickScroller;

    int32_t LineSize() const { return NumBarInt(TQuickScroller::LineSize()); }
    int32_t PageSize() const { return NumBarInt(TQuickScroller::PageSize()); }
    int32_t Min() const { return NumBarInt(TQuickScroller::Min()); }
    int32_t Max() const { return NumBarInt(TQuickScroller::Max()); }
    int32_t MoveMin() const { return NumBarInt(TQuickScroller::MoveMin()); }
    int32_t MoveMax() const { return NumBarInt(TQuickScroller::MoveMax()); }
    int32_t Position() const { return NumBarInt(TQuickScroller::Position()); }
    void SetLineSize(int32_t V) { TQuickScroller::SetLineSize(V); }
    void SetPageSize(int32_t V) { TQuickScroller::SetPageSize(V); }
    void SetMin(int32_t V) { TQuickScroller::SetMin(V); }
    void SetMax(int32_t V) { TQuickScroller::SetMax(V); }
    void SetMoveMin(int32_t V) { TQuickScroller::SetMoveMin(V); }
    void SetMoveMax(int32_t V) { TQuickScroller::SetMoveMax(V); }
    void SetPosition(int32_t V) { TQuickScroller::SetPosition(V); }
    TNumBar* LinkedNumBar() const { return dynamic_cast<TNumBar*>(LinkedScroller()); }
    void SetLinkedNumBar(TNumBar* V) { SetLinkedScroller(V); }
};

// Registers TNumBar (and TQuickScroller) with the form-description reader.
void RegisterNumBarClasses();
