// The process-wide font cache: engine fonts shared by path and parameters,
// parsed font files shared by path, and the exported entry points that the
// toolkit looks up by name.
#pragma once

#include <cstdint>

#include "fontcache/FontCacheTypes.h"

extern "C" {

// A new reference to the engine font for `path` (8-bit, system code page)
// and `params`; both are read during the call only. Equal path and
// parameter bytes give the same object. Never null unless memory ran out:
// a file that cannot be read or fails the checks gives a font that
// measures empty lines and draws nothing. A null `params` means defaults.
fontcache::EngineFont* FontCache_AcquireFont(const char* path, const fontcache::FontParams* params);

// Frees the parked fonts (no references, kept for reuse) and the font
// files no font uses; returns how many objects were freed.
int32_t FontCache_CleanUp();

// Copies min(size, sizeof(FontCacheStats)) bytes of the counters into
// `stats`; returns sizeof(FontCacheStats).
int32_t FontCache_GetStats(fontcache::FontCacheStats* stats, uint32_t size);

// The shared pool of worker threads (a new reference).
fontcache::ThreadBank* AcquireSharedThreadBank();

#if defined(_WIN32)
// The shared animation timer (a new use, ended by ReleaseTimer).
fontcache::AnimTimer* AcquireSharedAnimTimer();
#endif
}

namespace fontcache {

// Fonts kept without references so that a font re-acquired soon after its
// release keeps its glyph cache.
constexpr int kParkedFonts = 8;

// Frees the cache with every font and file it holds. For the library's
// unload only: nothing may reach the cache afterwards. Frees memory only.
void DestroyCache();

} // namespace fontcache
