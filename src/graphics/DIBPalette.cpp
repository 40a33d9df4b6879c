/*
 * Shares palettes between callers with identical colour tables. Acquiring searches a linear list
 * and either adds a reference to a match or creates an item holding one reference; releasing finds
 * the item by its handle and deletes it with the last reference. The manager sits in one
 * unsynchronised global, and freeing it deletes all remaining palettes, whatever their counts.
 */
#include "graphics/DIBPalette.h"

#include <cstring>

TPaletteItem::TPaletteItem(const TRGBQuad* AEntries, int32_t ACount, int32_t AChecksum)
    : Checksum(AChecksum), Palette(nullptr), Count(ACount)
{
    std::memcpy(Entries, AEntries, sizeof(TRGBQuad) * size_t(ACount));
    Palette = DIBCreatePalette(Entries, Count);
}

TPaletteItem::~TPaletteItem() { DIBDeletePalette(Palette); }

TPaletteManager::~TPaletteManager()
{
    for (TPaletteItem* I : FItems) delete I;
}

void* TPaletteManager::AcquirePalette(const TRGBQuad* Entries, int32_t Count)
{
    int32_t Checksum = Count;
    // A cheap filter before memcmp: black and white give 2 + 0 + 765 = 767. The fourth byte is not
    // summed but memcmp still compares it.
    for (int32_t I = 0; I < Count; ++I) Checksum += Entries[I].rgbBlue + Entries[I].rgbGreen + Entries[I].rgbRed;
    for (TPaletteItem* I : FItems)
        if (I->Checksum == Checksum && I->Count == Count &&
            std::memcmp(I->Entries, Entries, sizeof(TRGBQuad) * size_t(Count)) == 0) {
            ++I->RefCount;
            return I->Palette;
        }
    TPaletteItem* Item = new TPaletteItem(Entries, Count, Checksum);
    FItems.push_back(Item);
    return Item->Palette;
}

void TPaletteManager::ReleasePalette(void*& Handle)
{
    if (!Handle) return;
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I]->Palette == Handle) {
            if (--FItems[I]->RefCount <= 0) {
                delete FItems[I];
                FItems.erase(FItems.begin() + ptrdiff_t(I));
            }
            break;
        }
    Handle = nullptr;
}

namespace {
TPaletteManager* GManager = nullptr;
}

TPaletteManager& PaletteManager()
{
    if (!GManager) GManager = new TPaletteManager;
    return *GManager;
}

void FreePaletteManager()
{
    delete GManager;
    GManager = nullptr;
}
