// The bitmap as the form library's graphic, on the real clipboard and GDI
// (under Wine with the null display driver).
#include "graphics/DIBGraphic_win.h"
#include "graphics/DIBPalette.h"
#include "base/Errors.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Reads the pixel as one four-byte word, so D must have 32 bits. The top byte is masked off
// because GDI does not keep an alpha value there, and only the colour is compared.
uint32_t At(TDIB& D, int32_t X, int32_t Y)
{
    uint32_t V;
    std::memcpy(&V, D.ScanLine(Y) + X * 4, 4);
    return V & 0xFFFFFF;
}

void Pattern(TDIB& D)
{
    // Each pixel stores its own position, Y in the second byte and X in the lowest, so (4, 2)
    // becomes 0xFF000204. A pixel that lands in the wrong place then tells where it came from.
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.Width(); ++X) D.SetPixel(X, Y, 0xFF000000u | uint32_t(Y << 8 | X));
}

TEST(DIBGraphic, ClipboardCarriesCF_DIB)
{
    TDIB A(5, 3, 32, true);
    Pattern(A);
    ASSERT_TRUE(CopyDIBToClipboard(A));
    // The clipboard has one opener at a time, so this look at its formats must be closed again
    // before the paste below.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    CloseClipboard();
    TDIB B;
    ASSERT_TRUE(PasteDIBFromClipboard(B));
    ASSERT_EQ(B.Width(), 5);
    ASSERT_EQ(B.Height(), 3);
    EXPECT_EQ(B.BitCount(), 32);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 5; ++X) EXPECT_EQ(B.GetPixel(X, Y), A.GetPixel(X, Y));

    // Through the picture's registered clipboard format.
    TDIBGraphic G;
    // Format starts at 0, so the CF_DIB expected below has to come from the save.
    UINT Format = 0;
    HANDLE Data = nullptr;
    G.Dib().Assign(&A);
    G.SaveToClipboardFormat(Format, Data);
    EXPECT_EQ(Format, UINT(CF_DIB));
    TDIBGraphic H;
    H.LoadFromClipboardFormat(Format, Data);
    // The handle was never passed to SetClipboardData, so the system does not own it and the test
    // frees it. H is read after the free and so must hold its own pixels.
    GlobalFree(Data);
    EXPECT_EQ(H.Width(), 5);
    EXPECT_EQ(H.Dib().GetPixel(4, 2), A.GetPixel(4, 2));
}

TEST(DIBGraphic, DrawsItsTopLeftPixelsOnACanvas)
{
    // Run once with a memory-only store and once with a section, because the graphic has to reach
    // a device context from either kind.
    for (bool MemoryOnly : {true, false}) {
        TDIBGraphic G;
        G.Dib().SetSize(6, 4, 32);
        if (MemoryOnly) G.Dib().MakeMemoryOnly();
        else G.Dib().MakeSection();
        Pattern(G.Dib());
        TDIB Target(8, 8, 32, false);
        // Zeroes the whole target, so that a pixel the graphic did not touch reads as 0.
        Target.FillRect(TRect{0, 0, 8, 8}, 0, 256);
        TCanvas C;
        C.SetHandle(static_cast<HDC>(Target.DC()));
        // Right and bottom are exclusive. Target pixel (3, 3) is (2, 1) in the graphic and holds
        // 0x000102; had the 6 x 4 image been shrunk to fit, it would come from further right and
        // down and hold another value.
        C.StretchDraw(TRect{1, 2, 4, 4}, &G);   // 3 x 2 pixels from (0, 0), 1:1
        C.SetHandle(nullptr);
        EXPECT_EQ(At(Target, 1, 2), 0x000000u) << MemoryOnly;
        EXPECT_EQ(At(Target, 3, 3), 0x000102u) << MemoryOnly;
        // One pixel past the right edge and one past the bottom edge: the rectangle limits the
        // copy although the graphic is larger.
        EXPECT_EQ(At(Target, 4, 3), 0u) << MemoryOnly;
        EXPECT_EQ(At(Target, 3, 4), 0u) << MemoryOnly;
    }
}

TEST(DIBGraphic, PicturesLoadDibFiles)
{
    DIBGraphicStartup();
    TDIB A(3, 2, 24, true);
    A.FillRect(TRect{0, 0, 3, 2}, 0x123456, 256);
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const std::string Name = std::string(Temp) + "dibgraphic-test.dib";
    A.SaveToFile(Name);
    TPicture P;
    P.LoadFromFile(std::wstring(Name.begin(), Name.end()));
    auto* G = dynamic_cast<TDIBGraphic*>(P.Graphic());
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Width(), 3);
    // (2, 1) is the last pixel of the 3 x 2 image. A 24-bit store has no alpha byte, so the value
    // is compared whole, with a zero top byte.
    EXPECT_EQ(G->Dib().GetPixel(2, 1), 0x123456u);
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_DIB));
    DeleteFileA(Name.c_str());
}

TEST(DIBGraphic, PicturesLoadAndSaveEveryBitmapFileType)
{
    DIBGraphicStartup();
    TDIB A(5, 3, 32, true);
    A.FillRect(TRect{0, 0, 5, 3}, 0xFF102030, 256);
    // With exclusive right and bottom edges this covers just (1, 1) and (2, 1). Below, (2, 1)
    // stands for the inner colour and (0, 0) for the surrounding one, which would also show a
    // flipped image.
    A.FillRect(TRect{1, 1, 3, 2}, 0xFFA0B0C0, 256);
    wchar_t Temp[MAX_PATH];
    GetTempPathW(MAX_PATH, Temp);
    for (const wchar_t* Ext : {L"png", L"bmp", L"dib"}) {
        SCOPED_TRACE(std::string(Ext, Ext + wcslen(Ext)));
        const std::wstring In = std::wstring(Temp) + L"dibgraphic-in." + Ext;
        const std::wstring Out = std::wstring(Temp) + L"dibgraphic-out." + Ext;
        TDIBGraphic Source;
        Source.Dib().Assign(&A);
        Source.SaveToFile(In);
        // Through the picture class, which picks the graphic by extension.
        TPicture P;
        P.LoadFromFile(In);
        auto* G = dynamic_cast<TDIBGraphic*>(P.Graphic());
        ASSERT_NE(G, nullptr);
        EXPECT_EQ(G->Width(), 5);
        EXPECT_EQ(G->Height(), 3);
        // The mask drops the alpha byte, so the same expectation serves all three file types
        // whether or not they carry alpha.
        EXPECT_EQ(G->Dib().GetPixel(2, 1) & 0xFFFFFF, 0xA0B0C0u);
        EXPECT_EQ(G->Dib().GetPixel(0, 0) & 0xFFFFFF, 0x102030u);
        // The picture writes the second file and a plain graphic reads it back, so saving through
        // TPicture is checked apart from loading through it.
        P.SaveToFile(Out);
        TDIBGraphic Back;
        Back.LoadFromFile(Out);
        EXPECT_EQ(Back.Dib().GetPixel(2, 1) & 0xFFFFFF, 0xA0B0C0u);
        DeleteFileW(In.c_str());
        DeleteFileW(Out.c_str());
    }
    // A damaged file is an error and leaves the picture as it was.
    const std::wstring Bad = std::wstring(Temp) + L"dibgraphic-bad.png";
    HANDLE H = CreateFileW(Bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD Written = 0;
    // The 14 bytes are the full eight-byte PNG signature and the six letters of "broken". The file
    // therefore passes as a PNG at first sight and fails on what follows.
    WriteFile(H, "\x89PNG\r\n\x1a\nbroken", 14, &Written, nullptr);
    // The file was opened without sharing, so it must be closed before the load. Otherwise the
    // load would fail because the file is in use, and the test would pass for the wrong reason.
    CloseHandle(H);
    TPicture P;
    EXPECT_THROW(P.LoadFromFile(Bad), std::exception);
    EXPECT_EQ(P.Graphic(), nullptr);
    DeleteFileW(Bad.c_str());
}

TEST(DIBGraphic, SharedPalettesAreGdiPalettes)
{
    TRGBQuad T[256] = {};
    // TRGBQuad lists blue, green, red, so this entry is pure red; the GDI palette must give it
    // back in peRed.
    T[1] = TRGBQuad{0, 0, 255, 0};
    auto A = std::make_unique<TDIB>(4, 4, 8, false), B = std::make_unique<TDIB>(4, 4, 8, true);
    A->SetColorTable(T);
    B->SetColorTable(T);
    HPALETTE P = static_cast<HPALETTE>(A->GetPalette());
    ASSERT_NE(P, nullptr);
    // Two bitmaps with equal colour tables, one a section and one memory-only, get the same
    // palette handle. It has to outlive A while B still uses it, and GetObjectType returns 0 once
    // the handle is gone.
    EXPECT_EQ(B->GetPalette(), P);
    EXPECT_EQ(GetObjectType(P), DWORD(OBJ_PAL));
    PALETTEENTRY E{};
    GetPaletteEntries(P, 1, 1, &E);
    EXPECT_EQ(E.peRed, 255);
    A.reset();
    EXPECT_EQ(GetObjectType(P), DWORD(OBJ_PAL));
    B.reset();
    EXPECT_EQ(GetObjectType(P), 0u);   // deleted with the last reference

    // SetPalette takes a palette's entries and deletes it.
    LOGPALETTE L{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE Given = CreatePalette(&L);
    TDIB C(2, 2, 8, true);
    C.SetPalette(Given);
    EXPECT_EQ(GetObjectType(Given), 0u);
    // PALETTEENTRY runs red, green, blue and TRGBQuad runs blue, green, red, so the entry {1, 2,
    // 3} comes back as {3, 2, 1}.
    EXPECT_EQ(C.ColorTableRef()[0], (TRGBQuad{3, 2, 1, 0}));
}

// --- The bitmap's canvas ---------------------------------------------------

uint32_t Rgb(TDIB& D, int32_t X, int32_t Y) { return D.GetPixel(X, Y) & 0xFFFFFF; }

// The pixel's bytes at any bit count of 8 or more (the pixel procedures
// serve 24 and 32 bits only).
uint32_t Raw(TDIB& D, int32_t X, int32_t Y)
{
    // N is the number of bytes per pixel. They are copied into the low end of a zeroed word, so an
    // 8-bit store yields the palette index and a 16-bit store the packed word, such as 0xF800.
    const int32_t N = D.BitCount() / 8;
    uint32_t V = 0;
    std::memcpy(&V, D.ScanLine(Y) + X * N, size_t(N));
    return V;
}

// A graphic of another class: a solid colour of its size, drawn with GDI.
class TSolidGraphic : public TGraphic {
public:
    TSolidGraphic(int W, int H, COLORREF C) : FW(W), FH(H), FC(C) {}
    // A side below 1 counts as empty, which lets a 0 x 3 instance stand for a graphic with nothing
    // to draw.
    bool Empty() const override { return FW < 1 || FH < 1; }
    int Width() const override { return FW; }
    int Height() const override { return FH; }
    void SetWidth(int Value) override { FW = Value; }
    void SetHeight(int Value) override { FH = Value; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    // Fills R whatever the graphic's own size is, so stretching needs no further work here. The
    // brush is made for this one call and is never selected into the DC, so it can be deleted at
    // once.
    void Draw(TCanvas& Canvas, const TRect& R) override
    {
        HBRUSH B = CreateSolidBrush(FC);
        RECT W{R.Left, R.Top, R.Right, R.Bottom};
        ::FillRect(Canvas.Handle(), &W, B);
        DeleteObject(B);
    }

private:
    int FW, FH;
    COLORREF FC;
};

// Bitmaps that share a store must part before one of them is drawn on. Every drawing call is tried
// from two starting points: a canvas not yet used when the store is shared, and a canvas already
// bound to the store's DC.
TEST(DIBCanvas, DrawingOnASharedStoreLeavesTheOtherBitmapsPixels)
{
    struct Case {
        const char* Name;
        std::function<void(TCanvas&)> Draw;
        int32_t X, Y;   // a pixel the drawing changes
    };
    // Draw at (1, 1) covers (1, 1) to (2, 2), so (2, 2) is probed. StretchDraw covers 4 x 4 and is
    // probed at (3, 3), which the graphic's natural size of 2 x 2 would not reach.
    TSolidGraphic Green(2, 2, RGB(0, 255, 0));
    const Case Cases[] = {
        {"FillRect", [](TCanvas& C) { C.Brush()->SetColor(clRed); C.FillRect(TRect{0, 0, 3, 3}); }, 1, 1},
        {"FrameRect", [](TCanvas& C) { C.Brush()->SetColor(clRed); C.FrameRect(TRect{0, 0, 3, 3}); }, 0, 0},
        {"Rectangle", [](TCanvas& C) { C.Pen()->SetColor(clRed); C.Rectangle(TRect{0, 0, 4, 4}); }, 0, 0},
        {"LineTo", [](TCanvas& C) { C.Pen()->SetColor(clRed); C.MoveTo(0, 2); C.LineTo(6, 2); }, 3, 2},
        {"SetPixel", [](TCanvas& C) { C.SetPixel(5, 5, clRed); }, 5, 5},
        {"TextOut", [](TCanvas& C) { C.Brush()->SetColor(clRed); C.TextOut(0, 0, L"W"); }, 0, 0},
        {"Draw", [&](TCanvas& C) { C.Draw(1, 1, &Green); }, 2, 2},
        {"StretchDraw", [&](TCanvas& C) { C.StretchDraw(TRect{0, 0, 4, 4}, &Green); }, 3, 3},
    };
    for (bool MemoryOnly : {false, true}) {
        for (const Case& K : Cases) {
            SCOPED_TRACE(std::string(K.Name) + (MemoryOnly ? " memory-only" : " section"));
            TDIB A(8, 8, 32, MemoryOnly);
            A.FillRect(TRect{0, 0, 8, 8}, 0xFF204060, 256);
            TDIB B;
            B.Assign(&A);
            // The precondition of the case: Assign shares the store instead of copying it. Without
            // this check the comparison after the drawing would prove nothing.
            ASSERT_EQ(B.Image(), A.Image());
            K.Draw(*B.Canvas());
            EXPECT_NE(B.Image(), A.Image());
            EXPECT_FALSE(B.Image()->MemoryOnly) << "GDI draws into a section";
            EXPECT_NE(Rgb(B, K.X, K.Y), 0x204060u) << "the drawing landed in B";
            for (int32_t Y = 0; Y < 8; ++Y)
                for (int32_t X = 0; X < 8; ++X) ASSERT_EQ(Rgb(A, X, Y), 0x204060u) << X << "," << Y;

            // The store is shared while the canvas is already bound to its DC.
            TDIB C(8, 8, 32, MemoryOnly);
            C.FillRect(TRect{0, 0, 8, 8}, 0xFF204060, 256);
            // Drawing one pixel binds the canvas before the store is shared, and leaves a white
            // mark that D must still have afterwards. Because of that mark the loop over D below
            // starts at row 1.
            C.Canvas()->SetPixel(7, 0, clWhite);
            TDIB D;
            D.Assign(&C);
            K.Draw(*C.Canvas());
            EXPECT_NE(C.Image(), D.Image());
            EXPECT_NE(Rgb(C, K.X, K.Y), 0x204060u);
            EXPECT_EQ(Rgb(D, 7, 0), 0xFFFFFFu);
            for (int32_t Y = 1; Y < 8; ++Y)
                for (int32_t X = 0; X < 8; ++X) ASSERT_EQ(Rgb(D, X, Y), 0x204060u) << "bound: " << X << "," << Y;
        }
    }
}

TEST(DIBCanvas, ReadingDoesNotUnshareAndAPrivateSectionIsDrawnInPlace)
{
    TDIB A(4, 4, 32, false);
    TDIB B;
    B.Assign(&A);
    // Measuring draws nothing, but binding the canvas to a shared DC would
    // leave two canvases' GDI objects in one DC.
    B.Canvas()->TextExtent(L"x");
    EXPECT_NE(B.Image(), A.Image());
    A.FillRect(TRect{0, 0, 4, 4}, 0xFF000000, 256);

    // A private section is kept: the canvas draws into its pixels directly.
    TDIBSharedImage* Own = A.Image();
    A.Canvas()->Brush()->SetColor(clBlue);
    A.Canvas()->FillRect(TRect{0, 0, 2, 2});
    EXPECT_EQ(A.Image(), Own);
    // clBlue has its blue in the third byte, as GDI colours do, while a bitmap pixel has blue in
    // the lowest byte, hence 0x0000FF.
    EXPECT_EQ(Rgb(A, 1, 1), 0x0000FFu);
    EXPECT_EQ(Rgb(A, 2, 2), 0u);
}

TEST(DIBCanvas, FollowsTheStoreThroughResizeLoadAndFree)
{
    auto D = std::make_unique<TDIB>(4, 4, 32, false);
    // The same canvas pointer is used through every change of store below; callers need not fetch
    // it again after a resize or a load.
    TCanvas* C = D->Canvas();
    C->Brush()->SetColor(clRed);
    C->FillRect(TRect{0, 0, 4, 4});
    HDC First = static_cast<HDC>(D->DC());
    ASSERT_EQ(C->Handle(), First);

    D->SetSize(6, 5, 32);   // a new store and DC; the old DC is gone
    EXPECT_EQ(GetObjectType(First), 0u);
    D->FillRect(TRect{0, 0, 6, 5}, 0xFF000000, 256);
    // The brush is not set again: the red chosen before the resize has to carry over to the new
    // DC. The filled corner lies outside the old 4 x 4 area, so only the new store can hold it.
    C->FillRect(TRect{4, 3, 6, 5});
    EXPECT_EQ(C->Handle(), static_cast<HDC>(D->DC()));
    EXPECT_EQ(Rgb(*D, 5, 4), 0xFF0000u);
    EXPECT_EQ(Rgb(*D, 3, 2), 0u);

    // An RLE store is drawn into only after it is unpacked.
    TBmpLayout L;
    L.Width = 4;
    L.Height = 2;
    L.BitCount = 8;
    L.Compression = 1;
    L.Palette = {0, 0, 0, 0, 0x40, 0x30, 0x20, 0};
    L.Pixels = {4, 1, 0, 0, 4, 1, 0, 1};
    L.ClrUsed = 2;
    TBytes File = MakeBMP(L);
    TBitmapReadView V(File.data(), File.size());
    D->LoadFromStream(V);
    ASSERT_TRUE(D->Image()->Compressed);
    C->SetPixel(0, 0, clBlack);
    EXPECT_FALSE(D->Image()->Compressed);
    // The raw value is a palette index. The first palette entry is black, so drawing clBlack
    // stores index 0, while the untouched pixels keep index 1.
    EXPECT_EQ(Raw(*D, 0, 0), 0u);
    EXPECT_EQ(Raw(*D, 1, 0), 1u) << "the rest of the image was unpacked";
    EXPECT_EQ(Raw(*D, 3, 1), 1u);

    HDC Last = static_cast<HDC>(D->DC());
    D.reset();   // frees the canvas before the store
    EXPECT_EQ(GetObjectType(Last), 0u);

    TDIB Empty;
    // An empty bitmap has no store to bind, so drawing throws. The canvas object itself is still
    // created and stays allocated after the failure.
    EXPECT_THROW(Empty.Canvas()->FillRect(TRect{0, 0, 1, 1}), EInvalidOperation);
    EXPECT_EQ(Empty.CanvasAllocated(), true);
}

TEST(DIBCanvas, PoolGrowthRebindsTheCanvas)
{
    DIBmpStartup();
    // Starts from an empty pool, so the second acquire can only get S back by growing it. S must
    // not be used between its release and that acquire.
    FreeScratchDIBs();
    TDIB* S = AcquireScratchDIB(4, 4, false);
    S->Canvas()->Brush()->SetColor(clLime);
    S->Canvas()->FillRect(TRect{0, 0, 1, 1});
    HDC Old = static_cast<HDC>(S->DC());
    ReleaseScratchDIB(S);
    TDIB* T = AcquireScratchDIB(16, 16, false);
    ASSERT_EQ(T, S);
    EXPECT_EQ(GetObjectType(Old), 0u);
    T->FillRect(TRect{0, 0, 16, 16}, 0xFF000000, 256);
    // Pixel (15, 15) did not exist in the 4 x 4 store, and the lime brush was set before the
    // growth. The fill shows both that the canvas found the new DC and that it kept its brush.
    T->Canvas()->FillRect(TRect{15, 15, 16, 16});
    EXPECT_EQ(Rgb(*T, 15, 15), 0x00FF00u);
    ReleaseScratchDIB(T);
    FreeScratchDIBs();
}

// --- Assign and AssignTo ------------------------------------------------------

TEST(DIBGraphicAssign, OtherGraphicsAreDrawnOntoAZeroed24BitBitmap)
{
    TDIBGraphic G;
    G.Dib().SetSize(2, 2, 32);
    int Changes = 0;
    struct TCounter {
        int* N;
        void Changed(TObject*) { ++*N; }
    } Counter{&Changes};
    G.OnChange = TNotifyEvent::Bind<&TCounter::Changed>(&Counter);

    TSolidGraphic Solid(5, 3, RGB(0x10, 0x20, 0x30));
    G.Assign(&Solid);
    // Resizing, clearing and drawing together report a single change. Assigning the empty graphic
    // below adds one more, which makes two.
    EXPECT_EQ(Changes, 1);
    ASSERT_EQ(G.Width(), 5);
    ASSERT_EQ(G.Height(), 3);
    EXPECT_EQ(G.Dib().BitCount(), 24);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 5; ++X) EXPECT_EQ(G.Dib().GetPixel(X, Y), 0x102030u);

    TSolidGraphic None(0, 3, 0);
    G.Assign(&None);
    EXPECT_TRUE(G.Empty());
    EXPECT_EQ(Changes, 2);

    // A TObject source that is neither a graphic nor a picture cannot be converted, which is a
    // different error from a bad image.
    TStringList NotAGraphic;
    EXPECT_THROW(G.Assign(&NotAGraphic), EConvertError);
}

TEST(DIBGraphicAssign, PicturesGiveTheirGraphic)
{
    DIBGraphicStartup();
    TDIBGraphic Source;
    Source.Dib().SetSize(3, 2, 32);
    Source.Dib().FillRect(TRect{0, 0, 3, 2}, 0xFF445566, 256);
    Source.Dib().PixelsPerInch = 144;
    TPicture P;
    P.SetGraphic(&Source);
    TDIBGraphic G;
    G.Assign(&P);
    // The store is compared with that of the picture's own graphic, not with Source. The
    // resolution set on Source has to follow the same way through the picture into G.
    EXPECT_EQ(G.Dib().Image(), static_cast<TDIBGraphic*>(P.Graphic())->Dib().Image()) << "shared, not copied";
    EXPECT_EQ(G.Dib().PixelsPerInch, 144);

    TPicture Without;   // a picture without a graphic clears
    G.Assign(&Without);
    EXPECT_TRUE(G.Empty());
}

// One way of filling the clipboard and the bitmap expected from it. The test compares Pixel10
// through Raw, so a 16-bit case lists the stored word and not a colour.
struct TClipboardCase {
    const char* Name;
    std::function<void()> Put;   // fills the clipboard
    int32_t Width, Height, BitCount;
    uint32_t Pixel10;            // GetPixel(1, 0) after the paste
};

HBITMAP Section565(int W, int H, uint16_t Fill)
{
    // With BI_BITFIELDS the three colour masks are read directly behind the header, so both are
    // kept in one structure.
    struct {
        BITMAPINFOHEADER H;
        DWORD Masks[3];
    } I{};
    I.H.biSize = sizeof I.H;
    I.H.biWidth = W;
    // A negative height makes the section top-down, so the first word in memory is the top left
    // pixel.
    I.H.biHeight = -H;
    I.H.biPlanes = 1;
    I.H.biBitCount = 16;
    I.H.biCompression = BI_BITFIELDS;
    I.Masks[0] = 0xF800;
    I.Masks[1] = 0x07E0;
    I.Masks[2] = 0x001F;
    void* Bits = nullptr;
    HBITMAP B = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&I), DIB_RGB_COLORS, &Bits, nullptr, 0);
    // Rows are padded to four bytes. Three pixels take 6 bytes, rounded up to 8, which is 4 words
    // per row, and the fill covers the padding too.
    for (int P = 0; P < ((W * 2 + 3) / 4 * 4 / 2) * H; ++P) static_cast<uint16_t*>(Bits)[P] = Fill;
    return B;
}

bool PutOnClipboard(UINT Format, HANDLE H)
{
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // After a successful call the system owns the handle, so callers do not delete it. The result
    // is kept in a variable because the clipboard has to be closed either way.
    const bool Ok = SetClipboardData(Format, H) != nullptr;
    CloseClipboard();
    return Ok;
}

TEST(DIBGraphicAssign, TheClipboardGivesCF_DIBOrAPlatformBitmap)
{
    const TClipboardCase Cases[] = {
        {"CF_DIB", [] {
             TDIB A(3, 2, 32, true);
             A.FillRect(TRect{0, 0, 3, 2}, 0xFF0A0B0C, 256);
             ASSERT_TRUE(CopyDIBToClipboard(A));
         }, 3, 2, 32, 0xFF0A0B0C},
        {"CF_BITMAP 5-6-5 section", [] {
             // Pure red in 5-6-5 is 0xF800.
             ASSERT_TRUE(PutOnClipboard(CF_BITMAP, Section565(4, 3, 0xF800)));
         }, 4, 3, 16, 0xF800},
    };
    for (const TClipboardCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        // An ASSERT inside Put leaves only that lambda, not the test; the loop goes on to the size
        // check, which ends the test if the bitmap is wrong.
        K.Put();
        TDIBGraphic G;
        G.Assign(&DIBClipboard());
        ASSERT_EQ(G.Width(), K.Width);
        EXPECT_EQ(G.Height(), K.Height);
        EXPECT_EQ(G.Dib().BitCount(), K.BitCount);
        EXPECT_EQ(Raw(G.Dib(), 1, 0), K.Pixel10);
        if (K.BitCount == 16) {
            EXPECT_EQ(G.Dib().PixelFormatRef().GBits, 6) << "the format of the section's masks";
        }
    }

    // Nothing pasteable: an error, and the bitmap stays.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    TDIBGraphic Kept;
    Kept.Dib().SetSize(2, 2, 32);
    // The store's address is kept because an unchanged pointer proves more than an equal size: the
    // failed assignment did not even replace the pixels with a new store.
    TDIBSharedImage* Before = Kept.Dib().Image();
    EXPECT_THROW(Kept.Assign(&DIBClipboard()), EInvalidGraphic);
    EXPECT_EQ(Kept.Dib().Image(), Before);
}

TEST(DIBGraphicAssign, AssignToTheClipboardPutsAPlatformBitmap)
{
    struct Case {
        int32_t BitCount;
        uint32_t Pixel;   // written at (1, 1): a colour, or a palette index
    };
    for (const Case& K : {Case{32, 0xFF336699}, Case{24, 0x336699}, Case{8, 2}}) {
        SCOPED_TRACE(K.BitCount);
        TDIBGraphic G;
        G.Dib().SetSize(5, 4, K.BitCount);
        if (K.BitCount == 8) {
            TRGBQuad T[256] = {};
            T[1] = TRGBQuad{0, 0, 0xFF, 0};
            // In blue, green, red order this is 0x336699, the colour the other two cases write
            // directly. All three can then share one expectation at (1, 1).
            T[2] = TRGBQuad{0x99, 0x66, 0x33, 0};
            G.Dib().SetColorTable(T);
        }
        for (int32_t Y = 0; Y < 4; ++Y)
            for (int32_t X = 0; X < 5; ++X) {
                // The marked pixel gets the case's value. The others get index 1, which is red, at
                // 8 bits and opaque black otherwise. The copy below takes the low 1, 3 or 4 bytes
                // of V.
                const uint32_t V = X == 1 && Y == 1 ? K.Pixel : K.BitCount == 8 ? 1 : 0xFF000000u;
                std::memcpy(G.Dib().ScanLine(Y) + X * K.BitCount / 8, &V, size_t(K.BitCount / 8));
            }
        DIBClipboard().Assign(&G);

        ASSERT_TRUE(OpenClipboard(nullptr));
        // The handle stays the clipboard's property: it is queried while the clipboard is open and
        // never deleted here. The ASSERT on it waits until after CloseClipboard, so that a failure
        // does not leave the clipboard open.
        HBITMAP B = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        const bool HasPalette = IsClipboardFormatAvailable(CF_PALETTE);
        BITMAP Info{};
        if (B) GetObjectW(B, sizeof Info, &Info);
        CloseClipboard();
        ASSERT_NE(B, nullptr);
        EXPECT_EQ(Info.bmWidth, 5);
        EXPECT_EQ(Info.bmHeight, 4);
        EXPECT_EQ(HasPalette, K.BitCount == 8);

        TDIBGraphic Back;
        Back.Assign(&DIBClipboard());
        ASSERT_EQ(Back.Width(), 5);
        TDIB Check;   // a copy would leave the colour table behind
        Check.Assign(&Back.Dib());
        // Turns palette indices into colours, so all three depths are compared as 24-bit values.
        Check.SetBitCount(24);
        EXPECT_EQ(Check.GetPixel(1, 1), 0x336699u);
        EXPECT_EQ(Check.GetPixel(0, 0), K.BitCount == 8 ? 0xFF0000u : 0u);
    }
}

TEST(DIBGraphicAssign, PlatformBitmapsKeepTheirLayout)
{
    struct Case {
        const char* Name;
        std::function<HBITMAP()> Make;
        // GBits tells the two 16-bit layouts apart: 5 for the device-dependent bitmap, 6 for the
        // section with its own masks.
        int32_t BitCount, GBits;
    };
    const Case Cases[] = {
        {"device-dependent 16 bits", [] { return CreateBitmap(3, 2, 1, 16, nullptr); }, 16, 5},
        {"device-dependent 32 bits", [] { return CreateBitmap(3, 2, 1, 32, nullptr); }, 32, 8},
        {"section 5-6-5", [] { return Section565(3, 2, 0); }, 16, 6},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        HBITMAP B = K.Make();
        ASSERT_NE(B, nullptr);
        TDIB D;
        AssignDIBFromBitmap(D, B, nullptr);
        // The source bitmap remains the caller's and is deleted before D is examined.
        DeleteObject(B);
        EXPECT_EQ(D.Width(), 3);
        EXPECT_EQ(D.Height(), 2);
        EXPECT_EQ(D.BitCount(), K.BitCount);
        EXPECT_EQ(D.PixelFormatRef().GBits, K.GBits);
    }

    // A palette section brings its colour table; indices survive the copy.
    struct {
        BITMAPINFOHEADER H;
        RGBQUAD Colors[256];
    } I{};
    I.H = BITMAPINFOHEADER{sizeof I.H, 4, -2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // Gives every index its own colour. Entry 200 is blue 200, green 255 - 200 = 55 and red 200 /
    // 2 = 100, as expected below.
    for (int C = 0; C < 256; ++C) I.Colors[C] = RGBQUAD{BYTE(C), BYTE(255 - C), BYTE(C / 2), 0};
    void* Bits = nullptr;
    HBITMAP P = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&I), DIB_RGB_COLORS, &Bits, nullptr, 0);
    ASSERT_NE(P, nullptr);
    // The section is top-down, one byte per pixel, so byte 1 is the pixel at (1, 0).
    static_cast<uint8_t*>(Bits)[1] = 200;
    GdiFlush();
    TDIB D;
    AssignDIBFromBitmap(D, P, nullptr);
    DeleteObject(P);
    EXPECT_EQ(D.BitCount(), 8);
    EXPECT_EQ(D.ColorTableRef()[200], (TRGBQuad{200, 55, 100, 0}));
    EXPECT_EQ(Raw(D, 1, 0), 200u);

    TDIB Untouched(2, 2, 32, true);
    TDIBSharedImage* Before = Untouched.Image();
    // A stock brush is a valid GDI object but not a bitmap, so the call gets past a null check and
    // has to fail on the kind of object. Stock objects need no deletion.
    EXPECT_THROW(AssignDIBFromBitmap(Untouched, reinterpret_cast<HBITMAP>(GetStockObject(WHITE_BRUSH)), nullptr),
                 EInvalidGraphic);
    EXPECT_EQ(Untouched.Image(), Before);
}

TEST(DIBGraphic, TheDIBPropertyIsReadAndNeverWritten)
{
    TDIBGraphic G;
    G.Dib().SetSize(3, 2, 24);
    G.Dib().FillRect(TRect{0, 0, 3, 2}, 0x0A0B0C, 256);
    EXPECT_STREQ(TDIBGraphic::DIBPropertyName, "DIB");
    // The bitmap is not empty here, and still the graphic reports nothing to store. WriteDIBData
    // works all the same when called directly.
    EXPECT_FALSE(G.HasDIBData());
    TMemoryStream S;
    G.WriteDIBData(S);
    // A BMP file header takes 14 bytes, so a longer stream holds more than the header alone.
    ASSERT_GT(S.Memory().size(), 14u);
    EXPECT_EQ(S.Memory()[0], 'B');
    S.SetPosition(0);
    TDIBGraphic Back;
    Back.ReadDIBData(S);
    ASSERT_EQ(Back.Width(), 3);
    EXPECT_EQ(Back.Dib().GetPixel(2, 1), 0x0A0B0Cu);

    // Bad data is the BMP reader's error; the bitmap stays empty.
    TMemoryStream Bad;
    // These 18 bytes are longer than a BMP file header but start with "XX" where a bitmap file has
    // "BM".
    Bad.WriteBuffer("XX0123456789abcdef", 18);
    Bad.SetPosition(0);
    TDIBGraphic None;
    EXPECT_THROW(None.ReadDIBData(Bad), EInvalidGraphic);
    EXPECT_TRUE(None.Empty());
}

// --- Files through the picture class ------------------------------------------

TEST(DIBGraphic, PicturesLoadTgaFilesAndBitmapsLoadOtherExtensionsThroughPictures)
{
    DIBGraphicStartup();
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    // Two rows bottom-up, blue, green, red per pixel.
    const TBytes Tga = MakeTGA(2, 2, 2, 24, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::string TgaName = std::string(Temp) + "dibgraphic-picture.TGA";
    ASSERT_TRUE(WriteFileBytes(TgaName, Tga));
    TPicture P;
    P.LoadFromFile(std::wstring(TgaName.begin(), TgaName.end()));
    auto* G = dynamic_cast<TDIBGraphic*>(P.Graphic());
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Dib().BitCount(), 24);
    EXPECT_EQ(G->Dib().GetPixel(0, 1), 0x030201u) << "the first file row is the last bitmap row";
    // The second file row is the top bitmap row, and its second pixel has the bytes 10, 11, 12 for
    // blue, green, red, which gives 0x0C0B0A.
    EXPECT_EQ(G->Dib().GetPixel(1, 0), 0x0C0B0Au);
    DeleteFileA(TgaName.c_str());

    // TDIB reads .dib files (and any other registered extension) through
    // the picture class, and keeps them memory-only.
    TDIB A(3, 2, 32, false);
    A.FillRect(TRect{0, 0, 3, 2}, 0xFF778899, 256);
    const std::string DibName = std::string(Temp) + "dibgraphic-other.dib";
    A.SaveToFile(DibName);
    TDIB B;
    B.LoadFromFile(DibName);
    ASSERT_EQ(B.Width(), 3);
    EXPECT_EQ(B.GetPixel(2, 1), 0xFF778899u);
    // A was saved from a section, so being memory-only is decided by the load and not taken over
    // from the source.
    EXPECT_TRUE(B.Image()->MemoryOnly);
    DeleteFileA(DibName.c_str());

    const std::string Unknown = std::string(Temp) + "dibgraphic-other.xyz";
    ASSERT_TRUE(WriteFileBytes(Unknown, TBytes{1, 2, 3}));
    // A try block is used because the message is checked as well as the type. It must name the
    // extension, and B must still hold the image from the load before.
    try {
        B.LoadFromFile(Unknown);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& E) {
        EXPECT_STREQ(E.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_EQ(B.Width(), 3) << "unchanged";
    DeleteFileA(Unknown.c_str());
}

}  // namespace
