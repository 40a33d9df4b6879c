// The process-wide palette manager: 8-bit-or-less bitmaps with equal colour
// tables share one GDI palette, counted by reference. The native build has no
// GDI; there the palette handles are tokens of our own, so the sharing rules
// are testable everywhere.
#pragma once

#include "graphics/DIBmp.h"

#include <cstdint>
#include <vector>

class TPaletteItem {
public:
    TPaletteItem(const TRGBQuad* Entries, int32_t Count, int32_t Checksum);
    ~TPaletteItem();   // deletes the palette
    TPaletteItem(const TPaletteItem&) = delete;
    TPaletteItem& operator=(const TPaletteItem&) = delete;

    int32_t Checksum;
    void* Palette;   // HPALETTE
    TRGBQuad Entries[256];
    int32_t Count;
    int32_t RefCount = 1;
};

class TPaletteManager {
public:
    ~TPaletteManager();
    // A palette of Count (1..256) entries; an item with the same entries
    // gains a reference, else a new palette is made.
    void* AcquirePalette(const TRGBQuad* Entries, int32_t Count);
    // Nothing for null; the item loses a reference (and is freed with its
    // last) and Handle becomes null.
    void ReleasePalette(void*& Handle);
    size_t ItemCount() const { return FItems.size(); }

private:
    std::vector<TPaletteItem*> FItems;
};

// The manager of the process, made on first use and freed at unload.
TPaletteManager& PaletteManager();
void FreePaletteManager();

// Platform side (DIBSection_win.cpp / DIBSection_mem.cpp).
void* DIBCreatePalette(const TRGBQuad* Entries, int32_t Count);
void DIBDeletePalette(void* Palette);
