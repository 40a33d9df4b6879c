/*
 * Converts scroller values to 32-bit integers and registers the integer scroll bar, after the
 * scroller class it extends, with the form-description reader.
 */
#include "controls/Numb.h"

#include "formlib/FormReader.h"
#include "formlib/Published.h"

#include <cmath>

int32_t NumBarInt(double V)
{
    // Only NaN differs from itself. It must be caught first: both range tests are false for it,
    // and converting it to an integer is undefined.
    if (!(V == V)) return 0;
    double R = std::nearbyint(V);
    if (R >= 2147483647.0) return INT32_MAX;
    if (R <= -2147483648.0) return INT32_MIN;
    return int32_t(R);
}

void RegisterNumBarClasses()
{
    RegisterQuickScrollerClasses();
    if (IsComponentClassRegistered("TNumBar")) return;
    const std::string N = "TNumBar";
    RegisterComponentClass(N, "TQuickScroller", &ComponentFactory<TNumBar>);
    Publish<&TNumBar::SetLineSize>(N, "LineSize");
    Publish<&TNumBar::SetPageSize>(N, "PageSize");
    Publish<&TNumBar::SetMin>(N, "Min");
    Publish<&TNumBar::SetMax>(N, "Max");
    Publish<&TNumBar::SetMoveMin>(N, "MoveMin");
    Publish<&TNumBar::SetMoveMax>(N, "MoveMax");
    Publish<&TNumBar::SetPosition>(N, "Position");
    Publish<&TNumBar::SetLinkedNumBar>(N, "LinkedNumBar");
}
