// The bitmap as the form library's graphic, on the real clipboard and GDI
// (under Wine with the null display driver).
#include "graphics/DIBGraphic_win.h"
#include "graphics/DIBPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

uint32_t At(TDIB& D, int32_t X, int32_t Y)
{
    uint32_t V;
    std::memcpy(&V, D.ScanLine(Y) + X * 4, 4);
    return V & 0xFFFFFF;
}

void Pattern(TDIB& D)
{
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.Width(); ++X) D.SetPixel(X, Y, 0xFF000000u | uint32_t(Y << 8 | X));
}

TEST(DIBGraphic, ClipboardCarriesCF_DIB)
{
    TDIB A(5, 3, 32, true);
    Pattern(A);
    ASSERT_TRUE(CopyDIBToClipboard(A));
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
    UINT Format = 0;
    HANDLE Data = nullptr;
    G.Dib().Assign(&A);
    G.SaveToClipboardFormat(Format, Data);
    EXPECT_EQ(Format, UINT(CF_DIB));
    TDIBGraphic H;
    H.LoadFromClipboardFormat(Format, Data);
    GlobalFree(Data);
    EXPECT_EQ(H.Width(), 5);
    EXPECT_EQ(H.Dib().GetPixel(4, 2), A.GetPixel(4, 2));
}

TEST(DIBGraphic, DrawsItsTopLeftPixelsOnACanvas)
{
    for (bool MemoryOnly : {true, false}) {
        TDIBGraphic G;
        G.Dib().SetSize(6, 4, 32);
        if (MemoryOnly) G.Dib().MakeMemoryOnly();
        else G.Dib().MakeSection();
        Pattern(G.Dib());
        TDIB Target(8, 8, 32, false);
        Target.FillRect(TRect{0, 0, 8, 8}, 0, 256);
        TCanvas C;
        C.SetHandle(static_cast<HDC>(Target.DC()));
        C.StretchDraw(TRect{1, 2, 4, 4}, &G);   // 3 x 2 pixels from (0, 0), 1:1
        C.SetHandle(nullptr);
        EXPECT_EQ(At(Target, 1, 2), 0x000000u) << MemoryOnly;
        EXPECT_EQ(At(Target, 3, 3), 0x000102u) << MemoryOnly;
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
    EXPECT_EQ(G->Dib().GetPixel(2, 1), 0x123456u);
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_DIB));
    DeleteFileA(Name.c_str());
}

TEST(DIBGraphic, PicturesLoadAndSaveEveryBitmapFileType)
{
    DIBGraphicStartup();
    TDIB A(5, 3, 32, true);
    A.FillRect(TRect{0, 0, 5, 3}, 0xFF102030, 256);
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
        EXPECT_EQ(G->Dib().GetPixel(2, 1) & 0xFFFFFF, 0xA0B0C0u);
        EXPECT_EQ(G->Dib().GetPixel(0, 0) & 0xFFFFFF, 0x102030u);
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
    WriteFile(H, "\x89PNG\r\n\x1a\nbroken", 14, &Written, nullptr);
    CloseHandle(H);
    TPicture P;
    EXPECT_THROW(P.LoadFromFile(Bad), std::exception);
    EXPECT_EQ(P.Graphic(), nullptr);
    DeleteFileW(Bad.c_str());
}

TEST(DIBGraphic, SharedPalettesAreGdiPalettes)
{
    TRGBQuad T[256] = {};
    T[1] = TRGBQuad{0, 0, 255, 0};
    auto A = std::make_unique<TDIB>(4, 4, 8, false), B = std::make_unique<TDIB>(4, 4, 8, true);
    A->SetColorTable(T);
    B->SetColorTable(T);
    HPALETTE P = static_cast<HPALETTE>(A->GetPalette());
    ASSERT_NE(P, nullptr);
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
    EXPECT_EQ(C.ColorTableRef()[0], (TRGBQuad{3, 2, 1, 0}));
}

}  // namespace
