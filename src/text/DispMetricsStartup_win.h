// The display metrics' start-up as the toolkit runs it: the metrics and the
// shared GUI settings, then the font presets and the font-drawn cursors
// that follow them.
#pragma once

// Runs once; a second call returns at once while the metrics exist.
void InitDispMetrics();
