// The platform's own text output behind TextFallback (QuickFont.h): when the
// font cache library is missing or a preset's font file is, text is still
// measured and drawn, in a system face of the font's pixel height and
// weight, so the user can read what the editor says.
#pragma once

#include "fontcache/FontCacheTypes.h"

class TQuickFont;

// The face the platform text uses: the system's dialog face, which every
// Windows (and Wine) has.
extern const wchar_t GdiTextFace[];

// TextFallback.RenderText: lays out Job.Text by the alignment, vertical
// placement, word-wrap, ellipsis, prefix and keep-inside bits of Job.Flags
// in the job's box, measures (bounds into X1..Y2, the same placement the
// drawing uses) or draws: grey-scale coverage from a scratch DIB section,
// blended in Job.Color with Job.Opacity into the premultiplied 32-bit
// target, inside the clip size (and with 0x40000 inside the box). Line
// spacing, character spacing and the engine's stroke parameters are not
// reproduced. False when nothing was measured or drawn.
bool GdiRenderText(const TQuickFont& Font, fontcache::TextJob& Job);
// TextFallback.GetMetrics: ascent, descent, line height and capital height
// of the same platform font.
bool GdiTextMetrics(const TQuickFont& Font, fontcache::FontMetricsRecord& Record);
// TextFallback := the two above; RemoveGdiText empties it again.
void InstallGdiText();
void RemoveGdiText();
