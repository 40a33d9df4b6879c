// What a section store needs from the platform. The Windows build makes a
// real DIB section in its own memory DC (DIBSection_win.cpp); the native
// build stands in a heap block without a DC (DIBSection_mem.cpp), so the
// storage kinds behave alike in portable tests.
#pragma once

class TDIBSharedImage;

// Fills DC, Bitmap, OldBitmap and Bits from the store's BitmapInfo; false
// when the section cannot be made (nothing is left allocated then).
bool DIBCreateSection(TDIBSharedImage& Image);
void DIBFreeSection(TDIBSharedImage& Image);
// Lets earlier GDI drawing land before pixels are touched directly.
void DIBGdiFlush();
// Gives the section its colour table (the store's first ColorTableCount entries).
void DIBSetSectionColorTable(TDIBSharedImage& Image);
