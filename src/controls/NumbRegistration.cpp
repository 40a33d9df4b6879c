// The number bar's class and published properties for the form-description
// reader.
#include "controls/Numb.h"

#include "formlib/Published.h"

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
