// The product built with one more export, for the tests that watch its
// module table from outside: how often it started and shut down, and
// whether a step ever ran under the loader lock.
#include "framework/LibraryStartup.h"

extern "C" const TStartupRecord* DummyStartupRecord() { return &StartupRecord(); }
