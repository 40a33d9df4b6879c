// The library's module table: every module's start-up runs once, in table
// order, on the first call of CreatePlugInstance (never inside DllMain: the
// start-ups load other libraries, which can deadlock under the loader lock);
// the shutdowns of the modules that started run in reverse order when the
// library is unloaded.
#pragma once

#include <cstddef>

// True when every module has started. A module whose start-up raised is
// reported and tried again on the next call.
bool RunModuleStartups() noexcept;
void RunModuleShutdowns() noexcept;

// The name of the module at Index in table order; null past the end.
const char* ModuleName(size_t Index);
