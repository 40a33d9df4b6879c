// The bitmap as a graphic of the form library: pictures load "dib", "bmp",
// "png" and "tga" files and CF_DIB clipboard data into it, canvases draw it. The portable TDIBmp does
// the work; this class adapts it to TGraphic, so the portable core stays
// free of the form library.
#pragma once

#include "formlib/Graphics.h"
#include "graphics/DIBmp.h"

class TDIBGraphic : public TGraphic {
public:
    TDIBmp& Dib() { return FDib; }

    bool Empty() const override { return FDib.GetEmpty(); }
    int Width() const override { return FDib.Width(); }
    int Height() const override { return FDib.Height(); }
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    // By extension: .png and .tga files as such, everything else as BMP.
    void LoadFromFile(const std::wstring& FileName) override;
    // .png as PNG, everything else as BMP.
    void SaveToFile(const std::wstring& FileName) override;
    // CF_DIB only: the BITMAPINFO and pixels without a file header.
    void LoadFromClipboardFormat(UINT Format, HANDLE Data) override;
    // Format CF_DIB, Data a new global block; raises EOutOfMemory when the
    // block cannot be had.
    void SaveToClipboardFormat(UINT& Format, HANDLE& Data) override;
    // Null clears; a TDIBGraphic shares its store; a picture gives its
    // graphic (none clears); DIBClipboard() pastes (CF_DIB, else CF_BITMAP
    // as a platform bitmap); any other graphic is drawn at (0, 0) onto a
    // zeroed 24-bit bitmap of its size. Everything else raises EConvertError.
    void Assign(TPersistent* Source) override;
    // The streamed binary property "DIB". The form-description reader has
    // no binary properties, so a filer that has them calls this pair: the
    // data is a BMP file (LoadFromStream / SaveToStream). HasDIBData is
    // false: the property is read from older descriptions, never written.
    static constexpr const char* DIBPropertyName = "DIB";
    void ReadDIBData(TStream& Stream) { LoadFromStream(Stream); }
    void WriteDIBData(TStream& Stream) { SaveToStream(Stream); }
    bool HasDIBData() const { return false; }
    // The top-left R.Width() x R.Height() pixels at R, 1:1, with the
    // canvas's palette realised for palette bitmaps.
    void Draw(TCanvas& Canvas, const TRect& R) override;

protected:
    // A TDIBGraphic receives this one; DIBClipboard() receives the pixels as
    // a platform bitmap (CF_BITMAP, with CF_PALETTE for palette bitmaps).
    void AssignTo(TPersistent* Dest) override;

private:
    TDIBmp FDib;
};

// The bitmap's Draw onto a device context at R (1:1 from its top-left pixel).
void DrawDIBOnDC(TDIB& Dib, HDC DC, const TRect& R);

// CF_DIB on the real clipboard. False when the clipboard cannot be opened
// (or, when reading, holds neither CF_DIB nor CF_BITMAP); the bitmap is then
// unchanged. Reading takes CF_DIB first, else the CF_BITMAP with the
// clipboard's CF_PALETTE, as AssignDIBFromBitmap does.
bool CopyDIBToClipboard(TDIB& Dib);
bool PasteDIBFromClipboard(TDIB& Dib);

// The system clipboard as a partner of Assign and AssignTo, for want of a
// clipboard object in the form library: Graphic.Assign(&DIBClipboard())
// pastes, DIBClipboard().Assign(&Graphic) copies. Both raise
// EInvalidOperation "Cannot open clipboard" when it cannot be opened, and
// pasting raises EInvalidGraphic "Unsupported clipboard format" when it
// holds no bitmap; the bitmap is then unchanged.
class TDIBClipboard : public TPersistent {};
TDIBClipboard& DIBClipboard();

// A GDI bitmap as the bitmap: its palette (or a section's colour table) as
// colour table; a device-dependent bitmap in 5-5-5 at 16 bits, 8-8-8 else;
// a section of 9 to 23 bits in the format of its masks; then the bitmap at
// its bit count, zeroed, with Bitmap drawn at (0, 0) through the canvas.
// Raises EInvalidGraphic "Bitmap image is not valid" for a handle that is
// no bitmap. Bitmap must not be selected into a DC.
void AssignDIBFromBitmap(TDIB& Dib, HBITMAP Bitmap, HPALETTE Palette);
// Any graphic: a zeroed 24-bit bitmap of its size with the graphic drawn at
// (0, 0) through the canvas; an empty graphic clears.
void AssignDIBFromGraphic(TDIB& Dib, TGraphic& Graphic);

// Order 9 of the library start-up on Windows: the bitmap store's start-up,
// then TDIBGraphic registered for the "dib", "bmp", "png" and "tga"
// extensions and CF_DIB, and TDIB::LoadFromFile given the picture class for
// other extensions.
void DIBGraphicStartup();
void DIBGraphicShutdown();
