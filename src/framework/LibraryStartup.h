// The library's module table: every module's start-up runs once, in table
// order, on the first call of CreatePlugInstance (never inside DllMain: the
// start-ups load other libraries, which can deadlock under the loader lock);
// the shutdowns of the modules that started run in reverse order when the
// library is unloaded.
#pragma once

// True when every module has started. A module whose start-up raised is
// reported and tried again on the next call.
bool RunModuleStartups() noexcept;
void RunModuleShutdowns() noexcept;

// For tests: the names of the modules in table order, null-terminated.
extern const char* const ModuleNames[];
