#include "graphics/DIBGraphic_win.h"

#include "graphics/DIBPalette.h"
#include "system/Errors.h"

#include <cstring>

namespace {

// A form-library stream seen as a bitmap stream.
class TStreamAdapter : public TBitmapStream {
public:
    explicit TStreamAdapter(TStream& S) : FS(S) {}
    size_t Read(void* Buffer, size_t Count) override { return size_t(FS.Read(Buffer, int64_t(Count))); }
    void Write(const void* Buffer, size_t Count) override { FS.WriteBuffer(Buffer, int64_t(Count)); }

private:
    TStream& FS;
};

// A read view over a global memory block, locked while it lives.
class TGlobalMemoryStream : public TBitmapStream {
public:
    explicit TGlobalMemoryStream(HGLOBAL H)
        : FHandle(H), FView(GlobalLock(H), GlobalSize(H)) {}
    ~TGlobalMemoryStream() override { GlobalUnlock(FHandle); }
    TGlobalMemoryStream(const TGlobalMemoryStream&) = delete;
    TGlobalMemoryStream& operator=(const TGlobalMemoryStream&) = delete;
    size_t Read(void* Buffer, size_t Count) override { return FView.Read(Buffer, Count); }
    void Write(const void* Buffer, size_t Count) override { FView.Write(Buffer, Count); }

private:
    HGLOBAL FHandle;
    TBitmapReadView FView;
};

TGraphic* NewDIBGraphic() { return new TDIBGraphic; }

HGLOBAL DIBToGlobal(TDIB& Dib)
{
    TBitmapMemoryStream M;
    Dib.WriteData(M);
    HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, M.Bytes().size());
    if (!H) throw EOutOfResources("Out of memory");
    std::memcpy(GlobalLock(H), M.Bytes().data(), M.Bytes().size());
    GlobalUnlock(H);
    return H;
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
    if (Dot == std::wstring::npos || (Slash != std::wstring::npos && Dot < Slash)) return {};
    std::wstring E = FileName.substr(Dot);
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
    S.Memory() = FDib.SavePNG();
    S.SaveToFile(FileName);
}

void TDIBGraphic::LoadFromClipboardFormat(UINT Format, HANDLE Data)
{
    if (Format != CF_DIB) {
        TGraphic::LoadFromClipboardFormat(Format, Data);
        return;
    }
    TGlobalMemoryStream S(static_cast<HGLOBAL>(Data));
    FDib.ReadData(S);
    Changed();
}

void TDIBGraphic::SaveToClipboardFormat(UINT& Format, HANDLE& Data)
{
    Format = CF_DIB;
    Data = DIBToGlobal(FDib);
}

void TDIBGraphic::Assign(TPersistent* Source)
{
    if (auto* G = dynamic_cast<TDIBGraphic*>(Source)) {
        if (G != this) FDib.Assign(&G->FDib);
        Changed();
        return;
    }
    if (!Source) {
        FDib.Clear();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TDIBGraphic::AssignTo(TPersistent* Dest)
{
    if (auto* G = dynamic_cast<TDIBGraphic*>(Dest)) {
        G->Assign(this);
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
        OldPal = SelectPalette(DC, Pal, TRUE);
        RealizePalette(DC);
    }
    const int OldMode = SetStretchBltMode(DC, COLORONCOLOR);
    GdiFlush();
    const int W = R.Width(), H = R.Height();
    if (S->MemoryOnly) {
        // Bottom-up source coordinates for a top-down DIB: the top rows are the last H.
        StretchDIBits(DC, R.Left, R.Top, W, H, 0, S->Height - H, W, H, S->Bits,
                      reinterpret_cast<const BITMAPINFO*>(S->BitmapInfo), DIB_RGB_COLORS, SRCCOPY);
    } else {
        StretchBlt(DC, R.Left, R.Top, W, H, static_cast<HDC>(S->DC), 0, 0, W, H, SRCCOPY);
    }
    SetStretchBltMode(DC, OldMode);
    if (Pal) SelectPalette(DC, OldPal, TRUE);
}

bool CopyDIBToClipboard(TDIB& Dib)
{
    if (Dib.GetEmpty()) return false;
    HGLOBAL H = DIBToGlobal(Dib);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(H);
        return false;
    }
    EmptyClipboard();
    const bool Ok = SetClipboardData(CF_DIB, H) != nullptr;
    if (!Ok) GlobalFree(H);
    CloseClipboard();
    return Ok;
}

bool PasteDIBFromClipboard(TDIB& Dib)
{
    if (!OpenClipboard(nullptr)) return false;
    struct TCloser { ~TCloser() { CloseClipboard(); } } Closer;
    HANDLE H = GetClipboardData(CF_DIB);
    if (!H) return false;
    TGlobalMemoryStream S(static_cast<HGLOBAL>(H));
    Dib.ReadData(S);
    Dib.Changed();
    return true;
}

void TDIB::SetPalette(void* Palette)
{
    PALETTEENTRY E[256] = {};
    GetPaletteEntries(static_cast<HPALETTE>(Palette), 0, 256, E);
    DeleteObject(static_cast<HGDIOBJ>(Palette));
    TRGBQuad T[256];
    for (int I = 0; I < 256; ++I) T[I] = TRGBQuad{E[I].peBlue, E[I].peGreen, E[I].peRed, 0};
    SetColorTable(T);
}

void DIBGraphicStartup()
{
    DIBmpStartup();
    TPicture::RegisterFileFormat(L"dib", L"Device Independent Bitmap", NewDIBGraphic);
    TPicture::RegisterFileFormat(L"bmp", L"Bitmap", NewDIBGraphic);
    TPicture::RegisterFileFormat(L"png", L"Portable Network Graphics", NewDIBGraphic);
    TPicture::RegisterFileFormat(L"tga", L"Truevision Targa", NewDIBGraphic);
    TPicture::RegisterClipboardFormat(CF_DIB, NewDIBGraphic);
}

void DIBGraphicShutdown()
{
    TPicture::UnregisterGraphicClass(NewDIBGraphic);
    DIBmpShutdown();
}
