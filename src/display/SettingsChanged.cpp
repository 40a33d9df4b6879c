#include "display/SettingsChanged.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TSettingsListener>& Listeners()
{
    static std::vector<TSettingsListener> L;
    return L;
}

} // namespace

void SubscribeSettingsChanged(TSettingsListener Listener)
{
    auto& L = Listeners();
    if (Listener && std::find(L.begin(), L.end(), Listener) == L.end()) L.push_back(Listener);
}

void UnsubscribeSettingsChanged(TSettingsListener Listener)
{
    auto& L = Listeners();
    L.erase(std::remove(L.begin(), L.end(), Listener), L.end());
}

void NotifySettingsChanged(uint32_t Changes)
{
    // A copy, so that a listener leaving during the call does not move the
    // others under the loop; one that has left meanwhile is skipped.
    const std::vector<TSettingsListener> Now = Listeners();
    for (TSettingsListener F : Now) {
        const auto& L = Listeners();
        if (std::find(L.begin(), L.end(), F) != L.end()) F(Changes);
    }
}

size_t SettingsListenerCount() { return Listeners().size(); }
