/*
 * Keeps one pointer to the menu library's hook record and answers each query through it; an absent
 * record, an empty hook or a null form answers false.
 */
#include "controls/QuickMenuSeam.h"

namespace QuickMenus {

namespace {
const THooks* Installed = nullptr;
}

void Install(const THooks* Hooks) { Installed = Hooks; }

bool IsMenuOpen() { return Installed && Installed->IsMenuOpen && Installed->IsMenuOpen(); }

bool CloseIfClickAnyOutside()
{
    return Installed && Installed->CloseIfClickAnyOutside && Installed->CloseIfClickAnyOutside();
}

bool IsMenuWindow(const TCustomForm* Form)
{
    return Form && Installed && Installed->IsMenuWindow && Installed->IsMenuWindow(Form);
}

}   // namespace QuickMenus
