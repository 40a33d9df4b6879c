/*
 * Checks the pixel side of the bitmaps, from layout arithmetic and channel packing up to stores,
 * conversions, strip frames and the scratch pool. Several bitmaps can refer to one
 * reference-counted store, so the sharing tests compare Image() pointers to see when a change
 * makes a private copy. An empty bitmap and one on caller memory both refer to the common image
 * from EmptyDIBImage(), which must not change. The pool, the metrics and the settings listeners
 * are process-wide, so the pool tests first bring them to a known state and depend on the order of
 * startup, acquire, release and shutdown.
 */
#include "graphics/DIBmp.h"
#include "graphics/PixelBlock.h"
#include "graphics/QuickLists.h"
#include "base/Errors.h"
#include "display/QuickDispMetrics.h"
#include "display/SettingsChanged.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(PixelBlock, LayoutFollowsStrideRuleAndLimits)
{
    struct Case { int64_t W, H, Bits; bool Ok; int32_t WidthBytes, Size; };
    // Each row is rounded up to a multiple of four bytes: 9 pixels of 4 bits are 36 bits, which
    // take 8 bytes, and 5 pixels of 16 bits are 10 bytes, which take 12. Size is that stride times
    // the height, so 12 x 3 gives 36. A side may be at most 32768 and the size at most 1 GiB.
    const Case Cases[] = {
        {3, 2, 24, true, 12, 24}, {3, 2, 1, true, 4, 8}, {9, 1, 4, true, 8, 8}, {1, 1, 32, true, 4, 4},
        {5, 3, 16, true, 12, 36},
        {32768, 8192, 32, true, 131072, 1 << 30}, {32768, 32768, 8, true, 32768, 1 << 30},  // exactly 1 GiB
        {32768, 8193, 32, false, 0, 0}, {32768, 32768, 16, false, 0, 0}, {32768, 16384, 32, false, 0, 0},
        {32769, 1, 8, false, 0, 0}, {1, 32769, 8, false, 0, 0}, {0, 5, 8, false, 0, 0}, {5, 0, 8, false, 0, 0},
        {-1, 5, 8, false, 0, 0}, {5, 5, 2, false, 0, 0}, {5, 5, 0, false, 0, 0}, {5, 5, 64, false, 0, 0},
        {int64_t(1) << 40, 1, 32, false, 0, 0},
    };
    for (const Case& C : Cases) {
        TDIBLayout L;
        EXPECT_EQ(ComputeDIBLayout(C.W, C.H, C.Bits, L), C.Ok) << C.W << "x" << C.H << "x" << C.Bits;
        if (C.Ok) {
            EXPECT_EQ(L.WidthBytes, C.WidthBytes);
            EXPECT_EQ(L.Size, C.Size);
        } else {
            // The checked variant must refuse just what ComputeDIBLayout refuses, but by throwing,
            // so returning normally counts as the failure here.
            try {
                CheckedDIBLayout(C.W, C.H, C.Bits);
                ADD_FAILURE() << "no error for " << C.W << "x" << C.H;
            } catch (const EInvalidGraphic& E) {
                EXPECT_STREQ(E.what(), "DIB is invalid");
            }
        }
    }
}

TEST(PixelFormat, FieldsPackingAndMasks)
{
    // The shifts line an 8-bit channel up with its mask: red moves left by 8 and green left by 3,
    // while blue, whose field ends at bit 4, moves right by 3. The fills are the bits a channel
    // lacks to reach eight, 8 - 5 = 3 and 8 - 6 = 2.
    const TPixelFormat F = MakePixelFormat(5, 6, 5);
    EXPECT_EQ(F.RMask, 0xF800);
    EXPECT_EQ(F.GMask, 0x07E0);
    EXPECT_EQ(F.BMask, 0x001F);
    EXPECT_EQ(F.RShift, 8);
    EXPECT_EQ(F.GShift, 3);
    EXPECT_EQ(F.BShift, 3);
    EXPECT_EQ(F.RFill, 3);
    EXPECT_EQ(F.GFill, 2);
    TPixelFormat M;
    ASSERT_TRUE(PixelFormatFromMasks(0xF800, 0x07E0, 0x001F, M));
    EXPECT_EQ(M, F);
    // A channel without bits is refused, and so is a set of masks that lie inside one another.
    EXPECT_FALSE(PixelFormatFromMasks(0, 0x07E0, 0x001F, M));
    EXPECT_FALSE(PixelFormatFromMasks(0xFFFFFFFF, 0xFFFF, 0xFF, M));
    // Unpacking replicates the top bits into the low ones.
    uint8_t R, G, B;
    UnpackPixel(F, PackPixel(F, 255, 255, 255), R, G, B);
    EXPECT_EQ(R, 255); EXPECT_EQ(G, 255); EXPECT_EQ(B, 255);
    // Red and blue are 10000, which repeats to 10000100 = 0x84; green is 100000, which repeats to
    // 10000010 = 0x82.
    UnpackPixel(F, 0x8410, R, G, B);  // 10000 100000 10000
    EXPECT_EQ(R, 0x84); EXPECT_EQ(G, 0x82); EXPECT_EQ(B, 0x84);
    const TPixelFormat& E = PixelFormat888();
    EXPECT_EQ(PackPixel(E, 0x12, 0x34, 0x56), 0x123456u);
    // Formats of fewer than eight bits in all shift to the right.
    const TPixelFormat T = MakePixelFormat(1, 1, 1);
    // Red is bit 2, green bit 1 and blue bit 0. Only the top bit of each channel survives, so red
    // and blue at 0x80 give binary 101 = 5.
    EXPECT_EQ(PackPixel(T, 0x80, 0, 0x80), 5u);
    UnpackPixel(T, 7, R, G, B);
    EXPECT_EQ(R, 0xFF); EXPECT_EQ(B, 0xFF);
}

TEST(PixelFormat, NarrowChannelsRepeatTheirTopBits)
{
    // V is a channel value of the given width and Want its 8-bit expansion. For example 20 in five
    // bits is 10100, continued with its own top bits 101 to 10100101 = 165.
    struct Case { int32_t Bits; uint32_t V; uint8_t Want; };
    const Case Cases[] = {
        {5, 20, 165}, {5, 0, 0}, {5, 31, 255}, {5, 1, 0x08}, {5, 16, 0x84},
        {6, 33, 0x86}, {6, 0, 0}, {6, 63, 255}, {6, 1, 0x04},
        {4, 0xA, 0xAA}, {4, 15, 255}, {3, 5, 0xB6}, {3, 1, 0x24}, {2, 1, 0x55}, {2, 2, 0xAA},
        {1, 1, 255}, {1, 0, 0}, {7, 0x41, 0x83}, {8, 0x5A, 0x5A},
        {10, 0x3FF, 255}, {10, 0x2A5, 0xA9},  // wider channels keep their top eight bits
    };
    for (const Case& C : Cases) EXPECT_EQ(ExpandChannel(C.V, C.Bits), C.Want) << C.Bits << " bits, " << C.V;

    // Every value of every width: the top bits are the value itself, so
    // packing gives it back, and the low bits repeat it from its top.
    for (int32_t Bits = 1; Bits <= 8; ++Bits)
        for (uint32_t V = 0; V < (1u << Bits); ++V) {
            // Builds the expected bits as text, independently of the shifts under test: 5 in three
            // bits gives 101101101, cut to 10110110 = 0xB6.
            std::string Pattern;
            while (Pattern.size() < 8)
                for (int32_t I = Bits - 1; I >= 0; --I) Pattern.push_back((V >> I) & 1 ? '1' : '0');
            EXPECT_EQ(ExpandChannel(V, Bits), std::stoul(Pattern.substr(0, 8), nullptr, 2)) << Bits << ", " << V;
        }

    // Unpacking then packing gives every 16-bit value of a layout back.
    const int32_t Layouts[][3] = {{5, 5, 5}, {5, 6, 5}, {4, 4, 4}, {6, 5, 5}, {3, 3, 2}, {1, 1, 1}};
    for (const auto& L : Layouts) {
        const TPixelFormat F = MakePixelFormat(L[0], L[1], L[2]);
        // Layouts such as 4-4-4 or 3-3-2 leave high bits of a 16-bit value unused. Packing returns
        // those as zero, so they are masked off before comparing.
        const uint32_t Used = uint32_t(F.RMask | F.GMask | F.BMask);
        // Mismatches are counted, so a broken layout reports one failure instead of up to 65536.
        int Bad = 0;
        for (uint32_t P = 0; P < 0x10000; ++P) {
            uint8_t R, G, B;
            UnpackPixel(F, P, R, G, B);
            if (PackPixel(F, R, G, B) != (P & Used)) ++Bad;
        }
        EXPECT_EQ(Bad, 0) << L[0] << "-" << L[1] << "-" << L[2];
    }
}

TEST(DIB, ConstructionAndSizeSetters)
{
    TDIB Empty;
    EXPECT_TRUE(Empty.GetEmpty());
    EXPECT_TRUE(Empty.Premultiplied);
    EXPECT_EQ(Empty.PixelsPerInch, 96);
    EXPECT_EQ(Empty.Image(), EmptyDIBImage());

    // The constructor raises zero sides to 1, unlike SetWidth(0) below, which empties the bitmap.
    TDIB Tiny(0, 0, 32, false);
    EXPECT_EQ(Tiny.Width(), 1);
    EXPECT_EQ(Tiny.Height(), 1);

    TDIB W;
    // Giving an empty bitmap one side has to supply the rest: the other side becomes 1 and the
    // depth 8.
    W.SetWidth(10);
    EXPECT_EQ(W.Width(), 10);
    EXPECT_EQ(W.Height(), 1);
    EXPECT_EQ(W.BitCount(), 8);
    W.SetHeight(4);
    EXPECT_EQ(W.Height(), 4);
    EXPECT_EQ(W.BitCount(), 8);
    TDIBSharedImage* Before = W.Image();
    W.SetSize(10, 4, 8);
    EXPECT_EQ(W.Image(), Before) << "an unchanged size keeps the store";
    W.SetWidth(0);
    EXPECT_TRUE(W.GetEmpty());

    TDIB B(3, 2, 24, true);
    EXPECT_EQ(B.WidthBytes(), 12);
    EXPECT_EQ(B.BytesPerPixel(), 3);
    // 40000 is over the side limit of 32768, and below 3 is no supported depth. The size must be
    // refused before the old store is let go, or the bitmap would lose its pixels.
    EXPECT_THROW(B.SetSize(40000, 2, 24), EInvalidGraphic);
    EXPECT_EQ(B.Width(), 3) << "a refused size leaves the bitmap";
    EXPECT_THROW(B.SetSize(4, 4, 3), EInvalidGraphic);
}

TEST(DIB, StoreHeaderDescribesTopDownRows)
{
    TDIB D(5, 3, 16, true);
    const TBitmapInfoHeader& H = D.Image()->Header();
    // A negative height is how a bitmap header states that the first row in memory is the top one.
    // Compression 3 means bit fields, so three 4-byte masks follow the 40-byte header and make 52
    // bytes.
    EXPECT_EQ(H.biHeight, -3);
    EXPECT_EQ(H.biCompression, 3u);
    EXPECT_EQ(D.Image()->BitmapInfoSize, 52);
    int32_t Masks[3];
    std::memcpy(Masks, D.Image()->BitmapInfo + 40, 12);
    EXPECT_EQ(Masks[0], 0xFF0000);  // the bitmap's format is 8-8-8 by default
    TDIB P(4, 4, 4, true);
    // A 4-bit bitmap has 16 colours of 4 bytes behind the header instead of masks.
    EXPECT_EQ(P.Image()->BitmapInfoSize, 40 + 64);
    EXPECT_EQ(P.ColorTableCount(), 16);
}

TEST(DIB, SharingAndCopyBeforeChange)
{
    TDIB A(4, 4, 32, true);
    std::memset(A.Bits(), 0x11, 64);
    TDIB B;
    B.Assign(&A);
    EXPECT_EQ(B.Image(), A.Image());
    EXPECT_EQ(A.Image()->RefCount, 2);
    // The store has two owners here, so B gets a copy and gives up its reference, which takes A's
    // count back to 1.
    B.MakeUnique(true);
    EXPECT_NE(B.Image(), A.Image());
    EXPECT_EQ(A.Image()->RefCount, 1);
    std::memset(B.Bits(), 0x22, 64);
    EXPECT_EQ(A.Bits()[0], 0x11);
    EXPECT_EQ(B.Bits()[63], 0x22);
    // A private store of the same kind is left alone.
    TDIBSharedImage* S = B.Image();
    B.MakeUnique(true);
    EXPECT_EQ(B.Image(), S);
    // Kind changes copy the pixels.
    B.MakeSection();
    EXPECT_FALSE(B.Image()->MemoryOnly);
    EXPECT_EQ(B.Bits()[5], 0x22);
    B.MakeMemoryOnly();
    EXPECT_TRUE(B.Image()->MemoryOnly);
    EXPECT_EQ(B.Bits()[5], 0x22);
    // The copy keeps both only if the old store and the argument are memory-only.
    TDIB C(2, 2, 32, false);
    TDIB D;
    D.Assign(&C);
    D.MakeUnique(true);
    EXPECT_FALSE(D.Image()->MemoryOnly);
    B.Assign(nullptr);
    EXPECT_TRUE(B.GetEmpty());
}

TEST(DIB, ChangeIsSignalled)
{
    int Count = 0;
    TDIB D;
    // The handler captures nothing; the counter reaches it through OnChangeData.
    D.OnChange = [](TDIB*, void* P) { ++*static_cast<int*>(P); };
    D.OnChangeData = &Count;
    D.Clear();
    D.Assign(&D);
    D.SetBitCount(8);  // empty: a plain SetSize, no conversion
    // Three calls on an empty bitmap add up to two signals, so code that listens can't expect one
    // for each call.
    EXPECT_EQ(Count, 2);
    D.SetBitCount(24);
    EXPECT_EQ(Count, 3);
}

TEST(DIB, ColourTableOnSharedAndEmptyStores)
{
    TRGBQuad T[256] = {};
    T[1] = {1, 2, 3, 0};
    TDIB A(2, 2, 8, true);
    TDIB B;
    B.Assign(&A);
    // B still shares A's store, so it must take a private copy before it writes the table;
    // otherwise A's colours would change too.
    B.SetColorTable(T);
    EXPECT_NE(A.Image(), B.Image());
    EXPECT_EQ(A.ColorTableRef()[1], TRGBQuad{});
    EXPECT_EQ(B.ColorTableRef()[1], T[1]);
    // The table is also written into the bitmap info, where entry 1 lies 4 bytes behind the
    // 40-byte header.
    EXPECT_EQ(std::memcmp(B.Image()->BitmapInfo + 40 + 4, &T[1], 4), 0);
    EXPECT_TRUE(B.Image()->PaletteDirty);

    TDIB E;
    E.SetColorTable(T);
    EXPECT_EQ(EmptyDIBImage()->ColorTable[1], TRGBQuad{}) << "the shared empty image never changes";
    // The table set while the bitmap was empty is kept by the bitmap itself and goes into the
    // first real store.
    E.SetSize(2, 2, 8);
    EXPECT_EQ(E.ColorTableRef()[1], T[1]);
}

TEST(DIB, ExternalMemoryWithNegativeStrideOriginAndClip)
{
    // A bottom-up 24-bit buffer of 3 x 2 pixels with tight 9-byte rows.
    uint8_t Buffer[18];
    for (int I = 0; I < 18; ++I) Buffer[I] = uint8_t(I);
    // The pointer given is that of the top row, which is last in a bottom-up buffer. The stride of
    // -9 then leads from Buffer + 9 back to Buffer for row 1.
    std::unique_ptr<TDIB> D(TDIB::CreateOnMemory(Buffer + 9, 3, 2, -9, 24));
    EXPECT_TRUE(D->External());
    EXPECT_EQ(D->Image(), EmptyDIBImage());
    EXPECT_EQ(D->ScanLine(0), Buffer + 9);
    EXPECT_EQ(D->ScanLine(1), Buffer);
    EXPECT_EQ(D->ClipRect(), (TRect{0, 0, 3, 2}));
    // Bits() follows the origin: one row is -9 bytes and one pixel 3, so Buffer + 9 becomes Buffer
    // + 3. The clip is relative to the origin and moves the opposite way, still covering the same
    // pixels.
    D->MoveOrigin(1, 1);
    EXPECT_EQ(D->Bits(), Buffer + 3);
    EXPECT_EQ(D->ClipRect(), (TRect{-1, -1, 2, 1}));
    // The result tells whether anything is left of the clip. Here the left edge rises from -1 to 0
    // and the other edges, already tighter, stay.
    EXPECT_TRUE(D->IntersectClip({0, -5, 5, 5}));
    EXPECT_EQ(D->ClipRect(), (TRect{0, -1, 2, 1}));
    EXPECT_FALSE(D->IntersectClip({5, 5, 6, 6}));
    EXPECT_TRUE(D->ClipEmpty());
    D->ResetClip();
    EXPECT_EQ(D->ClipRect(), (TRect{-1, -1, 2, 1}));

    // A copy of external pixels reads only the bytes of each row.
    D->MoveOrigin(-1, -1);
    // The copy has aligned 12-byte rows while the source rows are only 9 bytes apart. Copying 12
    // bytes from the top row would run past the end of Buffer.
    TDIB C(*D, true);
    EXPECT_EQ(C.WidthBytes(), 12);
    EXPECT_EQ(std::memcmp(C.ScanLine(0), Buffer + 9, 9), 0);
    EXPECT_EQ(std::memcmp(C.ScanLine(1), Buffer, 9), 0);

    // A new store keeps the origin and resets the clip around it.
    D->SetSize(4, 4, 32);
    EXPECT_FALSE(D->External());
    EXPECT_EQ(D->ClipRect(), (TRect{0, 0, 4, 4}));
}

TEST(DIB, BitCountConversion)
{
    TDIB D(2, 1, 24, true);
    uint8_t* P = D.Bits();
    const uint8_t Px[6] = {10, 20, 30, 250, 251, 252};
    std::memcpy(P, Px, 6);
    D.SetBitCount(32);
    ASSERT_EQ(D.BitCount(), 32);
    const uint8_t Want32[8] = {10, 20, 30, 255, 250, 251, 252, 255};
    EXPECT_EQ(std::memcmp(D.Bits(), Want32, 8), 0);
    D.SetBitCount(16);
    EXPECT_EQ(D.PixelFormatRef(), PixelFormat555()) << "8-8-8 does not fit 16 bits";
    D.SetBitCount(24);
    EXPECT_EQ(D.PixelFormatRef(), PixelFormat888());
    // Five bits per channel, the top bits replicated on the way back.
    for (int I = 0; I < 6; ++I) EXPECT_EQ(D.Bits()[I], (Px[I] & 0xF8) | (Px[I] >> 5)) << I;

    // Down to palette images: nearest entries of the fixed tables.
    TDIB M(3, 1, 24, true);
    const uint8_t Grey[9] = {0, 0, 0, 255, 255, 255, 200, 200, 200};
    std::memcpy(M.Bits(), Grey, 9);
    M.SetBitCount(1);
    EXPECT_EQ(M.ColorTableRef()[1], (TRGBQuad{255, 255, 255, 0}));
    // The grey of 200 is nearer to white than to black, so it takes index 1. The first pixel sits
    // in the top bit, which gives 01100000.
    EXPECT_EQ(M.Bits()[0], 0x60);  // pixels 0 1 1

    // Indices are repacked upwards and keep their table.
    TDIB Q(3, 1, 4, true);
    TRGBQuad T[256] = {};
    T[5] = {1, 2, 3, 0};
    Q.SetColorTable(T);
    // The left pixel is the high half of a byte, so these two bytes hold the indices 5, 0 and 15.
    Q.Bits()[0] = 0x50;
    Q.Bits()[1] = 0xF0;
    Q.SetBitCount(8);
    EXPECT_EQ(Q.Bits()[0], 5);
    EXPECT_EQ(Q.Bits()[1], 0);
    EXPECT_EQ(Q.Bits()[2], 15);
    EXPECT_EQ(Q.ColorTableRef()[5], T[5]);
    Q.SetBitCount(24);
    // The table entry is in blue, green, red order like 24-bit pixels, so index 5 becomes the
    // bytes 1, 2, 3.
    EXPECT_EQ(Q.Bits()[0], 1);
    EXPECT_EQ(Q.Bits()[2], 3);
}

TEST(DIB, FixedCubeTable)
{
    TDIB D(1, 1, 24, true);
    D.SetBitCount(8);
    const TRGBQuad* T = D.ColorTableRef();
    // Entry i: red from (i shr 2) and 7, green from (i shr 1) and 7, blue from i and 3.
    for (int I : {0, 1, 37, 200, 255}) {
        // For entry 37 red is 9 and 7 = 1, which scales to 255 / 7 = 36 in whole numbers; green is
        // 2, giving 72, and blue 1, giving 85.
        EXPECT_EQ(T[I].rgbRed, ((I >> 2) & 7) * 255 / 7) << I;
        EXPECT_EQ(T[I].rgbGreen, ((I >> 1) & 7) * 255 / 7) << I;
        EXPECT_EQ(T[I].rgbBlue, (I & 3) * 255 / 3) << I;
    }
}

TEST(DIBmp, FrameRects)
{
    TDIBmp B(100, 10, 32, true);
    // A positive Count is the number of frames side by side, a negative one the width of a frame.
    // With 3 frames in 100 pixels the width rounds up to 34 and the left edges 33.3 and 66.7 to 34
    // and 67; with -20 frame 2 starts at 40.
    struct Case { int32_t Count, Index, Left, Width; };
    const Case Cases[] = {{3, 0, 0, 34}, {3, 1, 34, 34}, {3, 2, 67, 34}, {4, 0, 0, 25}, {4, 1, 25, 25},
                          {4, 3, 75, 25}, {-20, 2, 40, 20}, {1, 0, 0, 100}};
    for (const Case& C : Cases) {
        B.SetILCount(C.Count);
        const TRect R = B.FrameRect(C.Index);
        EXPECT_EQ(R.Left, C.Left) << C.Count << "/" << C.Index;
        EXPECT_EQ(R.Width(), C.Width) << C.Count << "/" << C.Index;
        EXPECT_EQ(R.Height(), 10);
    }
    B.SetILCount(-20);
    EXPECT_EQ(B.FrameCount(), 5);
    B.SetILCount(0);
    EXPECT_EQ(B.FrameCount(), 1);
    TDIBmp C;
    B.SetILCount(4);
    B.DrawMode = dmAlphaBlend;
    // Assigning between two TDIBmp carries the frame count and draw mode along and shares the
    // store.
    C.Assign(&B);
    EXPECT_EQ(C.ILCount(), 4);
    EXPECT_EQ(C.DrawMode, dmAlphaBlend);
    EXPECT_EQ(C.Image(), B.Image());
}

TEST(ScratchPool, AppliedPPISettingsEmptyIt)
{
    // Pooled bitmaps were sized at the old scale; both ways the pool can
    // come to exist must hand it to the metrics.
    for (bool Started : {true, false}) {
        SCOPED_TRACE(Started ? "started" : "made on first use");
        DIBmpShutdown();
        if (Started) DIBmpStartup();
        // A stays acquired while the second bitmap is made, so the pool can't hand out the same
        // one twice and ends up with two.
        TDIB* A = AcquireScratchDIB(40, 30, false);
        ReleaseScratchDIB(AcquireScratchDIB(20, 10, true));
        ReleaseScratchDIB(A);
        ASSERT_EQ(ScratchDIBPool()->Count(), 2);
        // The metrics may exist already; they are taken down below only if this test made them.
        const bool Made = CreateDispMetrics();
        ApplyPPISettings(144, 0, 0, 0, 0);
        EXPECT_EQ(ScratchDIBPool()->Count(), 0);
        if (Made) DoneDispMetrics();
    }
    // The last round left a pool that was made on first use, so its listener is part of this
    // count.
    const size_t Subscribed = SettingsListenerCount();
    DIBmpShutdown();
    EXPECT_EQ(SettingsListenerCount(), Subscribed - 1) << "no call into a pool that is gone";
    DIBmpStartup();
    ReleaseScratchDIB(AcquireScratchDIB(1, 1, true));
    EXPECT_EQ(SettingsListenerCount(), Subscribed) << "started again, the pool listens once";
}

TEST(ScratchPool, ReusesAndGrowsBlocks)
{
    DIBmpStartup();
    FreeScratchDIBs();
    TDIB* A = AcquireScratchDIB(100, 50, true);
    EXPECT_EQ(A->BitCount(), 32);
    EXPECT_EQ(A->ClipRect(), (TRect{0, 0, 100, 50}));
    // Sides below 1 are raised to 1. A is still in use, so a second bitmap has to be made.
    TDIB* Other = AcquireScratchDIB(0, -3, true);
    EXPECT_NE(Other, A);
    EXPECT_EQ(Other->ClipRect(), (TRect{0, 0, 1, 1}));
    ReleaseScratchDIB(A);
    // A left clip edge of FreeMark is what marks a pooled bitmap as free.
    EXPECT_EQ(A->ClipRect().Left, TDIB::FreeMark);
    EXPECT_EQ(A->Image()->Bits, nullptr) << "a free memory-only bitmap holds no pixels";
    TDIB* B = AcquireScratchDIB(80, 40, true);
    EXPECT_EQ(B, A);
    EXPECT_EQ(B->ClipRect(), (TRect{0, 0, 80, 40}));
    ASSERT_NE(B->Bits(), nullptr);
    // Writes the whole block to show that the reused bitmap has real memory again after its pixels
    // were freed.
    std::memset(B->Bits(), 0, size_t(B->WidthBytes()) * B->Height());
    ReleaseScratchDIB(B);

    // Section bitmaps keep their block while free and grow only when asked.
    TDIB* S = AcquireScratchDIB(100, 50, false);
    EXPECT_FALSE(S->Image()->MemoryOnly);
    ReleaseScratchDIB(S);
    EXPECT_NE(S->Image()->Bits, nullptr);
    TDIB* S2 = AcquireScratchDIB(80, 40, false);
    EXPECT_EQ(S2, S);
    // The block is larger than the request and is kept as it is, so a caller must go by the clip,
    // not by Width().
    EXPECT_EQ(S2->Width(), 100);
    ReleaseScratchDIB(S2);
    TDIB* S3 = AcquireScratchDIB(120, 50, false);
    EXPECT_EQ(S3, S);
    EXPECT_EQ(S3->Width(), 120);
    // A section request skips a free memory-only bitmap.
    ReleaseScratchDIB(Other);
    // S is in use again under the name S3, and the free bitmaps are both memory-only, so a fourth
    // has to be made. The count below includes bitmaps in use as well as free ones.
    TDIB* S4 = AcquireScratchDIB(1, 1, false);
    EXPECT_NE(S4, Other);
    ReleaseScratchDIB(nullptr);
    EXPECT_EQ(ScratchDIBPool()->Count(), 4);
    FreeScratchDIBs();
    EXPECT_EQ(ScratchDIBPool()->Count(), 0);
}

}  // namespace
