#include "graphics/BmpLists.h"

TDIBmpList::TDIBmpList(TComponent* AOwner) : TComponent(AOwner), FGlyph(new TDIBmp)
{
    FGlyph->OnChangeData = this;
    FGlyph->OnChange = [](TDIB* Sender, void* Data) { static_cast<TDIBmpList*>(Data)->GlyphChanged(Sender); };
}

TDIBmpList::~TDIBmpList()
{
    Destroying();
    delete FGlyph;
}

void TDIBmpList::SetGlyph(const TDIBmp* Value)
{
    FGlyph->Assign(Value);
    // Assign shares the store, and pixel writes through Value would land
    // in it; a private copy keeps the list's strip its own.
    if (Value != FGlyph) FGlyph->MakeUnique(FGlyph->Image()->MemoryOnly);
}

void TDIBmpList::ChangePixelsPerInch(int32_t PPI, uint32_t Flags)
{
    FGlyph->SetPixelsPerInch(PPI, Flags);
}

void TDIBmpList::GlyphChanged(TDIB* Sender)
{
    (void)Sender;
    if (FGlyph->GetEmpty()) return;
    DefaultWidth = FGlyph->FrameWidth();
    DefaultHeight = FGlyph->Height();
}
