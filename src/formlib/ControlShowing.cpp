// What shows of a control changes with its parents: hiding a window hides
// its child windows with it, without a message to them. The controls whose
// showing a visibility change turned are told so with CM_SHOWINGCHANGED,
// as the control itself is, so that forms inside other controls start and
// stop their looks with what the user sees.
#include "formlib/Controls.h"

namespace {

void Collect(TWinControl* Parent, std::vector<std::pair<TWinControl*, bool>>& Out)
{
    for (int I = 0; I < Parent->ControlCount(); ++I)
        if (auto* W = dynamic_cast<TWinControl*>(Parent->Controls(I))) {
            Out.emplace_back(W, W->Showing());
            Collect(W, Out);
        }
}

}  // namespace

std::vector<std::pair<TWinControl*, bool>> TWinControl::ShowingOfDescendants()
{
    std::vector<std::pair<TWinControl*, bool>> Out;
    Collect(this, Out);
    return Out;
}

void TWinControl::NotifyShowingChanged(const std::vector<std::pair<TWinControl*, bool>>& Before)
{
    // A handler may free or move controls: only those still below this one
    // are told, parents before their children.
    for (const auto& [W, Was] : Before)
        if (ContainsControl(W) && W != this && W->Showing() != Was) W->Perform(CM_SHOWINGCHANGED, W->Showing());
}
