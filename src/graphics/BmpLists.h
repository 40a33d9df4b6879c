// A component that holds one glyph strip (a TDIBmp of equally wide frames)
// so that several buttons on a form can share one set of images, and that
// remembers the size of one frame.
#pragma once

#include "formlib/Classes.h"
#include "graphics/DIBmp.h"

#include <cstdint>

class TDIBmpList : public TComponent {
public:
    explicit TDIBmpList(TComponent* AOwner);
    ~TDIBmpList() override;
    TDIBmpList(const TDIBmpList&) = delete;
    TDIBmpList& operator=(const TDIBmpList&) = delete;

    // The owned strip; it lives exactly as long as the list.
    TDIBmp* Glyph() const { return FGlyph; }
    // Copies Value (its pixels, ILCount, DrawMode and pixels per inch) into
    // the owned strip; the list never takes Value. The copy is the list's
    // own: later changes of Value, its pixels included, do not show here.
    // A null Value empties the strip.
    void SetGlyph(const TDIBmp* Value);
    // Rescales the strip to PPI (TDIBmp::SetPixelsPerInch with Flags).
    void ChangePixelsPerInch(int32_t PPI, uint32_t Flags = 0);

    // Width of one frame and height of the strip. They follow the strip
    // after every change of it that leaves it non-empty; values set
    // directly (or read from a description) stay until then.
    int32_t DefaultWidth = 0;
    int32_t DefaultHeight = 0;

protected:
    virtual void GlyphChanged(TDIB* Sender);

private:
    TDIBmp* FGlyph;
};

#ifdef _WIN32
// TDIBmpList and its published properties for form descriptions
// (BmpListsRegistration_win.cpp); part of the bitmaps' start-up.
void RegisterBmpListClasses();

struct TPropValue;
// A bitmap-valued property's value, a PNG file as binary data, decoded into
// a bitmap that the property's setter copies. EReadError "Invalid property
// value" for a value of another kind; a damaged file raises the PNG
// reader's error.
void ReadBitmapValue(const TPropValue& Value, TDIB& Into);
#endif
