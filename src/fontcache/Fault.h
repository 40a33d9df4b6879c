// Faults caught at the library's boundary are reported through one routine:
// the debugger output on Windows (installed by the DLL), standard error in
// native builds. Reporting never throws.
#pragma once

namespace fontcache {

using FaultReporter = void (*)(const char* where, const char* what);

void SetFaultReporter(FaultReporter reporter);
void ReportFault(const char* where, const char* what) noexcept;

} // namespace fontcache
