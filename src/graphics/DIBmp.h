// The device-independent bitmap every painted surface draws into: a pixel
// store shared by reference count and copied before a change, with a
// movable origin and a clip rectangle, and the BMP, PNG and TGA files it
// reads and writes.
//
// Rows are top-down; 32-bit pixels are blue, green, red, alpha. Pixel access
// (ScanLine, Bits) checks no coordinate: callers keep inside Width x Height.
#pragma once

#include "formlib/IdentNames.h"
#include "graphics/DIBStreams.h"
#include "base/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class TQuickList;
class TCanvas;  // the form library's, Windows only
struct AggRenderer;  // the vector renderer's instance (dsp/AggRenderer.h)
struct AggCorner;

struct TRGBQuad {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
    bool operator==(const TRGBQuad&) const = default;
};

// The 40-byte BITMAPINFOHEADER as it lies in files and on the clipboard.
struct TBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(TBitmapInfoHeader) == 40);

enum : uint32_t { BI_RGB_ = 0, BI_RLE8_ = 1, BI_RLE4_ = 2, BI_BITFIELDS_ = 3 };

// Channel layout of 16- and 32-bit pixels, red highest.
struct TPixelFormat {
    int32_t RMask = 0, GMask = 0, BMask = 0;
    int32_t RBits = 0, GBits = 0, BBits = 0;
    int32_t RShift = 0, GShift = 0, BShift = 0;
    int32_t RFill = 0, GFill = 0, BFill = 0;
    bool operator==(const TPixelFormat&) const = default;
};

// From three channel bit counts; each must be 1..16 and their sum at most 32.
TPixelFormat MakePixelFormat(int32_t R, int32_t G, int32_t B);
// From three masks: each channel's bit count is the run of set bits from the
// mask's lowest set bit. False when a mask is empty or the counts exceed 32.
bool PixelFormatFromMasks(uint32_t RMask, uint32_t GMask, uint32_t BMask, TPixelFormat& Format);
// Packing keeps each channel's top bits; unpacking widens them again with
// ExpandChannel, so a packed value survives unpacking and packing unchanged.
uint32_t PackPixel(const TPixelFormat& F, uint8_t R, uint8_t G, uint8_t B);
void UnpackPixel(const TPixelFormat& F, uint32_t P, uint8_t& R, uint8_t& G, uint8_t& B);
// Widens a channel value V of Bits bits (V below 2^Bits) to eight bits by
// repeating its bits from the top down: 0 stays 0 and full scale becomes
// 255 (five bits: (V shl 3) or (V shr 2)). Channels of more than eight bits
// keep their top eight.
uint8_t ExpandChannel(uint32_t V, int32_t Bits);
const TPixelFormat& PixelFormat888();
const TPixelFormat& PixelFormat555();

// The reference-counted pixel store.
class TDIBSharedImage {
public:
    // Builds a store; raises EInvalidGraphic "DIB is invalid" for sizes no
    // bitmap can have and EOutOfResources "DIB cannot be made" when memory
    // or the section cannot be had. A compressed store allocates no pixels.
    static TDIBSharedImage* Build(int32_t Width, int32_t Height, int32_t BitCount, const TPixelFormat& Format,
                                  const TRGBQuad* ColorTable, bool MemoryOnly, bool Compressed,
                                  bool Zeroed = false);
    // A private store of no pixels that carries Format and ColorTable.
    static TDIBSharedImage* BuildEmpty(const TPixelFormat& Format, const TRGBQuad* ColorTable);
    ~TDIBSharedImage();
    TDIBSharedImage(const TDIBSharedImage&) = delete;
    TDIBSharedImage& operator=(const TDIBSharedImage&) = delete;

    TBitmapInfoHeader& Header() { return *reinterpret_cast<TBitmapInfoHeader*>(BitmapInfo); }
    const TBitmapInfoHeader& Header() const { return *reinterpret_cast<const TBitmapInfoHeader*>(BitmapInfo); }
    void Reference() { ++RefCount; }
    void Release();  // frees the store with its last reference; never the empty image
    // Frees the pixel block (and section) and allocates one of Width x Height
    // of the same kind; used by the scratch pool.
    void Reallocate(int32_t Width, int32_t Height);
    void FreePixels();

    int32_t RefCount = 0;
    int32_t BitCount = 0;
    uint8_t* BitmapInfo = nullptr;
    int32_t BitmapInfoSize = 0;
    TRGBQuad ColorTable[256];
    int32_t ColorTablePos = 40;
    void* DC = nullptr;
    void* Bitmap = nullptr;
    void* OldBitmap = nullptr;
    void* Palette = nullptr;
    int32_t ColorTableCount = 0;
    uint8_t* Bits = nullptr;
    TPixelFormat PixelFormat;
    int32_t Size = 0;
    int32_t WidthBytes = 0;
    int32_t Width = 0, Height = 0;
    bool PaletteDirty = false;
    bool Compressed = false;
    bool MemoryOnly = true;
    bool IsEmptyImage = false;

private:
    TDIBSharedImage() = default;
    void AllocatePixels(bool Zeroed = false);
};

// The process-wide store of every empty bitmap.
TDIBSharedImage* EmptyDIBImage();

// Unpacks the RLE8 or RLE4 data of a compressed store into Dest, an
// uncompressed store of the same size; runs, literals and deltas that leave
// the image are clipped, so no input writes outside Dest.
void DecodeDIBRLE(const TDIBSharedImage& Source, TDIBSharedImage& Dest);

enum TDIBmpDrawMode : uint8_t { dmNormal, dmTransparent, dmBlend, dmAlphaBlend };
template <>
struct TEnumNames<TDIBmpDrawMode> {
    static constexpr TIdentName Names[] = {{L"dmNormal", dmNormal}, {L"dmTransparent", dmTransparent},
                                           {L"dmBlend", dmBlend}, {L"dmAlphaBlend", dmAlphaBlend}};
};

class TDIB {
public:
    TDIB();  // empty
    // max(Width, 1) x max(Height, 1) pixels, format 8-8-8, zero colour
    // table, contents not cleared.
    TDIB(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryOnly);
    // The source's size, bit count and storage kind, with its pixels if asked.
    TDIB(const TDIB& Source, bool CopyPixels);
    virtual ~TDIB();
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;

    // A bitmap over caller memory, not owned; WidthBytes < 0 for a
    // bottom-up buffer whose Bits point at the last row.
    static TDIB* CreateOnMemory(void* Bits, int32_t Width, int32_t Height, int32_t WidthBytes, int32_t BitCount);

    void SetSize(int32_t Width, int32_t Height, int32_t BitCount);
    void Clear();
    void SetWidth(int32_t W);
    void SetHeight(int32_t H);
    void SetBitCount(int32_t N);
    bool GetEmpty() const { return FImage->Size == 0; }
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t BitCount() const { return FBitCount; }
    int32_t BytesPerPixel() const { return FBytesPerPixel; }
    int32_t WidthBytes() const { return FWidthBytes; }

    uint8_t* Bits();
    uint8_t* ScanLine(int32_t Row) { return Bits() + static_cast<ptrdiff_t>(Row) * FWidthBytes; }
    int32_t OriginX() const { return FOriginX; }
    int32_t OriginY() const { return FOriginY; }
    void MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags = 0);
    const TRect& ClipRect() const { return FClipRect; }
    void SetClipRect(const TRect& R, uint32_t Flags = 0);
    void ResetClip();
    bool IntersectClip(const TRect& R, uint32_t Flags = 0);
    bool ClipEmpty() const { return FClipRect.Left >= FClipRect.Right || FClipRect.Top >= FClipRect.Bottom; }

    void MakeUnique(bool MemoryOnly);
    void MakeSection();
    void MakeMemoryOnly();
    void* DC() const { return FImage->DC; }
#ifdef _WIN32
    // A canvas over the store's DC, made on first use (DIBCanvas_win.cpp).
    // Before it draws, the bitmap gets a private, uncompressed section store
    // (MakeUnique(false)), so a store shared with another bitmap is never
    // drawn into; it binds to the DC only then, so a DC of a shared store
    // carries no canvas. An empty bitmap's canvas raises EInvalidOperation
    // "Canvas does not allow drawing" when asked to draw.
    TCanvas* Canvas();
#endif
    bool CanvasAllocated() const { return FCanvas != nullptr; }
    // How the platform keeps the canvas in step: chDetach before the store
    // (and its DC) is replaced or reallocated, chFree when the bitmap goes.
    enum TCanvasEvent { chDetach, chFree };
    using TCanvasHook = void (*)(TDIB& Dib, TCanvasEvent Event);
    static TCanvasHook CanvasHook;

    int32_t ColorTableCount() const { return FImage->ColorTableCount; }
    const TRGBQuad* ColorTableRef() const { return FImage->ColorTable; }
    void SetColorTable(const TRGBQuad* Entries);  // 256 entries
    // The store's shared palette (an HPALETTE) for its colour table, made
    // on demand; null for bitmaps without a colour table.
    void* GetPalette();
#ifdef _WIN32
    // Takes the 256 entries of Palette as colour table and deletes Palette.
    void SetPalette(void* Palette);
#endif

    TDIBSharedImage* Image() const { return FImage; }
    const TPixelFormat& PixelFormatRef() const { return FImage->PixelFormat; }
    TPixelFormat PixelFormat;  // used when the store is re-created
    int32_t PixelsPerInch = 96;
    uint8_t PixelMode = 0;
    int32_t ChannelIndex = 0;
    bool Premultiplied = true;
    bool External() const { return FExternal; }

    virtual void Assign(const TDIB* Source);
    void LoadFromStream(TBitmapStream& Stream);
    void SaveToStream(TBitmapStream& Stream);
    // BI_BITFIELDS pixels come out in the store's layout: 32-bit files of
    // any masks as blue, green, red bytes, 16-bit files red highest with the
    // file's channel widths. Masks that are empty, split, overlapping,
    // outside the pixel or (32 bits) wider than eight bits raise
    // EInvalidGraphic "DIB is invalid" and leave the bitmap unchanged.
    void ReadData(TBitmapStream& Stream);
    void WriteData(TBitmapStream& Stream);
    // .BMP, .PNG and .TGA (any case) are read here; any other extension goes
    // to OtherFileLoader and the result is made memory-only. Without a
    // loader (native builds) such a name raises EInvalidGraphic "Unknown
    // picture file extension (EXT)".
    void LoadFromFile(const std::string& FileName);
    // Set by the Windows part at start-up: loads through the form library's
    // picture class with whatever graphic formats are registered.
    using TOtherFileLoader = void (*)(TDIB& Dib, const std::string& FileName);
    static TOtherFileLoader OtherFileLoader;
    // Option bit 0 writes PNG files without compression.
    void SaveToFile(const std::string& FileName, uint32_t Options = 0);
    // Decoded from memory, as LoadFromFile does for the extension's type.
    void LoadPNG(const uint8_t* Data, size_t Size);
    void LoadTGA(const uint8_t* Data, size_t Size);
    std::vector<uint8_t> SavePNG(uint32_t Options = 0);

    // ---- Drawing primitives (DIBDraw.cpp) ----
    // Coordinates are origin-relative. Bitmap-to-bitmap operations run on the
    // source and are clipped against the destination's clip rectangle only;
    // the source rectangle is the caller's to keep inside the source.

    // Pixel procedures: no clipping. Opacities and modes as PixelMode says.
    uint32_t GetPixel(int32_t X, int32_t Y) { return FGetPixel(PixelAddress(X, Y)); }
    void SetPixel(int32_t X, int32_t Y, uint32_t C) { FSetPixel(PixelAddress(X, Y), C, ChannelIndex); }
    void BlendPixel(int32_t X, int32_t Y, uint32_t C, int32_t A)
    {
        FBlendPixel(PixelAddress(X, Y), C, A, ChannelIndex);
    }
    // SetPixel inside the clip rectangle, else nothing.
    void PutPixel(int32_t X, int32_t Y, uint32_t C);
    void SetPixelMode(uint8_t Mode);

    void CopyTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect);
    // R is (Left, Top, Width, Height).
    void CopyRectTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& R);
    // 32 to 32 bits: >= 256 premultiplied over, 1..255 scaled over, < 0
    // constant opacity -Opacity with the source alpha ignored.
    void BlendTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Opacity);
    void ComposeTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Opacity);
    void ComposeMaskedTo(TDIB& Second, int32_t SX, int32_t SY, TDIB& Dest, int32_t X, int32_t Y,
                         const TRect& SrcRect, int32_t Op, int32_t Alpha1, int32_t Alpha2);
    // Border holds the extra pixels on each side; no clipping.
    void CopyWithBorder(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect, const TRect& Border,
                        bool Replicate);
    void Resample(TDIB& Dest, const TRect& SrcRect, const TRect& DestRect, double XFactor, double YFactor,
                  double XShift, double YShift, int32_t Mode);
    // Device contexts (HDC); no clipping. Natively there are none and these do nothing.
    void CopyToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect);
    void AlphaBlendToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect, int32_t Opacity);

    void FillRect(const TRect& R, uint32_t C, int32_t Opacity = 256);
    void FillFrame(const TRect& R, uint32_t C, int32_t Opacity, int32_t Thickness);
    void Draw3DFrame(const TRect& R, uint32_t LightC, uint32_t DarkC, int32_t Opacity);
    void FillFramed(const TRect& R, uint32_t FrameC, uint32_t FillC, int32_t Opacity, int32_t Thickness);
    void MultiplyRect(const TRect& R, float Factor);
    void SetOpaque(const TRect& R);
    // Neither clips: R lies inside the bitmap.
    void Premultiply(const TRect& R);
    void Unpremultiply(const TRect& R);
    void BoxBlur(const TRect& R, int32_t MaskWidth, int32_t MaskHeight, int32_t AnchorX, int32_t AnchorY);

    // ---- Vector drawing (DIBVector.cpp) ----
    // Paths, fills, strokes, gradients and hit tests through the vector
    // renderer, made on first use from the bound factory (DIBVector.h); with
    // no factory every operation does nothing and HitTestPath answers false.
    // Coordinates are origin-relative as the renderer's transform was last
    // set (MoveOrigin with Flags bit 0); it clips to ClipRect as last set
    // with Flags bit 0, and always to the pixel block.
    AggRenderer* Renderer();
    bool RendererAllocated() const { return FRenderer != nullptr; }
    void NewPath();
    void MoveTo(double X, double Y);
    // Segments that end within 2^-16 of the last point are dropped.
    void LineTo(double X, double Y);
    void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
    void ClosePath();
    // The rounded outline with per-corner shapes (top-left, top-right,
    // bottom-right, bottom-left), a closed sub-path.
    void RoundedOutline(double L, double T, double R, double B, const AggCorner* Corners);
    // C is a colour word 0xAARRGGBB (not premultiplied); FillRule 0
    // non-zero, 1 even-odd; Join 0 miter, 1 round.
    void FillPath(uint32_t C, int32_t Opacity = 256, int32_t FillRule = 0);
    void StrokePath(uint32_t C, int32_t Opacity, double Width, int32_t Join = 0);
    // A gradient from S at the start (centre) to E at the end (radius),
    // with the ramp shaping of FillGradientRamp (DIBVector.h).
    void LinearGradientPath(double X1, double Y1, double X2, double Y2, uint32_t S, uint32_t E,
                            int32_t Opacity = 256, float Shaping = 0, uint32_t Options = 0, int32_t FillRule = 0);
    void RadialGradientPath(double CX, double CY, double Radius, uint32_t S, uint32_t E, int32_t Opacity = 256,
                            float Shaping = 0, uint32_t Options = 0, int32_t FillRule = 0);
    bool HitTestPath(double X, double Y, int32_t FillRule = 0);

    using TGetPixelProc = uint32_t (*)(const uint8_t* P);
    using TSetPixelProc = void (*)(uint8_t* P, uint32_t C, int32_t Channel);
    using TBlendPixelProc = void (*)(uint8_t* P, uint32_t C, int32_t A, int32_t Channel);

    // Called after every change of the pixels or the store.
    virtual void Changed();
    void (*OnChange)(TDIB* Sender, void* Data) = nullptr;
    void* OnChangeData = nullptr;

    // The free mark of the scratch pool in ClipRect.Left.
    static constexpr int32_t FreeMark = INT32_MAX;

protected:
    // Takes one reference to Image (already counted by the caller's new
    // reference or by Reference) and refreshes every copy.
    void SetImage(TDIBSharedImage* Image);
    void RefreshCopies();
    // Re-chooses the pixel procedures of the drawing primitives.
    virtual void BindPixelProcs();
    uint8_t* PixelAddress(int32_t X, int32_t Y)
    {
        return Bits() + static_cast<ptrdiff_t>(Y) * FWidthBytes + static_cast<ptrdiff_t>(X) * FBytesPerPixel;
    }

private:
    friend TDIB* AcquireScratchDIB(int32_t, int32_t, bool);
    friend class TDIBCanvasAccess;
    friend void ReleaseScratchDIB(TDIB*);
    void RecomputeBits();
    // FillRect for every bitmap and mode, with Opacity above 0.
    void FillRectRows(const TRect& Rect, uint32_t C, int32_t Opacity);
    void ConvertBitCount(int32_t N);
    void ReplaceByCopy(bool MemoryOnly);  // an uncompressed private copy of that kind

    // Keeps the renderer on the store's first pixel block (re-attached when
    // it changes), its clip box on ClipRect and its transform on the origin.
    void SyncRendererBuffer();
    void SyncRendererClip();
    void SyncRendererTransform();
    void ReleaseRenderer();

    void NotifyCanvas(TCanvasEvent Event)
    {
        if (FCanvas && CanvasHook) CanvasHook(*this, Event);
    }

    TDIBSharedImage* FImage;
    TCanvas* FCanvas = nullptr;  // owned; made and freed by the platform part
    uint8_t* FBits = nullptr;
    int32_t FOriginX = 0, FOriginY = 0;
    int32_t FBitCount = 0, FBytesPerPixel = 0, FWidthBytes = 0, FWidth = 0, FHeight = 0;
    TRect FClipRect;
    bool FExternal = false;
    uint8_t* FExternalBits = nullptr;
    TGetPixelProc FGetPixel = nullptr;
    TSetPixelProc FSetPixel = nullptr;
    TBlendPixelProc FBlendPixel = nullptr;
    AggRenderer* FRenderer = nullptr;
    // What the renderer is attached to, to see a change of the pixel block.
    uint8_t* FRendererBits = nullptr;
    int32_t FRendererWidth = 0, FRendererHeight = 0, FRendererStride = 0;
    double FPathLastX = 0, FPathLastY = 0;
    bool FPathHasLast = false;
};

class TDIBmp : public TDIB {
public:
    TDIBmp() = default;
    TDIBmp(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryOnly)
        : TDIB(Width, Height, BitCount, MemoryOnly) {}
    TDIBmp(const TDIB& Source, bool CopyPixels) : TDIB(Source, CopyPixels) {}

    void Assign(const TDIB* Source) override;
    int32_t ILCount() const { return FILCount; }
    void SetILCount(int32_t Value);
    TDIBmpDrawMode DrawMode = dmNormal;
    int32_t FrameCount() const;
    TRect FrameRect(int32_t Index) const;
    int32_t FrameWidth() const { return FrameRect(0).Width(); }

    // dmAlphaBlend on a 32-bit source blends by per-pixel alpha; every other
    // case copies (DIBmpDraw.cpp).
    void DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect);
    void DrawToDC(void* DC, int32_t X, int32_t Y, const TRect& SrcRect);
    // Flags: bit 0 nearest neighbour; bit 1 Lanczos even when shrinking;
    // bit 2 keeps the factors as given instead of new size / old size;
    // bits 16-17 the resampling border mode.
    void Scale(double SX, double SY, uint32_t Flags = 0);
    void SetPixelsPerInch(int32_t PPI, uint32_t Flags = 0);

private:
    int32_t FILCount = 1;
};

// Scratch bitmaps for transient drawing: 32 bits, ClipRect (0, 0, W, H),
// possibly larger than asked.
TDIB* AcquireScratchDIB(int32_t Width, int32_t Height, bool MemoryOnly);
void ReleaseScratchDIB(TDIB* DIB);
void FreeScratchDIBs();
TQuickList* ScratchDIBPool();

// Module start-up and shutdown of the bitmap store.
void DIBmpStartup();
void DIBmpShutdown();
