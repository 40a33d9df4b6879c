#include "text/DispMetricsStartup_win.h"

#include "display/QuickDispMetrics_win.h"
#include "text/QuickCursors_win.h"
#include "text/QuickFont.h"

void InitDispMetrics()
{
    if (!StartDisplayMetrics()) return;
    // Whichever of the two start-ups comes first builds the presets.
    InitFonts();
    PrepareCursors();
}
