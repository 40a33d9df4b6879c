/*
 * Passes fault messages to a replaceable, atomically held reporter; setting null restores standard
 * error.
 */
#include "fontcache/Fault.h"

#include <atomic>
#include <cstdio>

namespace fontcache {

namespace {

void ToStandardError(const char* where, const char* what)
{
    std::fprintf(stderr, "RovizOdovEzuza: %s: %s\n", where, what);
}

std::atomic<FaultReporter> reporter{ToStandardError};

} // namespace

void SetFaultReporter(FaultReporter r) { reporter.store(r ? r : ToStandardError); }

void ReportFault(const char* where, const char* what) noexcept
{
    // An exception escaping this noexcept function would terminate the process.
    try {
        reporter.load()(where, what ? what : "unknown exception");
    } catch (...) {
    }
}

} // namespace fontcache
