/*
 * Keeps bitmap pixels in reference-counted stores and gives each bitmap object a cached copy of
 * its store's geometry, pixel pointer and clip. A change of store goes through SetImage, and a
 * store resized in place must be followed by RefreshCopies, or the cached fields go stale.
 * Assigning shares a store, so MakeUnique has to run before pixels are written. Bit-count
 * conversion installs a new store through SetSize and refills it from the old one, which it holds
 * until done. A pool lends 32-bit scratch bitmaps and marks the free ones in their clip rectangle;
 * startup and shutdown frame the pool's life.
 */
#include "graphics/DIBmp.h"

#include "graphics/DIBColors.h"
#include "graphics/DIBCursorOps.h"
#include "graphics/DIBPalette.h"
#include "graphics/DIBPixelKernels.h"

#include "graphics/DIBPlatform.h"
#include "graphics/DIBRowOps.h"
#include "graphics/PixelBlock.h"
#include "graphics/QuickLists.h"
#include "base/Errors.h"
#include "display/QuickDispMetrics.h"
#include "display/SettingsChanged.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// Pixel formats

namespace {

// Shifts left for a positive count and right for a negative one; formats
// with fewer than eight bits in all give negative shift counts.
inline uint32_t ShiftBy(uint32_t V, int32_t S) { return S >= 0 ? V << S : V >> -S; }

// Measures the lowest unbroken run of set bits: 0xF800 is shifted down eleven times and then
// counts 5. Bits above a gap are ignored, so 0x5 gives 1.
int32_t MaskRun(uint32_t Mask)
{
    // Without this test the next loop would never end, as a zero mask has no low bit to reach.
    if (!Mask) return 0;
    while (!(Mask & 1)) Mask >>= 1;
    int32_t N = 0;
    while (Mask & 1) { Mask >>= 1; ++N; }
    return N;
}

}  // namespace

// Lays blue in the lowest bits, green above it and red on top. For 5, 6, 5 the masks are 0xF800,
// 0x7E0 and 0x1F, and the three shifts are 8, 3 and 3. RShift and GShift count left shifts when
// packing, while BShift has the opposite sign, which is why PackPixel negates it.
TPixelFormat MakePixelFormat(int32_t R, int32_t G, int32_t B)
{
    TPixelFormat F;
    // The 64-bit one keeps the shift defined for a channel of 32 bits.
    F.RMask = static_cast<int32_t>(((uint64_t(1) << R) - 1) << (G + B));
    F.GMask = static_cast<int32_t>(((uint64_t(1) << G) - 1) << B);
    F.BMask = static_cast<int32_t>((uint64_t(1) << B) - 1);
    F.RBits = R; F.GBits = G; F.BBits = B;
    F.RShift = R + G + B - 8;
    F.GShift = G + B - 8;
    F.BShift = 8 - B;
    F.RFill = 8 - R; F.GFill = 8 - G; F.BFill = 8 - B;
    return F;
}

// Only the lengths of the mask runs are carried over; MakePixelFormat places the channels itself,
// red over green over blue. Format is left untouched when the result is false.
bool PixelFormatFromMasks(uint32_t RMask, uint32_t GMask, uint32_t BMask, TPixelFormat& Format)
{
    const int32_t R = MaskRun(RMask), G = MaskRun(GMask), B = MaskRun(BMask);
    // An empty channel or more than 32 bits in all describes no pixel layout
    // the packing rules can handle.
    if (!R || !G || !B || R + G + B > 32) return false;
    Format = MakePixelFormat(R, G, B);
    return true;
}

// Low bits that do not fit are cut off by the masks, not rounded. White in a 5-6-5 layout becomes
// 0xF800 | 0x7E0 | 0x1F = 0xFFFF.
uint32_t PackPixel(const TPixelFormat& F, uint8_t R, uint8_t G, uint8_t B)
{
    return (ShiftBy(R, F.RShift) & uint32_t(F.RMask)) | (ShiftBy(G, F.GShift) & uint32_t(F.GMask)) |
           (ShiftBy(B, -F.BShift) & uint32_t(F.BMask));
}

uint8_t ExpandChannel(uint32_t V, int32_t Bits)
{
    if (Bits <= 0) return 0;
    if (Bits >= 8) return static_cast<uint8_t>(V >> (Bits - 8));
    // The value's bits fill the byte from the top and repeat below it until
    // all eight are set, so channels of one to three bits repeat more than
    // once.
    const uint32_t Top = V << (8 - Bits);
    uint32_t E = Top;
    // Three bits holding 5 start as 0xA0; shifts by 3 and 6 add 0x14 and 0x02, giving 0xB6. Zero
    // stays 0 and a full channel reaches 255.
    for (int32_t S = Bits; S < 8; S += Bits) E |= Top >> S;
    return static_cast<uint8_t>(E);
}

void UnpackPixel(const TPixelFormat& F, uint32_t P, uint8_t& R, uint8_t& G, uint8_t& B)
{
    // The shifts leave each channel's top bits at the top of a byte; a
    // channel of eight bits or more is then complete, a narrower one is
    // widened from its own value.
    const uint32_t R1 = ShiftBy(P & uint32_t(F.RMask), -F.RShift);
    const uint32_t G1 = ShiftBy(P & uint32_t(F.GMask), -F.GShift);
    const uint32_t B1 = ShiftBy(P & uint32_t(F.BMask), F.BShift);
    // The fill count moves a narrow value back to the bottom of the byte, where ExpandChannel
    // expects it. In 5-6-5, pixel 0x8000 gives R1 = 0x80, then 16, which widens to 0x84.
    R = F.RFill > 0 ? ExpandChannel(R1 >> F.RFill, F.RBits) : static_cast<uint8_t>(R1);
    G = F.GFill > 0 ? ExpandChannel(G1 >> F.GFill, F.GBits) : static_cast<uint8_t>(G1);
    B = F.BFill > 0 ? ExpandChannel(B1 >> F.BFill, F.BBits) : static_cast<uint8_t>(B1);
}

const TPixelFormat& PixelFormat888()
{
    static const TPixelFormat F = MakePixelFormat(8, 8, 8);
    return F;
}

const TPixelFormat& PixelFormat555()
{
    static const TPixelFormat F = MakePixelFormat(5, 5, 5);
    return F;
}

// ---------------------------------------------------------------------------
// Shared stores

TDIBSharedImage* TDIBSharedImage::Build(int32_t Width, int32_t Height, int32_t BitCount, const TPixelFormat& Format,
                                        const TRGBQuad* ColorTable, bool MemoryOnly, bool Compressed,
                                        bool Zeroed)
{
    const TDIBLayout L = CheckedDIBLayout(Width, Height, BitCount);
    // The smart pointer frees the half-built store if the pixel allocation at the end throws.
    std::unique_ptr<TDIBSharedImage> S(new TDIBSharedImage);
    S->BitCount = BitCount;
    S->PixelFormat = Format;
    S->ColorTableCount = BitCount <= 8 ? 1 << BitCount : 0;
    // At 16 bits the three 4-byte channel masks sit between the 40-byte header and the table,
    // hence 52.
    S->ColorTablePos = BitCount == 16 ? 52 : 40;
    S->BitmapInfoSize = S->ColorTablePos + 4 * S->ColorTableCount;
    S->BitmapInfo = new uint8_t[S->BitmapInfoSize]();
    TBitmapInfoHeader& H = S->Header();
    H.biSize = 40;
    H.biPlanes = 1;
    H.biBitCount = static_cast<uint16_t>(BitCount);
    if (BitCount == 16) H.biCompression = BI_BITFIELDS_;
    else if (BitCount == 4 && Compressed) H.biCompression = BI_RLE4_;
    else if (BitCount == 8 && Compressed) H.biCompression = BI_RLE8_;
    else H.biCompression = BI_RGB_;
    if (BitCount == 16) {
        const int32_t Masks[3] = {Format.RMask, Format.GMask, Format.BMask};
        std::memcpy(S->BitmapInfo + 40, Masks, 12);
    }
    if (ColorTable) std::memcpy(S->ColorTable, ColorTable, sizeof S->ColorTable);
    std::memcpy(S->BitmapInfo + S->ColorTablePos, S->ColorTable, 4 * S->ColorTableCount);
    S->Compressed = H.biCompression == BI_RLE8_ || H.biCompression == BI_RLE4_;
    // The same flag later picks how the pixels are freed, so the pixel block of a compressed store
    // goes back through FreePixelBlock.
    S->MemoryOnly = MemoryOnly || S->Compressed;
    S->Width = Width;
    S->Height = Height;
    S->WidthBytes = L.WidthBytes;
    S->Size = L.Size;
    H.biWidth = Width;
    // A negative height means top-down rows: row Y starts at Bits + Y * WidthBytes, which the row
    // loops here rely on.
    H.biHeight = -Height;
    H.biSizeImage = static_cast<uint32_t>(L.Size);
    // A compressed store gets no pixel block here, since the length of its data does not follow
    // from its dimensions.
    if (!S->Compressed) S->AllocatePixels(Zeroed);
    return S.release();
}

// Makes a store without pixels that carries just a layout and a colour table. A bitmap holding it
// passes both on to the real store at its next SetSize.
TDIBSharedImage* TDIBSharedImage::BuildEmpty(const TPixelFormat& Format, const TRGBQuad* ColorTable)
{
    std::unique_ptr<TDIBSharedImage> S(new TDIBSharedImage);
    S->PixelFormat = Format;
    S->BitmapInfoSize = 40;
    S->BitmapInfo = new uint8_t[40]();
    S->Header().biSize = 40;
    S->Header().biPlanes = 1;
    if (ColorTable) std::memcpy(S->ColorTable, ColorTable, sizeof S->ColorTable);
    return S.release();
}

// The block allocator takes the zeroing request itself, while a section is cleared afterwards.
// Without Zeroed the contents must be treated as undefined.
void TDIBSharedImage::AllocatePixels(bool Zeroed)
{
    if (MemoryOnly) {
        Bits = AllocPixelBlock(static_cast<size_t>(Size), Zeroed);
    } else if (!DIBCreateSection(*this)) {
        throw EOutOfResources("DIB cannot be made");
    } else if (Zeroed) {
        DIBZeroBytes(Bits, static_cast<size_t>(Size));
    }
}

// MemoryOnly must not change while Bits is set, because it tells which of the two allocators owns
// the memory.
void TDIBSharedImage::FreePixels()
{
    if (!Bits) return;
    if (MemoryOnly) {
        FreePixelBlock(Bits);
        Bits = nullptr;
    } else {
        DIBFreeSection(*this);
    }
}

// Resizes in place, so each bitmap on this store sees the change but keeps stale cached fields
// until its RefreshCopies runs. The old pixels are not carried over. The layout is checked before
// anything is freed, so a size rejected there leaves the store as it was.
void TDIBSharedImage::Reallocate(int32_t NewWidth, int32_t NewHeight)
{
    const TDIBLayout L = CheckedDIBLayout(NewWidth, NewHeight, BitCount);
    FreePixels();
    Width = NewWidth;
    Height = NewHeight;
    WidthBytes = L.WidthBytes;
    Size = L.Size;
    Header().biWidth = NewWidth;
    Header().biHeight = -NewHeight;
    Header().biSizeImage = static_cast<uint32_t>(L.Size);
    AllocatePixels();
}

TDIBSharedImage::~TDIBSharedImage()
{
    FreePixels();
    PaletteManager().ReleasePalette(Palette);
    delete[] BitmapInfo;
}

// The empty image is left out of the counting here and in SetImage, so any number of bitmaps may
// point at it. For other stores the caller must not touch the pointer afterwards.
void TDIBSharedImage::Release()
{
    if (IsEmptyImage) return;
    if (--RefCount <= 0) delete this;
}

namespace {
TDIBSharedImage* GEmptyImage = nullptr;
TQuickList* GScratchPool = nullptr;
}  // namespace

TDIBSharedImage* EmptyDIBImage()
{
    if (!GEmptyImage) {
        GEmptyImage = TDIBSharedImage::BuildEmpty(PixelFormat888(), nullptr);
        GEmptyImage->IsEmptyImage = true;
    }
    return GEmptyImage;
}

// ---------------------------------------------------------------------------
// TDIB

TDIB::TDIB() : FImage(EmptyDIBImage())
{
    RefreshCopies();
}

// Sizes below 1 are raised to 1. Starting on the empty image means nothing has to be released if
// Build throws.
TDIB::TDIB(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryOnly) : FImage(EmptyDIBImage())
{
    SetImage(TDIBSharedImage::Build(Width < 1 ? 1 : Width, Height < 1 ? 1 : Height, BitCount, PixelFormat888(),
                                    nullptr, MemoryOnly, false));
}

TDIB::TDIB(const TDIB& Source, bool CopyPixels) : TDIB(Source.FWidth, Source.FHeight, Source.FBitCount,
                                                       Source.FImage->MemoryOnly)
{
    if (!CopyPixels) return;
    if (Source.FImage->Compressed) {
        DecodeDIBRLE(*Source.FImage, *FImage);
        return;
    }
    TDIB& Src = const_cast<TDIB&>(Source);
    if (!Src.Bits()) return;
    // FBits points at the origin, not at the first pixel, so the origin's offset is taken off
    // again. With origin (2, 3), 32 bits and rows of 40 bytes that is 3 * 40 + 2 * 4 = 128 bytes.
    const uint8_t* From = Src.FBits - static_cast<ptrdiff_t>(Src.FOriginY) * Src.FWidthBytes -
                          static_cast<ptrdiff_t>(Src.FOriginX) * Src.FBytesPerPixel;
    // Only the bytes that hold pixels: caller memory may have tighter rows.
    const size_t RowBytes = (static_cast<size_t>(FWidth) * FBitCount + 7) / 8;
    DIBCopyRows(FImage->Bits, FWidthBytes, From, Src.FWidthBytes, RowBytes, FHeight);
}

TDIB::TCanvasHook TDIB::CanvasHook = nullptr;

TDIB::~TDIB()
{
    // The canvas leaves the DC before the store (and the DC with it) may go.
    NotifyCanvas(chFree);
    ReleaseRenderer();
    FImage->Release();
}

// Wraps the caller's memory without copying or freeing it: the memory must outlive the bitmap,
// while the returned object belongs to the caller. The store stays the empty image, and the
// geometry comes from the arguments.
TDIB* TDIB::CreateOnMemory(void* Bits, int32_t Width, int32_t Height, int32_t WidthBytes, int32_t BitCount)
{
    TDIB* D = new TDIB;
    D->FExternal = true;
    D->FExternalBits = static_cast<uint8_t*>(Bits);
    D->FBitCount = BitCount;
    D->FBytesPerPixel = BitCount / 8;
    D->FWidthBytes = WidthBytes;
    D->FWidth = Width;
    D->FHeight = Height;
    // Needs the row and pixel sizes set above; ResetClip likewise needs the width and height.
    D->RecomputeBits();
    D->BindPixelProcs();
    D->ResetClip();
    return D;
}

// The clip falls back to the whole bitmap and pointers taken from Bits() before may be dead, but
// the origin is kept.
void TDIB::SetImage(TDIBSharedImage* Image)
{
    // Referencing comes before the release below, so passing in the store already held cannot
    // destroy it.
    if (!Image->IsEmptyImage) Image->Reference();
    // Unbound here, the canvas binds to the new store's DC when it next draws.
    NotifyCanvas(chDetach);
    TDIBSharedImage* Old = FImage;
    FImage = Image;
    if (Old) Old->Release();
    FExternal = false;
    FExternalBits = nullptr;
    RefreshCopies();
}

// The geometry is copied first because the calls after it compute from these fields. PixelFormat
// is overwritten too, so a layout set by the caller lasts only until the store is next replaced or
// refreshed.
void TDIB::RefreshCopies()
{
    FBitCount = FImage->BitCount;
    FBytesPerPixel = FBitCount / 8;
    FWidthBytes = FImage->WidthBytes;
    FWidth = FImage->Width;
    FHeight = FImage->Height;
    PixelFormat = FImage->PixelFormat;
    RecomputeBits();
    BindPixelProcs();
    ResetClip();
    SyncRendererClip();
}

// With origin (5, 2), 32 bits and rows of 400 bytes, FBits lies 2 * 400 + 5 * 4 = 820 bytes past
// the base. The wide casts keep large or negative origins from overflowing.
void TDIB::RecomputeBits()
{
    uint8_t* Base = FExternal ? FExternalBits : FImage->Bits;
    FBits = Base ? Base + static_cast<ptrdiff_t>(FOriginY) * FWidthBytes +
                       static_cast<ptrdiff_t>(FOriginX) * FBytesPerPixel
                 : nullptr;
    // The scratch pool and the stores replace pixel blocks under the same
    // store; every path that does so comes through here.
    SyncRendererBuffer();
}

// GDI may still have batched drawing pending on a section, so it is flushed before the caller
// touches pixels. Code that reads the store's bits directly has to flush for itself, as
// ReplaceByCopy does.
uint8_t* TDIB::Bits()
{
    if (!FImage->MemoryOnly) DIBGdiFlush();
    return FBits;
}

void TDIB::MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags)
{
    FOriginX += DX;
    FOriginY += DY;
    RecomputeBits();
    // The clip is relative to the origin, so it moves the other way and keeps covering the same
    // pixels: after a move by 10, a clip from 0 to 100 becomes -10 to 90.
    FClipRect = OffsetRect(FClipRect, -DX, -DY);
    if (Flags & 1) SyncRendererTransform();
}

// R is taken as given and not cut to the bitmap, so it must lie within the pixels; IntersectClip
// narrows the current clip instead. Bit 0 of Flags also passes the clip on to the renderer.
void TDIB::SetClipRect(const TRect& R, uint32_t Flags)
{
    FClipRect = R;
    if (Flags & 1) SyncRendererClip();
}

void TDIB::ResetClip()
{
    // For a 100 x 50 bitmap with origin (10, 5) this is -10, -5, 90, 45.
    FClipRect = {-FOriginX, -FOriginY, FWidth - FOriginX, FHeight - FOriginY};
}

bool TDIB::IntersectClip(const TRect& R, uint32_t Flags)
{
    SetClipRect(IntersectRects(FClipRect, R), Flags);
    return !ClipEmpty();
}

void TDIB::Changed()
{
    if (OnChange) OnChange(this, OnChangeData);
}

// Any real change installs a new store with undefined pixels; the old contents are not scaled or
// copied. Layout, colour table and kind of memory carry over. Comparing PixelFormat lets a caller
// set a new layout and call this with the same size to apply it. Other bitmaps on the old store
// are unaffected.
void TDIB::SetSize(int32_t Width, int32_t Height, int32_t BitCount)
{
    if (Width == FWidth && Height == FHeight && BitCount == FBitCount && PixelFormat == FImage->PixelFormat &&
        !FImage->IsEmptyImage)
        return;
    if (Width < 1 || Height < 1) {
        Clear();
        return;
    }
    SetImage(TDIBSharedImage::Build(Width, Height, BitCount, PixelFormat, FImage->ColorTable, FImage->MemoryOnly,
                                    false));
}

void TDIB::Clear()
{
    SetImage(EmptyDIBImage());
    Changed();
}

// An empty bitmap starts at 8 bits and a height of at least 1; zero or less clears. A changed
// width loses the pixels, as SetSize does not keep them.
void TDIB::SetWidth(int32_t W)
{
    if (W <= 0) Clear();
    else if (GetEmpty()) SetSize(W, std::max(FHeight, 1), 8);
    else SetSize(W, FHeight, FBitCount);
}

void TDIB::SetHeight(int32_t H)
{
    if (H <= 0) Clear();
    else if (GetEmpty()) SetSize(std::max(FWidth, 1), H, 8);
    else SetSize(FWidth, H, FBitCount);
}

// Unlike the width and height setters, this keeps the picture of a bitmap that has one.
void TDIB::SetBitCount(int32_t N)
{
    if (N <= 0) Clear();
    else if (GetEmpty()) SetSize(std::max(FWidth, 1), std::max(FHeight, 1), N);
    else ConvertBitCount(N);
}

// Gives this bitmap a store of its own, unpacked from RLE if need be, before pixels or colours are
// changed. Pointers taken from Bits() earlier may be dead afterwards.
void TDIB::MakeUnique(bool MemoryOnly)
{
    TDIBSharedImage* S = FImage;
    if (S->Size == 0) return;  // the empty image is never written
    if (MemoryOnly == S->MemoryOnly && S->RefCount <= 1 && !S->Compressed) return;
    // The copy is memory-only just when both the store and the caller say so. A section therefore
    // stays a section, while passing false turns a memory block into one.
    ReplaceByCopy(S->MemoryOnly && MemoryOnly);
}

void TDIB::ReplaceByCopy(bool MemoryOnly)
{
    TDIBSharedImage* S = FImage;
    TDIBSharedImage* N = TDIBSharedImage::Build(S->Width, S->Height, S->BitCount, S->PixelFormat, S->ColorTable,
                                                MemoryOnly, false);
    if (S->Compressed) {
        DecodeDIBRLE(*S, *N);
    } else {
        if (!S->MemoryOnly) DIBGdiFlush();
        DIBCopyBytes(N->Bits, S->Bits, static_cast<size_t>(S->Size));
    }
    SetImage(N);
}

void TDIB::MakeSection()
{
    if (FImage->Size != 0 && FImage->MemoryOnly) ReplaceByCopy(false);
}

void TDIB::MakeMemoryOnly()
{
    if (FImage->Size != 0 && !FImage->MemoryOnly) ReplaceByCopy(true);
}

// Entries must supply the full table, however few colours the bit count uses. It must not point
// into this bitmap's own store, which MakeUnique may release before the copy.
void TDIB::SetColorTable(const TRGBQuad* Entries)
{
    if (GetEmpty()) {
        // A private empty store keeps the table for the next SetSize; the
        // shared empty image must never change.
        SetImage(TDIBSharedImage::BuildEmpty(FImage->PixelFormat, Entries));
        return;
    }
    MakeUnique(true);
    TDIBSharedImage* S = FImage;
    std::memcpy(S->ColorTable, Entries, sizeof S->ColorTable);
    // The GDI palette is not rebuilt here; GetPalette does that on its next call.
    S->PaletteDirty = true;
    if (S->ColorTableCount > 0) {
        // The colours live in the store, in the section and behind the header, and all three must
        // agree.
        DIBSetSectionColorTable(*S);
        std::memcpy(S->BitmapInfo + S->ColorTablePos, S->ColorTable, 4 * S->ColorTableCount);
    }
}

// Shares the source's store instead of copying pixels, so both bitmaps show the same memory until
// one calls MakeUnique. A null source clears.
void TDIB::Assign(const TDIB* Source)
{
    if (!Source) {
        Clear();
        return;
    }
    if (Source != this) {
        SetImage(Source->FImage);
        PixelsPerInch = Source->PixelsPerInch;
    }
    Changed();
}

// ---------------------------------------------------------------------------
// Bit-count conversion

namespace {

struct TBGR { uint8_t B, G, R; };

// In 1-bit rows the leftmost pixel is the highest bit: X = 10 reads byte 1 shifted right by 5. In
// 4-bit rows even pixels use the high half of the byte.
TBGR ReadColour(const TDIBSharedImage& S, int32_t X, const uint8_t* Row)
{
    TBGR C{};
    switch (S.BitCount) {
    case 1: { const TRGBQuad& Q = S.ColorTable[(Row[X >> 3] >> (7 - (X & 7))) & 1]; return {Q.rgbBlue, Q.rgbGreen, Q.rgbRed}; }
    case 4: { const TRGBQuad& Q = S.ColorTable[(Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 15]; return {Q.rgbBlue, Q.rgbGreen, Q.rgbRed}; }
    case 8: { const TRGBQuad& Q = S.ColorTable[Row[X]]; return {Q.rgbBlue, Q.rgbGreen, Q.rgbRed}; }
    case 16: UnpackPixel(S.PixelFormat, uint32_t(Row[X * 2]) | uint32_t(Row[X * 2 + 1]) << 8, C.R, C.G, C.B); return C;
    case 24: return {Row[X * 3], Row[X * 3 + 1], Row[X * 3 + 2]};
    default: {
        uint32_t P;
        std::memcpy(&P, Row + X * 4, 4);
        UnpackPixel(S.PixelFormat, P, C.R, C.G, C.B);
        return C;
    }
    }
}

uint32_t ReadIndex(const TDIBSharedImage& S, int32_t X, const uint8_t* Row)
{
    switch (S.BitCount) {
    case 1: return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case 4: return (Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 15;
    default: return Row[X];
    }
}

// Pixels narrower than a byte are merged into it, keeping their neighbours. The old byte is read,
// so a new store must be zeroed first or its padding bits stay undefined.
void WriteIndex(int32_t BitCount, int32_t X, uint8_t* Row, uint32_t I)
{
    switch (BitCount) {
    case 1: {
        const uint8_t M = uint8_t(0x80 >> (X & 7));
        Row[X >> 3] = uint8_t((Row[X >> 3] & ~M) | (I & 1 ? M : 0));
        break;
    }
    case 4: {
        const int Sh = (X & 1) ? 0 : 4;
        Row[X >> 1] = uint8_t((Row[X >> 1] & ~(15 << Sh)) | ((I & 15) << Sh));
        break;
    }
    default: Row[X] = uint8_t(I);
    }
}

void FixedColourTable(int32_t D, TRGBQuad* T)
{
    // Clears all 256 entries, as the caller copies the whole table and not just the ones in use.
    for (int i = 0; i < 256; ++i) T[i] = TRGBQuad{};
    if (D == 1) {
        T[1] = {255, 255, 255, 0};
        return;
    }
    // Channel bits of the uniform cube for 4 and 8 bits per pixel.
    const int rb = D == 8 ? 3 : 1, gb = D == 8 ? 3 : 2, bb = D == 8 ? 2 : 1;
    const int Count = 1 << D;
    const int RMax = (1 << rb) - 1, GMax = (1 << gb) - 1, BMax = (1 << bb) - 1;
    for (int i = 0; i < Count; ++i) {
        T[i].rgbRed = uint8_t(((i >> (gb - 1)) & RMax) * 255 / RMax);
        T[i].rgbGreen = uint8_t(((i >> (bb - 1)) & GMax) * 255 / GMax);
        T[i].rgbBlue = uint8_t((i & BMax) * 255 / BMax);
    }
}

// Compares squared distances, at most 3 * 255 * 255 = 195075, so 32 bits suffice. On a tie the
// lowest index wins, and an exact match ends the search.
uint32_t NearestIndex(const TRGBQuad* T, int32_t Count, TBGR C)
{
    uint32_t Best = 0;
    int32_t BestD = INT32_MAX;
    for (int32_t i = 0; i < Count; ++i) {
        const int32_t dr = T[i].rgbRed - C.R, dg = T[i].rgbGreen - C.G, db = T[i].rgbBlue - C.B;
        const int32_t D = dr * dr + dg * dg + db * db;
        if (D < BestD) { BestD = D; Best = uint32_t(i); if (!D) break; }
    }
    return Best;
}

// Holds an extra reference for a scope, so a store outlives its replacement in the bitmap even
// when an exception leaves the scope.
struct TImageRef {
    TDIBSharedImage* P;
    explicit TImageRef(TDIBSharedImage* I) : P(I) { if (!P->IsEmptyImage) P->Reference(); }
    ~TImageRef() { P->Release(); }
    TImageRef(const TImageRef&) = delete;
    TImageRef& operator=(const TImageRef&) = delete;
};

}  // namespace

void TDIB::ConvertBitCount(int32_t N)
{
    if (GetEmpty()) return;
    // SetSize drops the bitmap's own reference, but the old pixels are still to be read below.
    TImageRef Old(FImage);
    // Pixels of 24 and 32 bits are always blue, green, red bytes, so a 16-bit
    // layout carried over would scramble them; and 16-bit pixels cannot hold
    // a layout of more than 16 bits.
    const TPixelFormat Keep = PixelFormat;
    if (N == 24 || N == 32) PixelFormat = PixelFormat888();
    else if (N == 16 && PixelFormat.RBits + PixelFormat.GBits + PixelFormat.BBits > 16) PixelFormat = PixelFormat555();
    try {
        SetSize(FWidth, FHeight, N);
    } catch (...) {
        // Puts the layout back, so a failed conversion leaves the bitmap as it was.
        PixelFormat = Keep;
        throw;
    }
    // SetSize found nothing to change and kept the store, so there are no pixels to convert.
    if (FImage == Old.P) {
        PixelFormat = Keep;
        return;
    }
    // RLE data is unpacked into a temporary store first.
    std::unique_ptr<TDIBSharedImage> Unpacked;
    const TDIBSharedImage* S = Old.P;
    if (S->Compressed) {
        Unpacked.reset(TDIBSharedImage::Build(S->Width, S->Height, S->BitCount, S->PixelFormat, S->ColorTable, true,
                                              false));
        DecodeDIBRLE(*S, *Unpacked);
        S = Unpacked.get();
    } else if (!S->MemoryOnly) {
        DIBGdiFlush();
    }
    TDIBSharedImage* D = FImage;
    const int32_t SB = S->BitCount, DB = N;
    if (DB > 8) {
        for (int32_t Y = 0; Y < D->Height; ++Y) {
            const uint8_t* From = S->Bits + static_cast<ptrdiff_t>(Y) * S->WidthBytes;
            uint8_t* To = D->Bits + static_cast<ptrdiff_t>(Y) * D->WidthBytes;
            for (int32_t X = 0; X < D->Width; ++X) {
                const TBGR C = ReadColour(*S, X, From);
                if (DB == 16) {
                    const uint32_t P = PackPixel(D->PixelFormat, C.R, C.G, C.B);
                    To[X * 2] = uint8_t(P);
                    To[X * 2 + 1] = uint8_t(P >> 8);
                } else if (DB == 24) {
                    To[X * 3] = C.B; To[X * 3 + 1] = C.G; To[X * 3 + 2] = C.R;
                } else {
                    // The subtraction wraps to set the top byte to 255, since the 8-8-8 layout
                    // leaves it zero: 0x00123456 becomes 0xFF123456.
                    const uint32_t P = PackPixel(D->PixelFormat, C.R, C.G, C.B) - 0x01000000u;
                    std::memcpy(To + X * 4, &P, 4);
                }
            }
        }
    } else if (SB > 8 || DB < SB) {
        // Colours are mapped to the nearest entry of a fixed table, as GDI
        // does when it draws a colour image onto a palette image.
        TRGBQuad T[256];
        FixedColourTable(DB, T);
        // Replaces the table SetSize carried over from the old store; the indices written below
        // refer to the fixed one.
        std::memcpy(D->ColorTable, T, sizeof T);
        std::memcpy(D->BitmapInfo + D->ColorTablePos, T, 4 * D->ColorTableCount);
        DIBSetSectionColorTable(*D);
        D->PaletteDirty = true;
        DIBZeroBytes(D->Bits, static_cast<size_t>(D->Size));
        // Remembers the last colour so that a run of equal pixels is searched once. It starts as
        // black with its index already found, so the first pixel needs no special case.
        TBGR Last{};
        uint32_t LastI = NearestIndex(T, D->ColorTableCount, Last);
        for (int32_t Y = 0; Y < D->Height; ++Y) {
            const uint8_t* From = S->Bits + static_cast<ptrdiff_t>(Y) * S->WidthBytes;
            uint8_t* To = D->Bits + static_cast<ptrdiff_t>(Y) * D->WidthBytes;
            for (int32_t X = 0; X < D->Width; ++X) {
                const TBGR C = ReadColour(*S, X, From);
                if (C.B != Last.B || C.G != Last.G || C.R != Last.R) {
                    Last = C;
                    LastI = NearestIndex(T, D->ColorTableCount, C);
                }
                WriteIndex(DB, X, To, LastI);
            }
        }
    } else {
        // Indices are copied unchanged, for instance 13 at 4 bits stays 13 at 8, and the colours
        // hold because SetSize passed the old table on.
        DIBZeroBytes(D->Bits, static_cast<size_t>(D->Size));
        for (int32_t Y = 0; Y < D->Height; ++Y) {
            const uint8_t* From = S->Bits + static_cast<ptrdiff_t>(Y) * S->WidthBytes;
            uint8_t* To = D->Bits + static_cast<ptrdiff_t>(Y) * D->WidthBytes;
            for (int32_t X = 0; X < D->Width; ++X) WriteIndex(DB, X, To, ReadIndex(*S, X, From));
        }
    }
    Changed();
}

// ---------------------------------------------------------------------------
// TDIBmp

void TDIBmp::Assign(const TDIB* Source)
{
    // The frame count is taken over before the base call, whose change notice then finds it in
    // place. A null or plain TDIB source leaves the current count and draw mode.
    if (const TDIBmp* M = dynamic_cast<const TDIBmp*>(Source)) {
        FILCount = M->FILCount;
        DrawMode = M->DrawMode;
    }
    TDIB::Assign(Source);
}

void TDIBmp::SetILCount(int32_t Value)
{
    FILCount = Value;
    Changed();
}

int32_t TDIBmp::FrameCount() const
{
    if (FILCount > 0) return FILCount;
    // A count of 0 stands for one frame, so no division by zero can arise.
    if (FILCount == 0) return 1;
    // A negative count gives the frame width in pixels: -16 on a bitmap 100 wide makes 6 frames,
    // with the last 4 columns unused.
    return Width() / -FILCount;
}

TRect TDIBmp::FrameRect(int32_t Index) const
{
    if (FILCount > 0) {
        const double W = double(Width()) / FILCount;
        // Adding just under a half before rounding rounds up but leaves whole numbers alone: 100 /
        // 3 gives 34, while 100 / 4 stays 25. Frame 1 of 3 thus covers 34 to 68.
        const int32_t FW = int32_t(std::nearbyint(W + 0.4999999701976776));
        const int32_t L = Index > 0 ? int32_t(std::nearbyint(Index * W + 0.4999999701976776)) : -Index;
        return {L, 0, L + FW, Height()};
    }
    const int32_t FW = FILCount == 0 ? Width() : -FILCount;
    return {Index * FW, 0, Index * FW + FW, Height()};
}

// ---------------------------------------------------------------------------
// Scratch-bitmap pool

namespace {

// Pooled bitmaps were sized at the old scale.
void ScratchSettingsChanged(uint32_t Changes)
{
    // Other kinds of change leave the pool alone.
    if (Changes & scScale) FreeScratchDIBs();
}

} // namespace

TQuickList* ScratchDIBPool() { return GScratchPool; }

// Lends the first free bitmap that suits, with undefined contents. It may be larger than asked, so
// callers go by the clip, which is exactly W x H, and not by the bitmap's size. It goes back
// through ReleaseScratchDIB and must not be deleted by the borrower.
TDIB* AcquireScratchDIB(int32_t W, int32_t H, bool MemoryOnly)
{
    if (W < 1) W = 1;
    if (H < 1) H = 1;
    if (!GScratchPool) {
        GScratchPool = new TQuickList(false);
        SubscribeSettingsChanged(ScratchSettingsChanged);
    }
    for (int32_t I = 0; I < GScratchPool->Count(); ++I) {
        TDIB* D = static_cast<TDIB*>((*GScratchPool)[I]);
        if (D->FClipRect.Left != TDIB::FreeMark) continue;
        // A request for a section cannot take a memory block, but a memory-only request accepts
        // either kind.
        if (!MemoryOnly && D->FImage->MemoryOnly) continue;
        TDIBSharedImage* S = D->FImage;
        // A memory-only bitmap gave up its pixels on release, so it always lands here and is made
        // anew at the requested size.
        if (!S->Bits || S->Width < W || S->Height < H) {
            // The canvas lets go before the old pixels are freed, and RefreshCopies then picks up
            // the new pointer and size.
            D->NotifyCanvas(TDIB::chDetach);
            S->Reallocate(W, H);
            D->RefreshCopies();
        }
        D->FClipRect = {0, 0, W, H};
        D->SyncRendererClip();
        return D;
    }
    TDIB* D = new TDIB(W, H, 32, MemoryOnly);
    try {
        GScratchPool->Add(D);
    } catch (...) {
        // A bitmap that did not get into the list has no other owner.
        delete D;
        throw;
    }
    D->FClipRect = {0, 0, W, H};
    return D;
}

// The object stays in the pool; only a memory block is given back, while a section keeps its
// pixels for the next borrower. Null is ignored.
void ReleaseScratchDIB(TDIB* DIB)
{
    if (!DIB) return;
    if (DIB->FImage->MemoryOnly) {
        DIB->FImage->FreePixels();
        // Clears FBits, which would otherwise point at freed memory.
        DIB->RecomputeBits();
    }
    // From here on AcquireScratchDIB may lend the bitmap again, so the borrower must be done with
    // it.
    DIB->FClipRect.Left = TDIB::FreeMark;
}

// Deletes lent bitmaps as well as free ones, so no borrower may still be using one. Going
// backwards keeps the remaining indices valid as entries are removed.
void FreeScratchDIBs()
{
    if (!GScratchPool) return;
    for (int32_t I = GScratchPool->Count() - 1; I >= 0; --I) {
        TDIB* D = static_cast<TDIB*>((*GScratchPool)[I]);
        GScratchPool->Delete(I);
        delete D;
    }
    GScratchPool->Clear();
}

void DIBmpStartup()
{
    if (!GScratchPool) GScratchPool = new TQuickList(false);
    // A change of the display scale empties the pool.
    SubscribeSettingsChanged(ScratchSettingsChanged);
    // The font-drawn cursors draw in scratch bitmaps.
    InstallDIBCursorOps();
    EmptyDIBImage();
    // The drawing tables: the clamp table and the row kernels for this processor.
    GeometryStartup();
    ActivePixelKernels();
}

// The palette belongs to the store and is shared by the bitmaps on it, so callers must not delete
// it, and it may be replaced after a SetColorTable. Stores without a colour table give null.
void* TDIB::GetPalette()
{
    TDIBSharedImage* S = FImage;
    if (S->ColorTableCount == 0) return nullptr;
    if (S->PaletteDirty || !S->Palette) {
        PaletteManager().ReleasePalette(S->Palette);
        S->Palette = PaletteManager().AcquirePalette(S->ColorTable, S->ColorTableCount);
        S->PaletteDirty = false;
    }
    return S->Palette;
}

// The subscription ends first so that no settings change reaches a pool being taken down. The
// pooled bitmaps go before the palette manager because their stores release palettes into it.
void DIBmpShutdown()
{
    UnsubscribeSettingsChanged(ScratchSettingsChanged);
    RemoveDIBCursorOps();
    FreeScratchDIBs();
    delete GScratchPool;
    GScratchPool = nullptr;
    // Stores freed later release into a fresh, empty manager: nothing is found, nothing breaks.
    FreePaletteManager();
    // Bitmaps still alive keep pointing at the empty image; it stays until
    // the library unloads, so only a final shutdown may free it.
}
