// Section stores: a DIB section selected into a memory DC of its own, so GDI
// can draw into the pixels the program addresses directly.
#include "graphics/DIBPlatform.h"

#include "graphics/DIBmp.h"
#include "graphics/DIBPalette.h"

#include <windows.h>

// Fills DC, Bitmap, OldBitmap and Bits together or leaves Image untouched, so a false return needs
// no cleanup by the caller. BitmapInfo must be complete before the call, since the section takes
// its size, depth and colour table from it.
bool DIBCreateSection(TDIBSharedImage& Image)
{
    HDC DC = CreateCompatibleDC(nullptr);
    if (!DC) return false;
    void* Bits = nullptr;
    HBITMAP Section = CreateDIBSection(DC, reinterpret_cast<const BITMAPINFO*>(Image.BitmapInfo), DIB_RGB_COLORS,
                                       &Bits, nullptr, 0);
    if (!Section || !Bits) {
        if (Section) DeleteObject(Section);
        DeleteDC(DC);
        return false;
    }
    Image.DC = DC;
    Image.Bitmap = Section;
    Image.OldBitmap = SelectObject(DC, Section);
    Image.Bits = static_cast<uint8_t*>(Bits);
    return true;
}

void DIBFreeSection(TDIBSharedImage& Image)
{
    if (Image.DC) {
        // The old bitmap goes back first, because GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(static_cast<HDC>(Image.DC), static_cast<HGDIOBJ>(Image.OldBitmap));
        DeleteDC(static_cast<HDC>(Image.DC));
    }
    if (Image.Bitmap) DeleteObject(static_cast<HGDIOBJ>(Image.Bitmap));
    Image.DC = nullptr;
    Image.Bitmap = nullptr;
    Image.OldBitmap = nullptr;
    Image.Bits = nullptr;
}

void DIBGdiFlush() { GdiFlush(); }

void DIBSetSectionColorTable(TDIBSharedImage& Image)
{
    // The section keeps a colour table of its own, so an edited table has to be pushed through the
    // DC.
    if (Image.DC && Image.ColorTableCount > 0)
        SetDIBColorTable(static_cast<HDC>(Image.DC), 0, 256, reinterpret_cast<const RGBQUAD*>(Image.ColorTable));
}

void* DIBCreatePalette(const TRGBQuad* Entries, int32_t Count)
{
    // LOGPALETTE declares a single entry, so More extends it to 256; Count must not exceed that.
    struct {
        LOGPALETTE Head;
        PALETTEENTRY More[255];
    } P{};
    P.Head.palVersion = 0x300;
    P.Head.palNumEntries = static_cast<WORD>(Count);
    PALETTEENTRY* E = P.Head.palPalEntry;
    for (int32_t I = 0; I < Count; ++I)
        E[I] = PALETTEENTRY{Entries[I].rgbRed, Entries[I].rgbGreen, Entries[I].rgbBlue, 0};
    return ::CreatePalette(&P.Head);
}

void DIBDeletePalette(void* Palette)
{
    if (Palette) ::DeleteObject(static_cast<HGDIOBJ>(Palette));
}
