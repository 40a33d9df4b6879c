/*
 * Gives the bitmap stores plain heap memory for their pixels instead of a GDI section, which
 * leaves the flush and colour-table steps with nothing to do.
 */
#include "graphics/DIBPlatform.h"

#include "graphics/DIBmp.h"
#include "graphics/DIBPalette.h"
#include "graphics/PixelBlock.h"

#include <new>

bool DIBCreateSection(TDIBSharedImage& Image)
{
    // A size of 0 still asks for one byte, so null means failure only.
    Image.Bits = static_cast<uint8_t*>(::operator new(static_cast<size_t>(Image.Size ? Image.Size : 1), std::nothrow));
    return Image.Bits != nullptr;
}

void DIBFreeSection(TDIBSharedImage& Image)
{
    ::operator delete(Image.Bits);
    Image.Bits = nullptr;
}

void DIBGdiFlush() {}

void DIBSetSectionColorTable(TDIBSharedImage&) {}

// Tokens stand in for GDI palettes: unique addresses, freed with their item.
void* DIBCreatePalette(const TRGBQuad*, int32_t) { return ::operator new(1); }
void DIBDeletePalette(void* Palette) { ::operator delete(Palette); }
