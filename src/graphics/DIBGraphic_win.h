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
    void Assign(TPersistent* Source) override;
    // The top-left R.Width() x R.Height() pixels at R, 1:1, with the
    // canvas's palette realised for palette bitmaps.
    void Draw(TCanvas& Canvas, const TRect& R) override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    TDIBmp FDib;
};

// The bitmap's Draw onto a device context at R (1:1 from its top-left pixel).
void DrawDIBOnDC(TDIB& Dib, HDC DC, const TRect& R);

// CF_DIB on the real clipboard. False when the clipboard cannot be opened
// (or, when reading, holds no CF_DIB); the bitmap is then unchanged.
bool CopyDIBToClipboard(TDIB& Dib);
bool PasteDIBFromClipboard(TDIB& Dib);

// Order 9 of the library start-up on Windows: the bitmap store's start-up,
// then TDIBGraphic registered for the "dib" extension and CF_DIB.
void DIBGraphicStartup();
void DIBGraphicShutdown();
