// The drawing primitives where Windows is involved: the signal-processing
// library's slots against our linked-in fallback, and the copies and blends
// through device contexts (real GDI under Wine).
#include "graphics/DIBmp.h"
#include "system/DSP_IPP.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Binds every slot from the library file next to the test, as the start-up
// does from the shared folder; unbinds on destruction.
struct TBoundLibrary {
    // A failed load leaves this null. The constructor then binds nothing and Bound stays 0, which
    // the test reports through its assertions.
    HMODULE Module = LoadLibraryW(L"dsp_ippv2_x64.dll");
    size_t Bound = 0;
    TBoundLibrary()
    {
        if (!Module) return;
        for (size_t I = 0; I < IppBindingCount; ++I) {
            FARPROC P = GetProcAddress(Module, IppBindings[I].Name);
            // The plain name is tried first, and the prefixed one only when the library doesn't
            // export it.
            if (!P) P = GetProcAddress(Module, (std::string(IppLegacyPrefix) + IppBindings[I].Name).c_str());
            // The table gives each slot's byte offset within Ipp, so the pointer is copied as raw
            // bytes. A function found under neither name stores null and isn't counted.
            std::memcpy(reinterpret_cast<char*>(&Ipp) + IppBindings[I].Offset, &P, sizeof(P));
            Bound += P != nullptr;
        }
    }
    ~TBoundLibrary()
    {
        // The slots are cleared before the library is unloaded, since they would otherwise point
        // into unmapped code.
        Ipp = TIppFunctions{};
        if (Module) FreeLibrary(Module);
    }
};

void Randomize(TDIB& D, TTestRandom& Rnd)
{
    // The fill runs over the row's full byte width, so padding at the end of a row is random as
    // well.
    for (int32_t Y = 0; Y < D.Height(); ++Y)
        for (int32_t X = 0; X < D.WidthBytes(); ++X) D.ScanLine(Y)[X] = uint8_t(Rnd.Next());
}

std::vector<uint8_t> Pixels(TDIB& D)
{
    // Copies the store as one block from row 0, which needs rows that follow each other in memory.
    // Padding is included, so a write past a row's last pixel also counts as a difference.
    return std::vector<uint8_t>(D.ScanLine(0), D.ScanLine(0) + size_t(D.WidthBytes()) * D.Height());
}

// One random operation on fresh bitmaps made from Seed; answers the
// destination's bytes.
std::vector<uint8_t> RunOnce(uint32_t Seed)
{
    // Everything random comes from this one generator, so a seed repeats the same sizes, contents
    // and operation. Adding or moving a draw changes what each seed tests, but both passes still
    // agree on it.
    TTestRandom Rnd(Seed);
    // One draw in three gives the destination the other depth: 56 - 32 = 24 and 56 - 24 = 32.
    const int32_t SB = Rnd.Next() % 2 ? 32 : 24, DB = Rnd.Next() % 3 ? SB : 56 - SB;
    TDIB S(3 + Rnd.Next() % 40, 3 + Rnd.Next() % 20, SB, true), D(3 + Rnd.Next() % 40, 3 + Rnd.Next() % 20, DB, true);
    TDIB Second(50, 30, SB, true);
    Randomize(S, Rnd);
    Randomize(D, Rnd);
    Randomize(Second, Rnd);
    // X runs from -5 to 14 and Y from -3 to 6, so some operations start outside the destination
    // and must be clipped.
    const int32_t X = int32_t(Rnd.Next() % 20) - 5, Y = int32_t(Rnd.Next() % 10) - 3;
    // The rectangle starts at the source's corner, is at least 1 x 1 and never exceeds the source.
    const TRect R{0, 0, 1 + int32_t(Rnd.Next() % S.Width()), 1 + int32_t(Rnd.Next() % S.Height())};
    const int32_t Op = Rnd.Next() % 10;
    switch (Op) {
    case 0: S.CopyTo(D, X, Y, R); break;
    case 1:
        D.SetPixelMode(uint8_t(Rnd.Next() % 3));
        // The last argument reaches 599, well past the 256 that the plain fills in these tests
        // use.
        D.FillRect(TRect{X, Y, X + 9, Y + 5}, Rnd.Next(), int32_t(Rnd.Next() % 600));
        break;
    // The factor runs from 0 to 999 / 200 = 4.995, so it can both darken and overflow a channel.
    case 2: D.MultiplyRect(TRect{X, Y, X + 20, Y + 7}, float(Rnd.Next() % 1000) / 200); break;
    case 3: if (DB == 32) D.SetOpaque(TRect{X, Y, X + 11, Y + 4}); break;
    case 4: if (DB == 32) D.Premultiply(TRect{0, 0, D.Width(), D.Height()}); break;
    case 5: if (SB == DB) S.ComposeTo(D, X, Y, R, int32_t(Rnd.Next() % 300)); break;
    case 6:
        if (SB == DB)
            S.ComposeMaskedTo(Second, 4, 4, D, X, Y, R, int32_t(Rnd.Next() % 6), int32_t(Rnd.Next() % 256),
                              int32_t(Rnd.Next() % 256));
        break;
    // The border takes 2 pixels on each side, hence the 4. With a destination 10 wide and a source
    // 20 wide, 6 columns are copied and 2 + 6 + 2 fills the row.
    case 7: if (SB == DB && D.Width() > 6 && D.Height() > 6)
            S.CopyWithBorder(D, 2, 2, TRect{0, 0, std::min(S.Width(), D.Width() - 4), std::min(S.Height(), D.Height() - 4)},
                             TRect{2, 2, 2, 2}, Rnd.Next() % 2);
        break;
    case 8: {
        if (SB != DB) break;   // the caller's promise: both bitmaps have one pixel size
        const int32_t Modes[] = {1, 8, 16, 16 | 0x20000, 8 | 0x10000};
        // The factors are destination size over source size, so the whole source maps onto the
        // whole destination: 10 to 25 pixels gives 2.5.
        S.Resample(D, TRect{0, 0, S.Width(), S.Height()}, TRect{0, 0, D.Width(), D.Height()},
                   double(D.Width()) / S.Width(), double(D.Height()) / S.Height(), 0, 0, Modes[Rnd.Next() % 5]);
        break;
    }
    case 9: D.BoxBlur(TRect{0, 0, D.Width(), D.Height()}, 1 + Rnd.Next() % 3, 1 + Rnd.Next() % 3, 0, 0); break;
    }
    return Pixels(D);
}

TEST(DIBDrawSignalLibrary, SlotsAndFallbackDrawTheSamePixels)
{
    // The first pass must run with empty slots, or it would not record the fallback's results.
    ASSERT_EQ(Ipp.ippiCopy_8u_C4R, nullptr);
    std::vector<std::vector<uint8_t>> Fallback;
    // These results have to be collected before the library is bound below. Seed 1 is stored at
    // index 0, hence the Seed - 1 in the comparison.
    for (uint32_t Seed = 1; Seed <= 300; ++Seed) Fallback.push_back(RunOnce(Seed));
    TBoundLibrary Lib;
    ASSERT_NE(Lib.Module, nullptr);
    // An unbound slot could leave the second pass comparing the fallback with itself, so a partial
    // binding fails here.
    ASSERT_EQ(Lib.Bound, IppBindingCount);
    for (uint32_t Seed = 1; Seed <= 300; ++Seed) ASSERT_EQ(RunOnce(Seed), Fallback[Seed - 1]) << "seed " << Seed;
}

// A section bitmap's pixel at (X, Y) as 0x00RRGGBB.
uint32_t At(TDIB& D, int32_t X, int32_t Y)
{
    uint32_t V;
    std::memcpy(&V, D.ScanLine(Y) + X * 4, 4);
    return V & 0xFFFFFF;
}

TEST(DIBDrawDevice, CopyToDCFromBothStorageKinds)
{
    for (bool MemoryOnly : {true, false}) {
        TDIB S(6, 5, 32, MemoryOnly), D(8, 8, 32, false);
        // Each pixel holds its own coordinates, row in the second byte and column in the lowest,
        // so a result names the source pixel it came from.
        for (int32_t Y = 0; Y < 5; ++Y)
            for (int32_t X = 0; X < 6; ++X) S.SetPixel(X, Y, 0xFF000000u | uint32_t(Y << 8 | X));
        D.FillRect(TRect{0, 0, 8, 8}, 0, 256);
        // The 3 x 2 rectangle lands on columns 1 to 3 and rows 2 to 3. The two zero checks below
        // look just past its right and bottom edges.
        S.CopyToDC(D.DC(), 1, 2, TRect{2, 1, 5, 3});
        EXPECT_EQ(At(D, 1, 2), 0x000102u) << MemoryOnly;   // source (2, 1)
        EXPECT_EQ(At(D, 3, 3), 0x000204u) << MemoryOnly;   // source (4, 2)
        EXPECT_EQ(At(D, 4, 3), 0u) << MemoryOnly;
        EXPECT_EQ(At(D, 1, 4), 0u) << MemoryOnly;
    }
}

TEST(DIBDrawDevice, AlphaBlendsThroughGdi)
{
    TDIB S(4, 4, 32, true), D(4, 4, 32, false);
    S.FillRect(TRect{0, 0, 4, 4}, 0x80808080, 256);   // premultiplied half grey over black
    D.FillRect(TRect{0, 0, 4, 4}, 0xFF000000, 256);
    S.AlphaBlendToDC(D.DC(), 0, 0, TRect{0, 0, 2, 2}, 256);    // per-pixel alpha: the grey itself
    // Over black a premultiplied 0x80 stays 0x80. The range leaves one step either way for
    // rounding.
    const uint32_t G = At(D, 0, 0) & 0xFF;
    EXPECT_GE(G, 0x7Fu);
    EXPECT_LE(G, 0x81u);
    D.FillRect(TRect{0, 0, 4, 4}, 0xFF000000, 256);
    // 0x80 * 128 / 256 = 0x40, again with one step of tolerance.
    S.AlphaBlendToDC(D.DC(), 0, 0, TRect{0, 0, 2, 2}, -128);   // constant alpha 128 only: a quarter
    const uint32_t B = At(D, 0, 0) & 0xFF;
    EXPECT_GE(B, 0x3Fu);
    EXPECT_LE(B, 0x41u);
    EXPECT_EQ(At(D, 2, 2), 0u);

    // Bit counts differ: the platform blend between the bitmaps.
    TDIB S24(4, 4, 24, true), D32(4, 4, 32, true);
    S24.FillRect(TRect{0, 0, 4, 4}, 0xFFFFFF, 256);
    D32.FillRect(TRect{0, 0, 4, 4}, 0, 256);
    S24.ComposeTo(D32, 1, 1, TRect{0, 0, 2, 2}, 255);
    EXPECT_EQ(At(D32, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(At(D32, 0, 0), 0u);
    EXPECT_EQ(At(D32, 3, 3), 0u);
}

TEST(DIBDrawDevice, PaletteBitmapsCopyThroughGdi)
{
    TDIB S(4, 2, 8, false);
    TRGBQuad Table[256] = {};
    // The entry lists blue, green, red, so index 1 reads back as 0x102030.
    Table[1] = TRGBQuad{0x30, 0x20, 0x10, 0};
    S.SetColorTable(Table);
    std::memset(S.ScanLine(0), 0, 4);
    std::memset(S.ScanLine(1), 1, 4);
    TDIB D(4, 2, 32, false);
    // Starting from white means the black expected for index 0 must come from the copy.
    D.FillRect(TRect{0, 0, 4, 2}, 0xFFFFFFFF, 256);
    S.CopyTo(D, 0, 0, TRect{0, 0, 4, 2});
    EXPECT_EQ(At(D, 0, 0), 0u);
    EXPECT_EQ(At(D, 2, 1), 0x102030u);
}

}  // namespace
