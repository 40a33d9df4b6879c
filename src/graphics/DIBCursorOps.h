// The scratch bitmaps and the box blur lent to the font-drawn cursors,
// which sit below the bitmaps; the bitmap module's start-up installs them.
#pragma once

void InstallDIBCursorOps();
void RemoveDIBCursorOps();
