// The timer component's class and published properties for the
// form-description reader.
#include "text/QuickTimers_win.h"

#include "formlib/Published.h"

template <>
struct TEnumNames<TQuickTimerMode> {
    static constexpr TIdentName Names[] = {{L"QT_Normal", QT_Normal}, {L"QT_Video", QT_Video}};
};

void RegisterQuickTimerClasses()
{
    if (IsComponentClassRegistered("TQuickTimer")) return;
    const std::string T = "TQuickTimer";
    RegisterComponentClass(T, "TComponent", &ComponentFactory<TQuickTimer>);
    Publish<&TQuickTimer::SetInterval>(T, "Interval");
    Publish<&TQuickTimer::SetResolution>(T, "Resolution");
    Publish<&TQuickTimer::SetNoOverflow>(T, "NoOverflow");
    Publish<&TQuickTimer::SetMode>(T, "Mode");
    Publish<&TQuickTimer::SetEnabled>(T, "Enabled");
    Publish<&TQuickTimer::OnTimer>(T, "OnTimer");
}
