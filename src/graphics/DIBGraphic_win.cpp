/*
 * Moves bitmaps between TDIB and the forms Windows and the form library use: streams, files, the
 * clipboard, HBITMAPs and device contexts. TDIBGraphic forwards to its FDib and reports edits
 * through Changed(), while the free functions take a bare TDIB, so the graphic class and the
 * clipboard calls share them. CF_DIB data travels as a global memory block written by WriteData
 * and read by ReadData. Platform bitmaps and foreign graphics are instead drawn into a fresh
 * section, which replaces the target through Assign only once it is filled. DIBGraphicStartup
 * registers one factory for the file extensions and for CF_DIB, and shutdown unregisters that same
 * factory.
 */
#include "graphics/DIBGraphic_win.h"
#include "graphics/BmpLists.h"
#include "graphics/DIBVector.h"

#include "graphics/DIBPalette.h"
#include "base/Errors.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A form-library stream seen as a bitmap stream.
class TStreamAdapter : public TBitmapStream {
public:
    explicit TStreamAdapter(TStream& S) : FS(S) {}
    size_t Read(void* Buffer, size_t Count) override { return size_t(FS.Read(Buffer, int64_t(Count))); }
    size_t Remaining() override
    {
        // A negative position or one past the end gives UnknownStreamSize instead of a wrapped
        // size_t; position 40 in a stream of 100 gives 60.
        const int64_t Here = FS.Position(), End = FS.Size();
        return Here < 0 || End < Here ? UnknownStreamSize : size_t(End - Here);
    }
    void Write(const void* Buffer, size_t Count) override { FS.WriteBuffer(Buffer, int64_t(Count)); }

private:
    TStream& FS;
};

// A read view over a global memory block, locked while it lives.
class TGlobalMemoryStream : public TBitmapStream {
public:
    // GlobalSize may exceed the size asked for at allocation, so Remaining can count padding bytes
    // after the bitmap.
    explicit TGlobalMemoryStream(HGLOBAL H)
        : FHandle(H), FView(GlobalLock(H), GlobalSize(H)) {}
    ~TGlobalMemoryStream() override { GlobalUnlock(FHandle); }
    // A copy would unlock the same block a second time in its destructor.
    TGlobalMemoryStream(const TGlobalMemoryStream&) = delete;
    TGlobalMemoryStream& operator=(const TGlobalMemoryStream&) = delete;
    size_t Read(void* Buffer, size_t Count) override { return FView.Read(Buffer, Count); }
    size_t Remaining() override { return FView.Remaining(); }
    void Write(const void* Buffer, size_t Count) override { FView.Write(Buffer, Count); }

private:
    HGLOBAL FHandle;
    TBitmapReadView FView;
};

// The function pointer doubles as the registration key: shutdown passes it to
// UnregisterGraphicClass.
TGraphic* NewDIBGraphic() { return new TDIBGraphic; }

// Writes to a growing memory stream first, because the block's size must be known when it is
// allocated. The caller owns the returned block until it hands it on.
HGLOBAL DIBToGlobal(TDIB& Dib)
{
    TBitmapMemoryStream M;
    Dib.WriteData(M);
    // SetClipboardData requires a movable block, which is why the pixels are copied in under a
    // lock instead of through a fixed pointer.
    HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, M.Bytes().size());
    if (!H) throw EOutOfResources("Out of memory");
    std::memcpy(GlobalLock(H), M.Bytes().data(), M.Bytes().size());
    GlobalUnlock(H);
    return H;
}

// With the clipboard open: CF_DIB, else CF_BITMAP with CF_PALETTE.
bool ReadOpenClipboard(TDIB& Dib);

// The bitmap as a platform bitmap on the clipboard: a section copy as
// CF_BITMAP, and its palette as CF_PALETTE when it has a colour table.
void PutBitmapOnClipboard(TDIB& Dib);

void LoadThroughPicture(TDIB& Dib, const std::string& FileName)
{
    // The first call only measures, the second converts. The length is passed explicitly, so N
    // counts no terminator and wstring supplies its own.
    const int N = MultiByteToWideChar(CP_ACP, 0, FileName.data(), int(FileName.size()), nullptr, 0);
    std::wstring Wide(size_t(N), L'\0');
    MultiByteToWideChar(CP_ACP, 0, FileName.data(), int(FileName.size()), Wide.data(), N);
    TPicture P;
    P.LoadFromFile(Wide);
    // A graphic of our own class is assigned directly and keeps its bit depth; a foreign one is
    // drawn, which makes it 24-bit.
    if (auto* D = dynamic_cast<TDIBGraphic*>(P.Graphic())) Dib.Assign(&D->Dib());
    else if (P.Graphic()) AssignDIBFromGraphic(Dib, *P.Graphic());
    else Dib.Clear();
}

}  // namespace

void TDIBGraphic::SetWidth(int Value)
{
    FDib.SetWidth(Value);
    Changed();
}

void TDIBGraphic::SetHeight(int Value)
{
    FDib.SetHeight(Value);
    Changed();
}

void TDIBGraphic::LoadFromStream(TStream& Stream)
{
    TStreamAdapter A(Stream);
    FDib.LoadFromStream(A);
    // Reached only when the load returns normally; an exception from it skips the notification.
    Changed();
}

void TDIBGraphic::SaveToStream(TStream& Stream)
{
    TStreamAdapter A(Stream);
    FDib.SaveToStream(A);
}

namespace {

std::wstring UpperExtension(const std::wstring& FileName)
{
    size_t Dot = FileName.rfind(L'.');
    size_t Slash = FileName.find_last_of(L"\\/");
    // A dot before the last slash belongs to a directory: "a.b\file" has no extension, while
    // "a.b\file.png" gives ".PNG".
    if (Dot == std::wstring::npos || (Slash != std::wstring::npos && Dot < Slash)) return {};
    std::wstring E = FileName.substr(Dot);
    // Only ASCII letters are raised, so the result does not depend on the locale.
    for (wchar_t& C : E)
        if (C >= L'a' && C <= L'z') C = wchar_t(C - L'a' + L'A');
    return E;
}

} // namespace

void TDIBGraphic::LoadFromFile(const std::wstring& FileName)
{
    const std::wstring Ext = UpperExtension(FileName);
    if (Ext != L".PNG" && Ext != L".TGA") {
        TGraphic::LoadFromFile(FileName);
        return;
    }
    // The PNG and TGA loaders take the whole file as one byte array, so it is read into memory
    // first.
    TMemoryStream S;
    S.LoadFromFile(FileName);
    const std::vector<uint8_t>& Bytes = S.Memory();
    if (Ext == L".PNG")
        FDib.LoadPNG(Bytes.data(), Bytes.size());
    else
        FDib.LoadTGA(Bytes.data(), Bytes.size());
    Changed();
}

void TDIBGraphic::SaveToFile(const std::wstring& FileName)
{
    if (UpperExtension(FileName) != L".PNG") {
        TGraphic::SaveToFile(FileName);
        return;
    }
    TMemoryStream S;
    // Encoding finishes before the file is touched, so a failure in SavePNG leaves an existing
    // file as it was.
    S.Memory() = FDib.SavePNG();
    S.SaveToFile(FileName);
}

void TDIBGraphic::LoadFromClipboardFormat(UINT Format, HANDLE Data)
{
    if (Format != CF_DIB) {
        TGraphic::LoadFromClipboardFormat(Format, Data);
        return;
    }
    // The stream only locks and unlocks the block; freeing it remains the business of whoever owns
    // Data.
    TGlobalMemoryStream S(static_cast<HGLOBAL>(Data));
    FDib.ReadData(S);
    Changed();
}

void TDIBGraphic::SaveToClipboardFormat(UINT& Format, HANDLE& Data)
{
    Format = CF_DIB;
    Data = DIBToGlobal(FDib);
}

// The order of the tests matters: TDIBGraphic is itself a TGraphic and must be caught before the
// general case, which would redraw it at 24 bits. A null Source fails the first cast and reaches
// the clearing branch. Assigning to itself copies nothing but still notifies.
void TDIBGraphic::Assign(TPersistent* Source)
{
    if (auto* G = dynamic_cast<TDIBGraphic*>(Source)) {
        if (G != this) FDib.Assign(&G->FDib);
    } else if (!Source) {
        FDib.Clear();
    } else if (auto* P = dynamic_cast<TPicture*>(Source)) {
        if (P->Graphic()) {
            Assign(P->Graphic());
            // The nested Assign has already called Changed, so returning here avoids a second
            // notification.
            return;
        }
        FDib.Clear();
    } else if (dynamic_cast<TDIBClipboard*>(Source)) {
        if (!OpenClipboard(nullptr)) throw EInvalidOperation("Cannot open clipboard");
        // Closes the clipboard on each way out of this branch, including the throw below and
        // exceptions from reading.
        struct TCloser { ~TCloser() { CloseClipboard(); } } Closer;
        if (!ReadOpenClipboard(FDib)) throw EInvalidGraphic("Unsupported clipboard format");
    } else if (auto* G = dynamic_cast<TGraphic*>(Source)) {
        AssignDIBFromGraphic(FDib, *G);
    } else {
        TGraphic::Assign(Source);
        return;
    }
    Changed();
}

void TDIBGraphic::AssignTo(TPersistent* Dest)
{
    if (auto* G = dynamic_cast<TDIBGraphic*>(Dest)) {
        // Assign meets a TDIBGraphic source in its first branch and never calls back into
        // AssignTo, so the two cannot recurse.
        G->Assign(this);
        return;
    }
    if (dynamic_cast<TDIBClipboard*>(Dest)) {
        // The clipboard holds the pixels; nothing remains for the inherited
        // AssignTo to do but to raise, so it does not run.
        PutBitmapOnClipboard(FDib);
        return;
    }
    TGraphic::AssignTo(Dest);
}

void TDIBGraphic::Draw(TCanvas& Canvas, const TRect& R) { DrawDIBOnDC(FDib, Canvas.Handle(), R); }

void DrawDIBOnDC(TDIB& Dib, HDC DC, const TRect& R)
{
    TDIBSharedImage* S = Dib.Image();
    if (S->Size == 0) return;
    HPALETTE OldPal = nullptr;
    HPALETTE Pal = static_cast<HPALETTE>(Dib.GetPalette());
    if (Pal) {
        // TRUE selects the palette as a background one, so drawing does not take the system
        // palette from the foreground window. It must be realised before the blit to affect the
        // colours.
        OldPal = SelectPalette(DC, Pal, TRUE);
        RealizePalette(DC);
    }
    const int OldMode = SetStretchBltMode(DC, COLORONCOLOR);
    // GDI batches its calls; pending drawing into the section has to land before the pixels are
    // read directly.
    GdiFlush();
    const int W = R.Width(), H = R.Height();
    // A memory-only image has no DC to blit from. With Height 100 and H 30 the source row is 70,
    // which addresses the top 30 rows.
    if (S->MemoryOnly) {
        // Bottom-up source coordinates for a top-down DIB: the top rows are the last H.
        StretchDIBits(DC, R.Left, R.Top, W, H, 0, S->Height - H, W, H, S->Bits,
                      reinterpret_cast<const BITMAPINFO*>(S->BitmapInfo), DIB_RGB_COLORS, SRCCOPY);
    } else {
        StretchBlt(DC, R.Left, R.Top, W, H, static_cast<HDC>(S->DC), 0, 0, W, H, SRCCOPY);
    }
    SetStretchBltMode(DC, OldMode);
    // The DC belongs to the caller, and a palette still selected into it could not be deleted when
    // its last user releases it.
    if (Pal) SelectPalette(DC, OldPal, TRUE);
}

bool CopyDIBToClipboard(TDIB& Dib)
{
    if (Dib.GetEmpty()) return false;
    // The block is built before the clipboard is opened, so running out of memory leaves the old
    // contents in place and the clipboard is held only briefly.
    HGLOBAL H = DIBToGlobal(Dib);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(H);
        return false;
    }
    EmptyClipboard();
    const bool Ok = SetClipboardData(CF_DIB, H) != nullptr;
    // After a successful SetClipboardData the system owns the block; only a refused one may be
    // freed here.
    if (!Ok) GlobalFree(H);
    CloseClipboard();
    return Ok;
}

bool PasteDIBFromClipboard(TDIB& Dib)
{
    if (!OpenClipboard(nullptr)) return false;
    struct TCloser { ~TCloser() { CloseClipboard(); } } Closer;
    return ReadOpenClipboard(Dib);
}

TDIBClipboard& DIBClipboard()
{
    static TDIBClipboard C;
    return C;
}

void AssignDIBFromBitmap(TDIB& Dib, HBITMAP Bitmap, HPALETTE Palette)
{
    DIBSECTION DS{};
    // The byte count tells the kinds apart: GetObject fills a whole DIBSECTION for a section but
    // only the leading BITMAP for a device-dependent bitmap.
    const int N = Bitmap ? GetObjectW(Bitmap, sizeof DS, &DS) : 0;
    if (N < int(sizeof(BITMAP)) || DS.dsBm.bmWidth < 1 || DS.dsBm.bmHeight < 1)
        throw EInvalidGraphic("Bitmap image is not valid");
    const bool Section = N == int(sizeof(DIBSECTION));
    // Planes multiply the depth: 4 planes of 1 bit count as 4 bits. Depths outside the list, such
    // as 15, become 32.
    int32_t BitCount = DS.dsBm.bmBitsPixel * DS.dsBm.bmPlanes;
    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 16 && BitCount != 24) BitCount = 32;
    TPixelFormat Format = PixelFormat888();
    if (!Section) {
        if (BitCount == 16) Format = PixelFormat555();
    } else if (BitCount > 8 && BitCount < 24) {
        if (DS.dsBmih.biCompression != BI_BITFIELDS ||
            !PixelFormatFromMasks(DS.dsBitfields[0], DS.dsBitfields[1], DS.dsBitfields[2], Format))
            Format = PixelFormat555();
    }
    TRGBQuad Table[256] = {};
    bool HasTable = false;
    if (Palette) {
        // The entries start zeroed because the palette may hold fewer than 256: with 16 colours,
        // entries 16 to 255 stay black. PALETTEENTRY and TRGBQuad order red and blue differently,
        // hence the copy by field.
        PALETTEENTRY E[256] = {};
        GetPaletteEntries(Palette, 0, 256, E);
        for (int I = 0; I < 256; ++I) Table[I] = TRGBQuad{E[I].peBlue, E[I].peGreen, E[I].peRed, 0};
        HasTable = true;
    } else if (Section && BitCount <= 8) {
        // A section's colour table can be read only through a DC that has the section selected. A
        // bitmap fits only one DC at a time, so the caller must not have it selected elsewhere.
        HDC M = CreateCompatibleDC(nullptr);
        HGDIOBJ Old = SelectObject(M, Bitmap);
        HasTable = GetDIBColorTable(M, 0, 256, reinterpret_cast<RGBQUAD*>(Table)) > 0;
        SelectObject(M, Old);
        DeleteDC(M);
    }

    // The new store is built and filled before it replaces the old one, so
    // a failure leaves the bitmap as it was.
    TDIB New;
    if (HasTable) New.SetColorTable(Table);
    New.PixelFormat = Format;
    New.SetSize(DS.dsBm.bmWidth, DS.dsBm.bmHeight, BitCount);
    New.MakeSection();
    std::memset(New.Bits(), 0, size_t(New.Image()->Size));
    HDC Target = New.Canvas()->Handle();
    HDC M = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(M, Bitmap);
    bool Drawn = false;
    if (Old) {
        Drawn = BitBlt(Target, 0, 0, New.Width(), New.Height(), M, 0, 0, SRCCOPY);
        SelectObject(M, Old);
    }
    DeleteDC(M);
    if (!Old) {
        // A device-dependent bitmap of another depth than the screen's fits
        // no memory DC; GDI converts it on reading instead. A copy of the
        // header takes the colour table GDI writes back.
        std::vector<uint8_t> Info(New.Image()->BitmapInfo, New.Image()->BitmapInfo + New.Image()->BitmapInfoSize);
        // GDI may write three masks or a full colour table after the header, so the buffer holds
        // at least 40 + 12 + 1024 = 1076 bytes.
        Info.resize(std::max<size_t>(Info.size(), 40 + 12 + 256 * 4));
        HDC Screen = GetDC(nullptr);
        // GetDIBits returns the number of rows copied, so anything short of the full height counts
        // as failure.
        Drawn = GetDIBits(Screen, Bitmap, 0, UINT(New.Height()), New.Bits(), reinterpret_cast<BITMAPINFO*>(Info.data()),
                          DIB_RGB_COLORS) == New.Height();
        ReleaseDC(nullptr, Screen);
    }
    // The BitBlt may still be batched; it must be complete before the pixels are shared with Dib.
    GdiFlush();
    if (!Drawn) throw EInvalidGraphic("Bitmap image is not valid");
    Dib.Assign(&New);
}

void AssignDIBFromGraphic(TDIB& Dib, TGraphic& Graphic)
{
    const int W = Graphic.Width(), H = Graphic.Height();
    if (W < 1 || H < 1) {
        Dib.Clear();
        return;
    }
    TDIB New;
    New.SetSize(W, H, 24);
    New.MakeSection();
    std::memset(New.Bits(), 0, size_t(New.Image()->Size));
    New.Canvas()->Draw(0, 0, &Graphic);
    GdiFlush();
    // Assign replaces Dib's contents, so its resolution is carried over first.
    New.PixelsPerInch = Dib.PixelsPerInch;
    Dib.Assign(&New);
}

// Takes ownership of Palette: the handle is deleted once its entries are copied, so the caller
// must not use or delete it afterwards.
void TDIB::SetPalette(void* Palette)
{
    PALETTEENTRY E[256] = {};
    GetPaletteEntries(static_cast<HPALETTE>(Palette), 0, 256, E);
    DeleteObject(static_cast<HGDIOBJ>(Palette));
    TRGBQuad T[256];
    for (int I = 0; I < 256; ++I) T[I] = TRGBQuad{E[I].peBlue, E[I].peGreen, E[I].peRed, 0};
    SetColorTable(T);
}

namespace {

// The caller opens and closes the clipboard. The handles fetched here still belong to it, so they
// are read but never freed.
bool ReadOpenClipboard(TDIB& Dib)
{
    if (HANDLE H = GetClipboardData(CF_DIB)) {
        TGlobalMemoryStream S(static_cast<HGLOBAL>(H));
        Dib.ReadData(S);
        Dib.Changed();
        return true;
    }
    HBITMAP B = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (!B) return false;
    // A missing CF_PALETTE arrives as null, and a section's own colour table is then used.
    AssignDIBFromBitmap(Dib, B, static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)));
    return true;
}

void PutBitmapOnClipboard(TDIB& Dib)
{
    if (Dib.GetEmpty()) return;
    TDIB Plain(Dib, true);  // uncompressed pixels from the top-left one; no colour table
    std::vector<uint8_t> Info(Plain.Image()->BitmapInfo, Plain.Image()->BitmapInfo + Plain.Image()->BitmapInfoSize);
    // Dib's colours go into a copy of the header, 4 bytes each (16 colours take 64 bytes), so
    // Plain's own header is not altered.
    std::memcpy(Info.data() + Plain.Image()->ColorTablePos, Dib.ColorTableRef(), 4 * size_t(Dib.ColorTableCount()));
    void* Bits = nullptr;
    HBITMAP B = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(Info.data()), DIB_RGB_COLORS, &Bits,
                                 nullptr, 0);
    if (!B) throw EOutOfResources("Bitmap cannot be made");
    // The section was created from Plain's header, so both have the same row layout and one block
    // copy is enough.
    std::memcpy(Bits, Plain.Bits(), size_t(Plain.Image()->Size));
    HPALETTE Pal = nullptr;
    if (Plain.ColorTableCount() > 0) {
        // The clipboard owns what it is given: a palette of its own.
        const TRGBQuad* T = Plain.ColorTableRef();
        // LOGPALETTE declares a single entry; the 255 that follow make room for a full table of
        // 256.
        struct {
            LOGPALETTE Head;
            PALETTEENTRY More[255];
        } L{};
        L.Head.palVersion = 0x300;
        L.Head.palNumEntries = WORD(Plain.ColorTableCount());
        for (int32_t I = 0; I < Plain.ColorTableCount(); ++I)
            L.Head.palPalEntry[I] = PALETTEENTRY{T[I].rgbRed, T[I].rgbGreen, T[I].rgbBlue, 0};
        Pal = CreatePalette(&L.Head);
    }
    // Until the clipboard accepts them, the section and palette belong to this function, so this
    // exit has to delete both.
    if (!OpenClipboard(nullptr)) {
        DeleteObject(B);
        if (Pal) DeleteObject(Pal);
        throw EInvalidOperation("Cannot open clipboard");
    }
    EmptyClipboard();
    // Each handle passes to the system only if its own call succeeds, so a refused one is deleted
    // separately.
    if (!SetClipboardData(CF_BITMAP, B)) DeleteObject(B);
    if (Pal && !SetClipboardData(CF_PALETTE, Pal)) DeleteObject(Pal);
    CloseClipboard();
}

}  // namespace

void DIBGraphicStartup()
{
    // The bitmap store starts first and is shut down last, after the factory and the file loader
    // that depend on it are withdrawn.
    DIBmpStartup();
    BindVectorRenderer();
    TDIB::OtherFileLoader = LoadThroughPicture;
    TPicture::RegisterFileFormat(L"dib", L"Device Independent Bitmap", NewDIBGraphic);
    TPicture::RegisterFileFormat(L"bmp", L"Bitmap", NewDIBGraphic);
    TPicture::RegisterFileFormat(L"png", L"Portable Network Graphics", NewDIBGraphic);
    TPicture::RegisterFileFormat(L"tga", L"Truevision Targa", NewDIBGraphic);
    TPicture::RegisterClipboardFormat(CF_DIB, NewDIBGraphic);
    RegisterBmpListClasses();
}

void DIBGraphicShutdown()
{
    TPicture::UnregisterGraphicClass(NewDIBGraphic);
    TDIB::OtherFileLoader = nullptr;
    DIBmpShutdown();
}
