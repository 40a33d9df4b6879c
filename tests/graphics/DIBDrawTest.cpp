// The drawing primitives against references written here from the formulas,
// on seeded random bitmaps over caller memory with guard bytes around them,
// with odd sizes, moved origins and clip rectangles. A failing iteration
// prints its seed and replays alone.
#include "graphics/DIBColors.h"
#include "graphics/DIBPixelKernels.h"
#include "graphics/DIBmp.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every buffer keeps this many bytes on both sides of its pixels, and the tests compare or check
// them as well. The kernel tests also use the room to move a row's start, back by up to 3 bytes or
// forward by up to 31, so a smaller guard must still hold those shifts.
constexpr size_t Guard = 64;

// A W x H image of Bpp bytes per pixel inside a buffer with guard bytes
// before, after and at the end of every row, randomly filled.
struct TImage {
    // Stride counts bytes and is larger than the pixels need: 5 pixels take 15 + 5 = 20 bytes at
    // 24 bits and 20 + 8 = 28 at 32 bits. The extra bytes at the row's end belong to no pixel, so
    // a write there is an error the comparison finds.
    int32_t W, H, Bpp, Stride;
    // Owns the pixels. Copying a TImage copies this buffer, which is how the tests get an
    // independent reference picture with the same guards and row ends.
    std::vector<uint8_t> Buf;
    // 32-bit rows stay aligned to their pixels, as every bitmap's rows are.
    TImage(int32_t AW, int32_t AH, int32_t ABpp, TTestRandom& Rnd)
        : W(AW), H(AH), Bpp(ABpp), Stride(AW * ABpp + (ABpp == 4 ? 8 : 5)), Buf(Guard * 2 + size_t(Stride) * AH)
    {
        // The guards and row ends get random bytes too, so a stray write shows as a difference
        // from the reference whatever constant it leaves there.
        for (auto& B : Buf) B = uint8_t(Rnd.Next());
    }
    // Address of a pixel's lowest byte, from the first row down. There is no range check: an X at
    // or past W lands in the row's end bytes, so callers clip first.
    uint8_t* Px(int32_t X, int32_t Y) { return Buf.data() + Guard + size_t(Y) * Stride + size_t(X) * Bpp; }
    // The bitmap draws straight into Buf, so the image must outlive the bitmap and Buf must not be
    // resized meanwhile. The stride goes along because the rows are not packed.
    std::unique_ptr<TDIB> Dib() { return std::unique_ptr<TDIB>(TDIB::CreateOnMemory(Px(0, 0), W, H, Stride, Bpp * 8)); }
};

// Origin and clip at random; returns the clip in absolute coordinates.
TRect Place(TDIB& D, TTestRandom& Rnd, int32_t& OX, int32_t& OY)
{
    // Both origin coordinates run from -2 to 2, so zero, positive and negative offsets all occur.
    OX = int32_t(Rnd.Next() % 5) - 2;
    OY = int32_t(Rnd.Next() % 5) - 2;
    D.MoveOrigin(OX, OY);
    // Each side moves in by 0 to 3 pixels. On a narrow bitmap the result can be empty or turned
    // round, such as Left 3 and Right -2 at width 1; the reference loops then run zero times, and
    // the bitmap must change nothing either.
    TRect K{int32_t(Rnd.Next() % 4), int32_t(Rnd.Next() % 4), D.Width() - int32_t(Rnd.Next() % 4),
            D.Height() - int32_t(Rnd.Next() % 4)};
    // The bitmap takes its clip relative to the moved origin while the references work in absolute
    // pixels, hence the subtraction: with an origin of 2, an absolute left edge of 3 is passed as
    // 1.
    D.SetClipRect(TRect{K.Left - OX, K.Top - OY, K.Right - OX, K.Bottom - OY});
    return K;
}

// A rectangle that may start outside the bitmap, reach past it or be empty. For W = 10 the left
// edge runs from -3 to 12 and the width from 0 to 12.
TRect RandomRect(TTestRandom& Rnd, int32_t W, int32_t H)
{
    const int32_t L = int32_t(Rnd.Next() % (W + 6)) - 3, T = int32_t(Rnd.Next() % (H + 6)) - 3;
    return TRect{L, T, L + int32_t(Rnd.Next() % (W + 3)), T + int32_t(Rnd.Next() % (H + 3))};
}

// Rectangles that don't meet give a result with Left >= Right or Top >= Bottom, which is not
// normalised. Callers depend on loops with < or test the sides before using it.
TRect Intersect(TRect A, const TRect& B)
{
    A.Left = std::max(A.Left, B.Left); A.Top = std::max(A.Top, B.Top);
    A.Right = std::min(A.Right, B.Right); A.Bottom = std::min(A.Bottom, B.Bottom);
    return A;
}

// K counts from the lowest byte, which is the order the bytes of a pixel have in memory here, so
// Byte(C, K) goes with P[K].
int32_t Byte(uint32_t C, int K) { return (C >> (K * 8)) & 0xFF; }
uint8_t Clamp(int64_t V) { return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V); }
// Division by 256 rounded down, also for negative values, where plain integer division would round
// toward zero. -1 gives -((1 + 255) / 256) = -1, -256 gives -1 and -257 gives -2.
int64_t FloorShr8(int64_t V) { return V >= 0 ? V / 256 : -((-V + 255) / 256); }

// ---- row kernels: every table equals the scalar reference ------------------

// Kernel Op of a table (0 fill, 1 fill blend, 2 over, 3 scaled over, 4
// constant blend) on n pixels, with colour C and opacity O (O + 1 for the
// constant blend, which takes 256).
void RunKernel(const TDIBPixelKernels& K, int Op, const uint8_t* S, uint8_t* D, size_t N, uint32_t C, unsigned O)
{
    // One row per call, so the strides can be 0: there is no second row to reach. The colour
    // matters to the two fills only, and the opacity to the fill blend, the scaled over and the
    // constant blend.
    switch (Op) {
    case 0: K.Fill32(D, 0, C, N, 1); break;
    case 1: K.FillBlend32(D, 0, C, O, N, 1); break;
    case 2: K.BlendOver32(S, 0, D, 0, N, 1); break;
    case 3: K.BlendScaled32(S, 0, D, 0, N, 1, O); break;
    default: K.BlendConst32(S, 0, D, 0, N, 1, O + 1); break;
    }
}

// Runs every operation of every table twice from the same bytes, once through the scalar table and
// once through the table under test, and compares the whole buffers. The seed fixes all draws, so
// inserting or moving a draw changes what each seed tests.
TEST(DIBPixelKernels, EveryTableMatchesTheScalarReference)
{
    std::vector<const TDIBPixelKernels*> Tables{&Sse2PixelKernels(), &ActivePixelKernels()};
    // The AVX2 table comes as a pointer and joins the list only when it is not null; the other two
    // come as references and are always in the list.
    if (Avx2PixelKernels()) Tables.push_back(Avx2PixelKernels());
    const TDIBPixelKernels& Ref = ScalarPixelKernels();
    for (uint32_t Seed = 1; Seed <= 400; ++Seed) {
        TTestRandom Rnd(Seed);
        // Widths run from 0 to 139, so the empty row is covered. Shift moves the destination's
        // start back by 0 to 3 bytes, which puts its pixels off their natural 4-byte steps, while
        // the source stays where it is.
        const size_t N = Rnd.Next() % 140, Shift = Rnd.Next() % 4;
        std::vector<uint8_t> S(N * 4 + Guard * 2), D(N * 4 + Guard * 2);
        // Mostly random pixels, with runs of opaque and empty ones for the
        // shortcuts, some long enough to cover the widest kernels' blocks of
        // four registers (32 pixels).
        for (size_t I = 0; I < S.size(); ++I) S[I] = uint8_t(Rnd.Next());
        // The inner loop advances P, so this loop has no step of its own. Kinds 2 and 3 leave one
        // random pixel; kinds 0 and 1 make one pixel or, one time in three, a run of 1 to 48, cut
        // at the row's end: a run of 48 drawn at pixel 130 of 139 covers 9.
        for (size_t P = 0; P < N;) {
            const uint32_t Kind = Rnd.Next() % 4;
            const size_t Run = std::min(N - P, size_t(Kind < 2 && Rnd.Next() % 3 == 0 ? 1 + Rnd.Next() % 48 : 1));
            for (size_t E = P + Run; P < E; ++P) {
                if (Kind == 0) S[Guard + P * 4 + 3] = 255;
                if (Kind == 1) std::memset(&S[Guard + P * 4], 0, 4);
            }
        }
        for (auto& B : D) B = uint8_t(Rnd.Next());
        const uint32_t C = Rnd.Next();
        // From 1 to 255: opacity 0 is left out, and the constant blend, which gets one more, sees
        // 2 to 256.
        const unsigned O = 1 + Rnd.Next() % 255;
        for (const TDIBPixelKernels* T : Tables) {
            for (int Op = 0; Op < 5; ++Op) {
                // Fresh copies for every operation, so a difference points at this operation and
                // not at what an earlier one left behind.
                std::vector<uint8_t> A = D, B = D;
                uint8_t *Da = A.data() + Guard - Shift, *Db = B.data() + Guard - Shift;
                const uint8_t* Sp = S.data() + Guard;
                RunKernel(Ref, Op, Sp, Da, N, C, O);
                RunKernel(*T, Op, Sp, Db, N, C, O);
                // Compares the guards along with the row, so a kernel that writes before the first
                // or past the last pixel fails here too.
                ASSERT_EQ(0, std::memcmp(A.data(), B.data(), A.size())) << T->Name << " op " << Op << " seed " << Seed;
            }
        }
    }
}

// Every short width against every placement: the kernels work out a row's
// first and last register from the original pixels and store them last, go
// aligned in between, and take masked loads and stores below one register,
// so each width from 1 to 70 pixels (below, at and past one, two and four
// registers of either set) meets the reference at every destination offset
// within a register (4-byte steps and byte-shifted rows) with the source at
// another offset, on pixels of random alpha. Nothing outside the row may
// change, and the source stays as it was.
TEST(DIBPixelKernels, EveryWidthAndAlignmentMatchesTheScalarReference)
{
    std::vector<const TDIBPixelKernels*> Tables{&Sse2PixelKernels(), &ActivePixelKernels()};
    if (Avx2PixelKernels()) Tables.push_back(Avx2PixelKernels());
    const TDIBPixelKernels& Ref = ScalarPixelKernels();
    // The largest offset takes its room from the rear guard: 64 + 31 + 70 x 4 = 375 of the 408
    // bytes, which leaves 33 guard bytes behind the widest row. Raising the offsets means raising
    // Guard.
    constexpr size_t MaxN = 70, Span = MaxN * 4 + 2 * Guard;
    for (size_t N = 1; N <= MaxN; ++N)
        for (size_t DOff = 0; DOff < 32; ++DOff) {
            // 13 has no factor in common with 32, so for one width the 32 destination offsets meet
            // 32 different source offsets. For N = 1, destination offsets 0, 1 and 2 go with
            // source offsets 1, 14 and 27.
            const size_t SOff = (DOff * 13 + N) % 32;
            // DOff stays below 32, so every pair of width and offset has a seed of its own and the
            // printed width and offset are enough to repeat a failure.
            TTestRandom Rnd{static_cast<uint32_t>(N * 32 + DOff)};
            // One buffer aligned to 32 bytes for each side, the row placed at
            // the offset past the guard.
            alignas(32) uint8_t S[Span], D[Span];
            for (auto& B : S) B = uint8_t(Rnd.Next());
            for (auto& B : D) B = uint8_t(Rnd.Next());
            // The row can start at any byte address, so the test writes single bytes and uses
            // memset here instead of storing whole 32-bit pixels, which would need alignment.
            uint8_t* Sp = S + Guard + SOff;
            for (size_t P = 0; P < N; ++P) {
                // A third opaque, a third clear, a third anything.
                const uint32_t Kind = Rnd.Next() % 3;
                if (Kind == 0) Sp[P * 4 + 3] = 255;
                if (Kind == 1) std::memset(Sp + P * 4, 0, 4);
            }
            // A copy from before the first kernel runs. All tables and operations share the one
            // source, so a kernel that wrote to it would also spoil the comparisons after it.
            const std::vector<uint8_t> Source(S, S + Span);
            const uint32_t C = Rnd.Next();
            const unsigned O = 1 + Rnd.Next() % 255;
            for (const TDIBPixelKernels* T : Tables)
                for (int Op = 0; Op < 5; ++Op) {
                    // Aligned like D, because only then is DOff the true offset within a 32-byte
                    // register. Otherwise the placement would depend on where the stack happens to
                    // lie.
                    alignas(32) uint8_t A[Span], B[Span];
                    std::memcpy(A, D, Span);
                    std::memcpy(B, D, Span);
                    uint8_t *Da = A + Guard + DOff, *Db = B + Guard + DOff;
                    RunKernel(Ref, Op, Sp, Da, N, C, O);
                    RunKernel(*T, Op, Sp, Db, N, C, O);
                    ASSERT_EQ(0, std::memcmp(A, B, Span))
                        << T->Name << " op " << Op << " width " << N << " offset " << DOff << " source offset " << SOff;
                    ASSERT_EQ(0, std::memcmp(S, Source.data(), Span)) << T->Name << " op " << Op << " wrote its source";
                }
        }
}

// A kernel's rows follow their strides, either way in memory and with a gap
// between rows that must stay as it was: each table over several rows gives
// what the reference gives one row at a time.
TEST(DIBPixelKernels, RowsFollowTheirStrides)
{
    std::vector<const TDIBPixelKernels*> Tables{&Sse2PixelKernels(), &ActivePixelKernels()};
    if (Avx2PixelKernels()) Tables.push_back(Avx2PixelKernels());
    const TDIBPixelKernels& Ref = ScalarPixelKernels();
    struct {
        // Gaps are multiples of 4, so a row's pixels stay in step with those of the row above. The
        // case with gap 0 has rows that follow each other directly, so a kernel could treat the
        // block as one run.
        size_t N, Rows, Gap; // pixels a row, rows, bytes between rows
        bool BottomUp;
    } Cases[] = {{1, 5, 4, false}, {3, 4, 12, true}, {9, 6, 4, false}, {33, 3, 28, true}, {40, 7, 0, false}};
    for (const auto& Case : Cases) {
        TTestRandom Rnd{static_cast<uint32_t>(Case.N * 100 + Case.Rows)};
        // Pitch is the distance between row starts: 33 pixels with a gap of 28 make 160 bytes, and
        // three such rows with both guards make 608.
        const size_t Pitch = Case.N * 4 + Case.Gap, Span = Pitch * Case.Rows + 2 * Guard;
        std::vector<uint8_t> S(Span), D(Span);
        for (auto& B : S) B = uint8_t(Rnd.Next());
        for (auto& B : D) B = uint8_t(Rnd.Next());
        // The first row at the lowest address, or at the highest with a
        // negative stride.
        const size_t First = Guard + (Case.BottomUp ? Pitch * (Case.Rows - 1) : 0);
        // The cast comes before the minus sign because Pitch is unsigned, and negating it as it is
        // would wrap to a huge value.
        const ptrdiff_t Stride = Case.BottomUp ? -static_cast<ptrdiff_t>(Pitch) : static_cast<ptrdiff_t>(Pitch);
        const uint32_t C = Rnd.Next();
        const unsigned O = 1 + Rnd.Next() % 255;
        for (const TDIBPixelKernels* T : Tables)
            for (int Op = 0; Op < 5; ++Op) {
                std::vector<uint8_t> A = D, B = D;
                for (size_t Y = 0; Y < Case.Rows; ++Y) {
                    // The reference runs row by row with the address worked out here, so it
                    // doesn't depend on its own stride handling. For 3 pixels, 4 rows and a gap of
                    // 12 bottom-up, First is 64 + 3 x 24 = 136 and the rows start at 136, 112, 88
                    // and 64.
                    const ptrdiff_t At = static_cast<ptrdiff_t>(First) + static_cast<ptrdiff_t>(Y) * Stride;
                    RunKernel(Ref, Op, S.data() + At, A.data() + At, Case.N, C, O);
                }
                const uint8_t* Sp = S.data() + First;
                uint8_t* Dp = B.data() + First;
                // The same five operations as in RunKernel, but over all rows in a single call
                // with real strides. The two switches must keep the same numbering, and the
                // constant blend must get O + 1 in both.
                switch (Op) {
                case 0: T->Fill32(Dp, Stride, C, Case.N, Case.Rows); break;
                case 1: T->FillBlend32(Dp, Stride, C, O, Case.N, Case.Rows); break;
                case 2: T->BlendOver32(Sp, Stride, Dp, Stride, Case.N, Case.Rows); break;
                case 3: T->BlendScaled32(Sp, Stride, Dp, Stride, Case.N, Case.Rows, O); break;
                default: T->BlendConst32(Sp, Stride, Dp, Stride, Case.N, Case.Rows, O + 1); break;
                }
                // Span takes in the gaps and the guards, so bytes written between two rows fail as
                // well.
                ASSERT_EQ(0, std::memcmp(A.data(), B.data(), Span))
                    << T->Name << " op " << Op << " width " << Case.N << " rows " << Case.Rows;
            }
    }
}

// Long rows take the kernels' path for blocks beyond the cache (string
// stores for opaque fills); it must give the same bytes, at any alignment,
// and stop at the row's end.
TEST(DIBPixelKernels, LongRowsMatchTheScalarReference)
{
    std::vector<const TDIBPixelKernels*> Tables{&Sse2PixelKernels(), &ActivePixelKernels()};
    if (Avx2PixelKernels()) Tables.push_back(Avx2PixelKernels());
    const TDIBPixelKernels& Ref = ScalarPixelKernels();
    // 262144 pixels of 4 bytes are exactly 1 MiB. The widths are one pixel below that, at it, and
    // an odd number well above it.
    for (const size_t N : {size_t(262143), size_t(262144), size_t(300001)}) {
        TTestRandom Rnd{static_cast<uint32_t>(N)};
        std::vector<uint8_t> D(N * 4 + Guard * 2);
        for (auto& B : D) B = uint8_t(Rnd.Next());
        for (const TDIBPixelKernels* T : Tables)
            for (size_t Shift : {size_t(0), size_t(1), size_t(3)}) {
                std::vector<uint8_t> A = D, B = D;
                Ref.Fill32(A.data() + Guard - Shift, 0, 0x80FF3366u, N, 1);
                T->Fill32(B.data() + Guard - Shift, 0, 0x80FF3366u, N, 1);
                ASSERT_EQ(0, std::memcmp(A.data(), B.data(), A.size())) << T->Name << " fill " << N << " shift " << Shift;
                // Blends over the result of the fill, not over the random bytes. The comparison
                // just before has shown both buffers to be equal, so a difference after this step
                // comes from the blend.
                Ref.FillBlend32(A.data() + Guard - Shift, 0, 0x12345678u, 77, N, 1);
                T->FillBlend32(B.data() + Guard - Shift, 0, 0x12345678u, 77, N, 1);
                ASSERT_EQ(0, std::memcmp(A.data(), B.data(), A.size())) << T->Name << " blend " << N << " shift " << Shift;
            }
    }
}

// A fill of whole rows is one run over the bitmap's block, whichever way
// its rows go in memory: every pixel, and nothing outside the block.
TEST(DIBDraw, FillOfWholeRowsCoversTheBlockTopDownAndBottomUp)
{
    const int W = 37, H = 29;
    for (const bool BottomUp : {false, true})
        for (const int32_t Opacity : {256, 100}) {
            std::vector<uint8_t> Mem(size_t(W) * H * 4 + Guard * 2, 0xA5);
            uint8_t* Block = Mem.data() + Guard;
            // A bottom-up bitmap is given by its first row, which lies at the highest address: 28
            // rows x 148 bytes = 4144 past the block's start. The stride is then negative and the
            // rows walk back to Block.
            uint8_t* First = BottomUp ? Block + size_t(H - 1) * W * 4 : Block;
            std::unique_ptr<TDIB> D(TDIB::CreateOnMemory(First, W, H, BottomUp ? -W * 4 : W * 4, 32));
            D->FillRect(TRect{0, 0, W, H}, 0xFF204060u, Opacity);
            // The colour in memory order, lowest byte first. Every pixel is the same, so the loop
            // below can go through the block by address and needn't know which way the rows run.
            const uint8_t Want[4] = {0x60, 0x40, 0x20, 0xFF};
            for (size_t I = 0; I < size_t(W) * H * 4; ++I) {
                // At opacity 100 over 0xA5 the lowest byte becomes (96 x 100 + 165 x 156) >> 8 =
                // 138. The sum is cut once, as in the 32-bit case of RefFill.
                const uint8_t E = Opacity >= 256 ? Want[I % 4] : uint8_t((Want[I % 4] * 100 + 0xA5 * 156) >> 8);
                ASSERT_EQ(Block[I], E) << "byte " << I << (BottomUp ? " bottom-up" : " top-down");
            }
            for (size_t I = 0; I < Guard; ++I) {
                ASSERT_EQ(Mem[I], 0xA5);
                ASSERT_EQ(Mem[Mem.size() - 1 - I], 0xA5);
            }
        }
}

// ---- fills -----------------------------------------------------------------

void RefFill(TImage& I, const TRect& R, uint32_t C, int32_t O, int Mode, int Ch)
{
    // The reference for fills. Mode 0 replaces or blends, 1 adds, 2 subtracts, and 3 changes byte
    // Ch alone. Rectangles come in absolute pixels and already clipped, and opacities of zero or
    // less draw nothing in any mode.
    if (O <= 0) return;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        for (int32_t X = R.Left; X < R.Right; ++X) {
            uint8_t* P = I.Px(X, Y);
            for (int K = 0; K < I.Bpp; ++K) {
                const int32_t D = P[K], Cb = Byte(C, K);
                // From opacity 256 on the colour is stored as it is. Below that the depths differ
                // by a rounding step: 24 bits cuts the two products apart and 32 bits cuts their
                // sum. 255 over 1 at opacity 128 gives 127 + 0 = 127 at 24 bits and 32768 >> 8 =
                // 128 at 32 bits.
                if (Mode == 0 && O >= 256) P[K] = uint8_t(Cb);
                else if (Mode == 0 && I.Bpp == 3) P[K] = Clamp(((Cb * O) >> 8) + ((D * (256 - O)) >> 8));
                else if (Mode == 0) P[K] = uint8_t((Cb * O + D * (256 - O)) >> 8);
                else if (Mode == 1 || Mode == 2) {
                    // Here opacity is a factor that may pass 256: 0x20 at 512 becomes 0x40. The
                    // scaled colour is held to 255 first, and the sum or difference is then held
                    // to 0..255.
                    const int64_t S = std::min<int64_t>(255, (int64_t(Cb) * std::min(O, 65535)) >> 8);
                    P[K] = Clamp(Mode == 1 ? D + S : D - S);
                } else if (K == Ch) {
                    // The channel mode blends and doesn't scale, so the opacity stops at 256;
                    // beyond it the weight of the old value would turn negative.
                    const int32_t Oc = std::min(O, 256);
                    P[K] = I.Bpp == 3 ? Clamp(((Cb * Oc) >> 8) + ((D * (256 - Oc)) >> 8))
                                      : uint8_t((Cb * Oc + D * (256 - Oc)) >> 8);
                }
            }
        }
}

TEST(DIBDraw, FillRectMatchesTheFormulasInEveryModeAndDepth)
{
    // Beside the plain values this has opacities at and above full, zero and negative ones, where
    // the modes part: 1000 is a plain store in mode 0 but a factor of almost 4 in modes 1 and 2.
    const int32_t Opacities[] = {256, 1000, 128, 1, 255, 0, -5, 77, 70000};
    for (uint32_t Seed = 1; Seed <= 300; ++Seed) {
        TTestRandom Rnd(Seed);
        const int32_t Bpp = Rnd.Next() % 2 ? 4 : 3;
        TImage Img(1 + Rnd.Next() % 37, 1 + Rnd.Next() % 9, Bpp, Rnd);
        TImage Ref = Img;
        auto D = Img.Dib();
        int32_t OX, OY;
        const TRect K = Place(*D, Rnd, OX, OY);
        const int Mode = Rnd.Next() % 4;
        const int Ch = Rnd.Next() % Bpp;
        D->SetPixelMode(uint8_t(Mode));
        D->ChannelIndex = Ch;
        const TRect R = RandomRect(Rnd, Img.W, Img.H);
        const uint32_t C = Rnd.Next();
        const int32_t O = Opacities[Rnd.Next() % 9];
        // FillRect gets the rectangle relative to the origin and unclipped, so the bitmap has to
        // do the clipping itself. The reference gets the same rectangle in absolute pixels, cut by
        // Intersect.
        D->FillRect(TRect{R.Left - OX, R.Top - OY, R.Right - OX, R.Bottom - OY}, C, O);
        RefFill(Ref, Intersect(R, K), C, O, Mode, Ch);
        ASSERT_EQ(Ref.Buf, Img.Buf) << "seed " << Seed << " mode " << Mode << " opacity " << O << " bpp " << Bpp;
    }
}

TEST(DIBDraw, FillRectEdgeCases)
{
    struct Case { int32_t Bpp; uint32_t Pixel, C; int32_t O; int Mode, Ch; uint32_t Expected; };
    const Case Cases[] = {
        {4, 0x00000000, 0xFFFF0000, 128, 0, 0, 0x7F7F0000},   // red and alpha 127
        {3, 0x1E140A, 0x000000FF, 128, 0, 0, 0x0F0A84},       // terms truncated apart: 127 + 5
        {4, 0x12345678, 0xAABBCCDD, 256, 0, 0, 0xAABBCCDD},
        {4, 0x12345678, 0xAABBCCDD, 1000, 0, 0, 0xAABBCCDD},
        {4, 0x12345678, 0xAABBCCDD, 0, 0, 0, 0x12345678},
        {4, 0x12345678, 0xAABBCCDD, -5, 0, 0, 0x12345678},
        {4, 0x10101010, 0x00FF0000, 128, 3, 1, 0x10100810},   // only green: (0 + 16 x 128) shr 8
        {4, 0xF0F0F0F0, 0x20202020, 256, 1, 0, 0xFFFFFFFF},
        {4, 0x10101010, 0x20202020, 512, 2, 0, 0x00000000},   // scaled colour 0x40
        {3, 0x101010, 0x40404040, 128, 1, 0, 0x303030},
    };
    for (const Case& T : Cases) {
        // Four bytes with a stride of 4 even at 24 bits, so one array serves both depths. Only the
        // pixel's own bytes are read back, and the expected value is masked to match.
        uint8_t Px[4];
        std::memcpy(Px, &T.Pixel, 4);
        std::unique_ptr<TDIB> D(TDIB::CreateOnMemory(Px, 1, 1, 4, T.Bpp * 8));
        D->SetPixelMode(uint8_t(T.Mode));
        D->ChannelIndex = T.Ch;
        D->FillRect(TRect{0, 0, 1, 1}, T.C, T.O);
        uint32_t Got = 0;
        std::memcpy(&Got, Px, T.Bpp);
        EXPECT_EQ(Got, T.Expected & (T.Bpp == 3 ? 0xFFFFFF : 0xFFFFFFFF)) << std::hex << T.C << " " << std::dec << T.O;
    }
}

TEST(DIBDraw, FramesAreTheirBands)
{
    // Thickness 3 on 4 x 4: the bands overlap, and overlapped pixels blend twice.
    TDIB D(6, 6, 32, true);
    D.FillRect(TRect{0, 0, 6, 6}, 0, 256);
    D.FillFrame(TRect{1, 1, 5, 5}, 0xFF000000, 128, 3);
    struct P { int32_t X, Y; uint32_t A; };
    // Top and bottom bands overlap in rows 2..3; left and right bands are empty (Top + T >= Bottom - T).
    const P Expect[] = {{0, 0, 0}, {1, 1, 0x7F}, {4, 1, 0x7F}, {1, 2, 0xBF}, {2, 3, 0xBF}, {1, 4, 0x7F}, {5, 5, 0}};
    for (const P& E : Expect) EXPECT_EQ(D.GetPixel(E.X, E.Y) >> 24, E.A) << E.X << "," << E.Y;

    TDIB F(5, 5, 32, true);
    F.FillRect(TRect{0, 0, 5, 5}, 0, 256);
    F.FillFramed(TRect{0, 0, 5, 5}, 0x11, 0x22, 256, 1);
    EXPECT_EQ(F.GetPixel(0, 0), 0x11u);
    EXPECT_EQ(F.GetPixel(4, 2), 0x11u);
    EXPECT_EQ(F.GetPixel(2, 2), 0x22u);
    F.Draw3DFrame(TRect{0, 0, 5, 5}, 0x33, 0x44, 256);
    EXPECT_EQ(F.GetPixel(3, 0), 0x33u);   // top row stops one short
    EXPECT_EQ(F.GetPixel(4, 0), 0x44u);   // right column starts at the top
    EXPECT_EQ(F.GetPixel(0, 4), 0x44u);   // bottom row spans the width
    EXPECT_EQ(F.GetPixel(0, 3), 0x33u);
}

// ---- pixel procedures ------------------------------------------------------

TEST(DIBDraw, PixelProceduresInEveryMode)
{
    for (uint32_t Seed = 1; Seed <= 400; ++Seed) {
        TTestRandom Rnd(Seed);
        const int32_t Bpp = Rnd.Next() % 2 ? 4 : 3;
        TImage Img(3, 2, Bpp, Rnd);
        TImage Ref = Img;
        auto D = Img.Dib();
        const int Mode = Rnd.Next() % 4, Ch = Rnd.Next() % Bpp;
        D->SetPixelMode(uint8_t(Mode));
        D->ChannelIndex = Ch;
        const uint32_t C = Rnd.Next();
        // From 0 to 256 inclusive, so both ends of the blend are met: 0 keeps the pixel and 256
        // gives the full colour.
        const int32_t A = Rnd.Next() % 257;
        const bool Blend = Rnd.Next() % 2;
        uint32_t Before = 0;
        // Before starts at zero and takes only the pixel's bytes, so at 24 bits the top byte
        // GetPixel must return is 0.
        std::memcpy(&Before, Ref.Px(1, 1), Bpp);
        EXPECT_EQ(D->GetPixel(1, 1), Before);
        if (Blend) D->BlendPixel(1, 1, C, A);
        else D->SetPixel(1, 1, C);
        uint8_t* P = Ref.Px(1, 1);
        for (int K = 0; K < Bpp; ++K) {
            const int32_t p = P[K], c = Byte(C, K);
            if (!Blend) {
                if (Mode == 0) P[K] = uint8_t(c);
                if (Mode == 1) P[K] = Clamp(p + c);
                if (Mode == 2) P[K] = Clamp(p - c);
                if (Mode == 3 && K == Ch) P[K] = uint8_t(c);
            } else {
                // The difference can be negative, and it is rounded down and not toward zero: p =
                // 1, c = 0, A = 1 gives 1 + floor(-1 / 256) = 0, where truncation would keep 1.
                if (Mode == 0) P[K] = Clamp(p + FloorShr8(int64_t(c - p) * A));
                if (Mode == 1) P[K] = Clamp(p + ((c * A) >> 8));
                if (Mode == 2) P[K] = Clamp(p - ((c * A) >> 8));
                if (Mode == 3 && K == Ch) {
                    // Subtracting the quotient rounded up is the same as adding the opposite one
                    // rounded down, so the chosen channel ends with the value mode 0 would give: p
                    // = 1, c = 0, A = 1 again ends at 0.
                    const int64_t X = int64_t(A) * (p - c);   // p - ceil(X / 256)
                    P[K] = Clamp(p - (X >= 0 ? (X + 255) / 256 : -((-X) / 256)));
                }
            }
        }
        ASSERT_EQ(Ref.Buf, Img.Buf) << "seed " << Seed;
    }
    uint8_t Px[8] = {};
    std::unique_ptr<TDIB> D(TDIB::CreateOnMemory(Px, 2, 1, 8, 32));
    D->SetClipRect(TRect{0, 0, 1, 1});
    // PutPixel is held to the clip, so this write to the second pixel must be dropped while the
    // next one, inside the clip, goes through.
    D->PutPixel(1, 0, 0xFFFFFFFF);
    D->PutPixel(0, 0, 0x01020304);
    EXPECT_EQ(D->GetPixel(1, 0), 0u);
    EXPECT_EQ(D->GetPixel(0, 0), 0x01020304u);
}

// ---- bitmap to bitmap ------------------------------------------------------

// The clip of bitmap-to-bitmap operations, in absolute destination coordinates.
bool RefClip(const TRect& K, int32_t& X, int32_t& Y, TRect& S)
{
    // What is cut from the destination's left or top moves the source's corner by the same amount.
    // This comes before the right and bottom cuts, which use the new corner. With X = -5, a source
    // of 0..20 and a clip of 0..10, S.Left becomes 5, X becomes 0 and S.Right becomes 10 + 5 - 0 =
    // 15. All three arguments are changed even when the result is false.
    if (X < K.Left) { S.Left += K.Left - X; X = K.Left; }
    if (Y < K.Top) { S.Top += K.Top - Y; Y = K.Top; }
    if (X + S.Width() > K.Right) S.Right = K.Right + S.Left - X;
    if (Y + S.Height() > K.Bottom) S.Bottom = K.Bottom + S.Top - Y;
    return S.Left < S.Right && S.Top < S.Bottom;
}

struct TPair {
    // The order of the members matters. Ref copies Dst and so has to be built after it, and the
    // bitmaps below are destroyed before the images whose memory they draw into.
    TImage Src, Dst, Ref;
    std::unique_ptr<TDIB> S, D;
    int32_t OX, OY, X, Y;   // destination origin; X, Y absolute
    TRect Rect, Clip;       // source rectangle (source origin 0), destination clip
    TPair(TTestRandom& Rnd, int32_t SB, int32_t DB)
        : Src(1 + Rnd.Next() % 30, 1 + Rnd.Next() % 8, SB, Rnd), Dst(1 + Rnd.Next() % 30, 1 + Rnd.Next() % 8, DB, Rnd),
          Ref(Dst)
    {
        S = Src.Dib();
        D = Dst.Dib();
        Clip = Place(*D, Rnd, OX, OY);
        const int32_t L = Rnd.Next() % Src.W, T = Rnd.Next() % Src.H;
        // The rectangle has at least one pixel and stays inside the source: for a width of 10 and
        // L = 7 the right edge is 8, 9 or 10. Only the destination therefore needs clipping in the
        // reference.
        Rect = TRect{L, T, L + 1 + int32_t(Rnd.Next() % (Src.W - L)), T + 1 + int32_t(Rnd.Next() % (Src.H - T))};
        // X runs from -6 to Dst.W + 1 and Y alike, so the picture can hang over any side or miss
        // the destination altogether.
        X = int32_t(Rnd.Next() % (Dst.W + 8)) - 6;
        Y = int32_t(Rnd.Next() % (Dst.H + 8)) - 6;
    }
    // Calls Op(S') for each clipped pixel pair (source pixel, reference pixel).
    template <class F>
    void ForEach(F Op)
    {
        // Works on copies because RefClip changes its arguments; the members stay as they were
        // handed to the bitmap. If nothing is left after clipping, Op isn't called and Ref must
        // equal the untouched destination.
        int32_t X2 = X, Y2 = Y;
        TRect R = Rect;
        if (!RefClip(Clip, X2, Y2, R)) return;
        for (int32_t J = 0; J < R.Height(); ++J)
            for (int32_t I = 0; I < R.Width(); ++I) Op(Src.Px(R.Left + I, R.Top + J), Ref.Px(X2 + I, Y2 + J));
    }
};

TEST(DIBDraw, CopyToBetweenDepths)
{
    const int32_t Depths[][2] = {{4, 4}, {3, 3}, {4, 3}, {3, 4}, {1, 1}};
    for (uint32_t Seed = 1; Seed <= 300; ++Seed) {
        TTestRandom Rnd(Seed);
        // Depths are in bytes a pixel. The seed picks the pair in turn, so 300 seeds give each
        // pair 60 runs.
        const auto& Dp = Depths[Seed % 5];
        TPair T(Rnd, Dp[0], Dp[1]);
        T.S->CopyTo(*T.D, T.X - T.OX, T.Y - T.OY, T.Rect);
        T.ForEach([&](const uint8_t* S, uint8_t* D) {
            // Copies the bytes both depths have. From 32 to 24 bits the alpha is dropped, and from
            // 24 to 32 bits it is set to opaque just below.
            for (int K = 0; K < std::min(Dp[0], Dp[1]); ++K) D[K] = S[K];
            if (Dp[0] == 3 && Dp[1] == 4) D[3] = 255;
        });
        ASSERT_EQ(T.Ref.Buf, T.Dst.Buf) << "seed " << Seed;
    }
}

TEST(DIBDraw, CopyToClipsTheDestinationPoint)
{
    TDIB S(20, 10, 32, true), D(30, 12, 32, true);
    // Every column holds its own number as colour, so a pixel read from the destination tells
    // which source column it came from.
    for (int32_t X = 0; X < 20; ++X) S.FillRect(TRect{X, 0, X + 1, 10}, 0xFF000000u | uint32_t(X), 256);
    D.FillRect(TRect{0, 0, 30, 12}, 0, 256);
    S.CopyTo(D, -5, 1, TRect{0, 0, 20, 10});
    EXPECT_EQ(D.GetPixel(0, 1), 0xFF000005u);   // source column 5 lands at 0
    EXPECT_EQ(D.GetPixel(14, 1), 0xFF000013u);
    EXPECT_EQ(D.GetPixel(15, 1), 0u);
    EXPECT_EQ(D.GetPixel(0, 0), 0u);
    // The last two numbers are a size here, not an edge: columns 2, 3 and 4 land at 20, 21 and 22,
    // and 23 stays empty.
    S.CopyRectTo(D, 20, 0, TRect{2, 0, 3, 2});   // (Left, Top, Width, Height)
    EXPECT_EQ(D.GetPixel(22, 1), 0xFF000004u);
    EXPECT_EQ(D.GetPixel(23, 1), 0u);
}

TEST(DIBDraw, BlendToMatchesTheFormulas)
{
    // The sign picks the formula. Positive opacities lay a premultiplied source over the
    // destination, with 256 and more as full; negative ones move the destination toward the source
    // by -O / 256, and beyond -256 they overshoot: 200 onto 100 at -1000 gives 100 + 390, held to
    // 255.
    const int32_t Opacities[] = {256, 300, 128, 1, 255, -128, -1, -256, -1000, 0};
    for (uint32_t Seed = 1; Seed <= 400; ++Seed) {
        TTestRandom Rnd(Seed);
        TPair T(Rnd, 4, 4);
        const int32_t O = Opacities[Rnd.Next() % 10];
        T.S->BlendTo(*T.D, T.X - T.OX, T.Y - T.OY, T.Rect, O);
        if (O != 0)
            T.ForEach([&](const uint8_t* S, uint8_t* D) {
                int32_t s[4];
                // For a partial opacity all four bytes are scaled first, the alpha too. The weight
                // of the destination must use this scaled alpha, so the loop has to finish before
                // the next one starts.
                for (int K = 0; K < 4; ++K) s[K] = O > 0 && O < 256 ? (S[K] * O) >> 8 : S[K];
                for (int K = 0; K < 4; ++K) {
                    if (O > 0) D[K] = Clamp(s[K] + (((D[K] + 1) * (255 - s[3])) >> 8));
                    else D[K] = Clamp(D[K] + FloorShr8(int64_t(s[K] - D[K]) * -O));
                }
            });
        ASSERT_EQ(T.Ref.Buf, T.Dst.Buf) << "seed " << Seed << " opacity " << O;
    }
}

// A blend of whole rows between two bitmaps laid out alike is one run over
// their blocks, whichever way the rows go: every pixel by the formula, and
// nothing outside the blocks.
TEST(DIBDraw, BlendOfWholeRowsCoversTheBlockTopDownAndBottomUp)
{
    const int W = 37, H = 29;
    for (const bool BottomUp : {false, true})
        for (const int32_t O : {256, 128, -100}) {
            std::vector<uint8_t> SMem(size_t(W) * H * 4 + Guard * 2), DMem(SMem.size(), 0xA5);
            TTestRandom Rnd(uint32_t(W * H + O));
            for (auto& B : SMem) B = uint8_t(Rnd.Next());
            // Runs over the pixels only and leaves the source's guards random. The kinds matter to
            // the positive opacities, where an opaque pixel replaces the destination and an empty
            // one has to leave it exactly as it was.
            for (size_t I = Guard; I + 4 <= Guard + size_t(W) * H * 4; I += 4) {
                const uint32_t Kind = Rnd.Next() % 3;   // opaque, empty and translucent pixels
                if (Kind == 0) SMem[I + 3] = 255;
                if (Kind == 1) std::memset(&SMem[I], 0, 4);
            }
            // The blend works in place, so the expected bytes have to come from this copy.
            const std::vector<uint8_t> Before = DMem;
            // Both bitmaps go the same way in memory, so equal offsets from the blocks hold
            // matching pixels in either direction and the check can go by address.
            auto Make = [&](std::vector<uint8_t>& Mem) {
                uint8_t* Block = Mem.data() + Guard;
                return std::unique_ptr<TDIB>(TDIB::CreateOnMemory(BottomUp ? Block + size_t(H - 1) * W * 4 : Block, W,
                                                                  H, BottomUp ? -W * 4 : W * 4, 32));
            };
            auto S = Make(SMem), D = Make(DMem);
            S->BlendTo(*D, 0, 0, TRect{0, 0, W, H}, O);
            for (size_t I = Guard; I < Guard + size_t(W) * H * 4; I += 4) {
                const uint8_t* Sp = &SMem[I];
                int32_t s[4];
                for (int K = 0; K < 4; ++K) s[K] = O > 0 && O < 256 ? (Sp[K] * O) >> 8 : Sp[K];
                for (int K = 0; K < 4; ++K) {
                    const int32_t Dk = Before[I + size_t(K)];
                    // With an empty source the positive formula must return the destination
                    // itself: (165 + 1) x 255 >> 8 = 165.
                    const uint8_t E = O > 0 ? Clamp(s[K] + (((Dk + 1) * (255 - s[3])) >> 8))
                                            : Clamp(Dk + FloorShr8(int64_t(s[K] - Dk) * -O));
                    ASSERT_EQ(DMem[I + size_t(K)], E) << "byte " << I - Guard + size_t(K) << " opacity " << O
                                                      << (BottomUp ? " bottom-up" : " top-down");
                }
            }
            for (size_t I = 0; I < Guard; ++I) {
                ASSERT_EQ(DMem[I], 0xA5);
                ASSERT_EQ(DMem[DMem.size() - 1 - I], 0xA5);
            }
        }
}

TEST(DIBDraw, BlendToEdgeCases)
{
    struct Case { uint32_t S, D; int32_t O; uint32_t Expected; };
    const Case Cases[] = {
        {0x00000000, 0x80FF7F01, 256, 0x80FF7F01},   // empty source leaves the destination
        {0xFF102030, 0x80FF7F01, 256, 0xFF102030},   // opaque source replaces it
        {0x000000C8, 0x00000064, -128, 0x00000096},  // 200 onto 100: 150
        {0x00000064, 0x000000C8, -128, 0x00000096},  // 100 onto 200: 150 (floor of -50)
    };
    for (const Case& C : Cases) {
        uint32_t S = C.S, D = C.D;
        // The two locals are the bitmaps' memory, so the result is read from D directly, without
        // going through GetPixel.
        std::unique_ptr<TDIB> Src(TDIB::CreateOnMemory(&S, 1, 1, 4, 32)), Dst(TDIB::CreateOnMemory(&D, 1, 1, 4, 32));
        Src->BlendTo(*Dst, 0, 0, TRect{0, 0, 1, 1}, C.O);
        EXPECT_EQ(D, C.Expected) << std::hex << C.S << " on " << C.D;
    }
    // The reason for the + 1 in the over formula: it makes a weight of 255 keep every value,
    // though the division is by 256.
    for (uint32_t V = 0; V < 256; ++V) EXPECT_EQ(((V + 1) * 255) >> 8, V);
}

// Adding half the divisor before dividing rounds to nearest: 200 x 130 / 255 = 101.96 becomes
// 52255 / 510 = 102. A tie can't occur, because 255 is odd.
unsigned M255(unsigned X, unsigned W) { return (X * W * 2 + 255) / 510; }   // round(X W / 255), no halves

TEST(DIBDraw, ComposeToIsConstantAlphaOver)
{
    for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
        TTestRandom Rnd(Seed);
        const int32_t Bpp = Seed % 2 ? 4 : 3;
        TPair T(Rnd, Bpp, Bpp);
        // From -20 to 379. Zero and less must leave the destination alone, and more than 255
        // counts as 255, which is full here; BlendTo counts to 256.
        const int32_t O = int32_t(Rnd.Next() % 400) - 20;
        T.S->ComposeTo(*T.D, T.X - T.OX, T.Y - T.OY, T.Rect, O);
        if (O > 0) {
            const unsigned A = std::min(O, 255);
            T.ForEach([&](const uint8_t* S, uint8_t* D) {
                for (int K = 0; K < Bpp; ++K) D[K] = uint8_t(std::min(255u, M255(S[K], A) + M255(D[K], 255 - A)));
            });
        }
        ASSERT_EQ(T.Ref.Buf, T.Dst.Buf) << "seed " << Seed;
    }
}

TEST(DIBDraw, ComposeMaskedToUsesTheOperatorForTheAlphaKind)
{
    for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
        TTestRandom Rnd(Seed);
        TPair T(Rnd, 4, 4);
        // Large enough for every position read: the start at 6, 6 plus a first picture of at most
        // 30 x 8 ends at 36, 14.
        TImage Second(40, 16, 4, Rnd);
        auto Sec = Second.Dib();
        const bool Premul = Rnd.Next() % 2;
        T.S->Premultiplied = Premul;
        const unsigned A1 = Rnd.Next() % 256, A2 = Rnd.Next() % 256;
        const int32_t SX = 6, SY = 6;
        T.S->ComposeMaskedTo(*Sec, SX, SY, *T.D, T.X - T.OX, T.Y - T.OY, T.Rect, 0, int32_t(A1), int32_t(A2));
        int32_t X2 = T.X, Y2 = T.Y;
        TRect R = T.Rect;
        if (RefClip(T.Clip, X2, Y2, R)) {
            // Cutting the destination on the left or top moves the second source by the same
            // amount, so both sources stay in step with the destination.
            const int32_t BX = SX + (X2 - T.X), BY = SY + (Y2 - T.Y);
            // Over: straight alpha weights (a1, m(255 - a1, a2)); premultiplied (255, 255 - a1).
            const unsigned WA = Premul ? 255 : A1, WB = Premul ? 255 - A1 : M255(255 - A1, A2);
            for (int32_t J = 0; J < R.Height(); ++J)
                for (int32_t I = 0; I < R.Width(); ++I) {
                    const uint8_t* A = T.Src.Px(R.Left + I, R.Top + J);
                    const uint8_t* B = Second.Px(BX + I, BY + J);
                    uint8_t* D = T.Ref.Px(X2 + I, Y2 + J);
                    // The sum has to be held to 255, because the premultiplied weights can add up
                    // to more: with 255 in both sources and A1 = 100 it would be 255 + 155.
                    for (int K = 0; K < 4; ++K) D[K] = uint8_t(std::min(255u, M255(A[K], WA) + M255(B[K], WB)));
                }
        }
        ASSERT_EQ(T.Ref.Buf, T.Dst.Buf) << "seed " << Seed;
    }
}

TEST(DIBDraw, CopyWithBorderReplicatesOrZeroes)
{
    TTestRandom Rnd(7);
    for (int32_t Bpp : {3, 4})
        for (bool Replicate : {false, true}) {
            TImage Src(5, 4, Bpp, Rnd), Dst(12, 10, Bpp, Rnd);
            TImage Ref = Dst;
            auto S = Src.Dib(), D = Dst.Dib();
            const TRect Border{1, 2, 3, 1};
            S->CopyWithBorder(*D, 4, 3, TRect{1, 1, 4, 3}, Border, Replicate);
            // The 3 x 2 source rectangle placed at 4, 3 with borders of 1, 2, 3 and 1 (left, top,
            // right, bottom) covers columns 3 to 9 and rows 1 to 5. What lies outside must keep
            // its random bytes.
            for (int32_t Y = 1; Y < 6; ++Y)
                for (int32_t X = 3; X < 10; ++X) {
                    // A border pixel takes the nearest pixel of the source rectangle, not of the
                    // whole bitmap: X = 9 gives 5, held to 2, plus 1, which is column 3.
                    const int32_t SX = std::clamp(X - 4, 0, 2) + 1, SY = std::clamp(Y - 3, 0, 1) + 1;
                    const bool Inside = X >= 4 && X < 7 && Y >= 3 && Y < 5;
                    for (int K = 0; K < Bpp; ++K)
                        Ref.Px(X, Y)[K] = Inside || Replicate ? Src.Px(SX, SY)[K] : 0;
                }
            EXPECT_EQ(Ref.Buf, Dst.Buf) << Bpp << " " << Replicate;
        }
}

// ---- one-bitmap operations -------------------------------------------------

TEST(DIBDraw, PerPixelAdjustmentsMatchTheFormulas)
{
    const float Factors[] = {0.5f, 2.0f, 1.0f, 0.3f, 3.7f, 0.0f};
    for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
        TTestRandom Rnd(Seed);
        const int32_t Bpp = Seed % 3 ? 4 : 3;
        TImage Img(1 + Rnd.Next() % 20, 1 + Rnd.Next() % 6, Bpp, Rnd);
        TImage Ref = Img;
        auto D = Img.Dib();
        int32_t OX, OY;
        const TRect K = Place(*D, Rnd, OX, OY);
        const TRect R = RandomRect(Rnd, Img.W, Img.H), C = Intersect(R, K);
        const TRect Rel{R.Left - OX, R.Top - OY, R.Right - OX, R.Bottom - OY};
        // 24-bit images get MultiplyRect only, since the other two operations work on the alpha
        // byte.
        const int Op = Rnd.Next() % (Bpp == 4 ? 3 : 1);
        const float F = Factors[Rnd.Next() % 6];
        if (Op == 0) D->MultiplyRect(Rel, F);
        if (Op == 1) D->SetOpaque(Rel);
        if (Op == 2) {
            // Premultiply takes a rectangle inside the bitmap.
            const TRect In = Intersect(R, TRect{0, 0, Img.W, Img.H});
            if (In.Left < In.Right && In.Top < In.Bottom) {
                // The rectangle is cut to the bitmap beforehand, and the reference doesn't apply
                // the clip K: this operation changes pixels outside the clip as well.
                D->Premultiply(TRect{In.Left - OX, In.Top - OY, In.Right - OX, In.Bottom - OY});
                for (int32_t Y = In.Top; Y < In.Bottom; ++Y)
                    for (int32_t X = In.Left; X < In.Right; ++X)
                        for (int Ch = 0; Ch < 3; ++Ch) Ref.Px(X, Y)[Ch] = uint8_t(M255(Ref.Px(X, Y)[Ch], Ref.Px(X, Y)[3]));
            }
        }
        if (Op != 2)
            for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
                for (int32_t X = C.Left; X < C.Right; ++X) {
                    uint8_t* P = Ref.Px(X, Y);
                    if (Op == 1) P[3] = 255;
                    else if (Bpp == 4) {
                        // The factor in 256ths: 0.3 gives 76.8, rounded to 77, and 3.7 gives 947.
                        // The product is cut and held to 255, and alpha is scaled like the
                        // colours.
                        const int32_t V = int32_t(std::nearbyint(F * 256.0));
                        for (int Ch = 0; Ch < 4; ++Ch) P[Ch] = Clamp((P[Ch] * V) >> 8);
                    } else {
                        // 24 bits: the factor reduced to a byte, rounded product (halves to even).
                        int32_t V = int32_t(std::nearbyint(F * 256.0)), N = 0;
                        // Each halving is made good by one bit less in the shift below. A factor
                        // of 2 goes 512, 256, 128 with N = 2, and P x 128 / 64 is exact. 3.7 loses
                        // some: 947 ends as 236, so it acts as 236 / 64 = 3.6875. At 0.5 ties go
                        // to even: 5 gives 2 and 7 gives 4.
                        while (V > 255) { V /= 2; ++N; }
                        for (int Ch = 0; Ch < 3; ++Ch)
                            P[Ch] = Clamp(int64_t(std::nearbyint(std::ldexp(double(P[Ch] * V), -(8 - N)))));
                    }
                }
        ASSERT_EQ(Ref.Buf, Img.Buf) << "seed " << Seed << " op " << Op;
    }
}

TEST(DIBDraw, MultiplyAndUnpremultiplyEdgeCases)
{
    uint8_t Px[4] = {255, 100, 3, 255};
    std::unique_ptr<TDIB> D(TDIB::CreateOnMemory(Px, 1, 1, 4, 32));
    D->MultiplyRect(TRect{0, 0, 1, 1}, 0.5f);
    EXPECT_EQ(Px[0], 127);
    EXPECT_EQ(Px[3], 127);
    // Starts from the truncated values of the first call, so 255 comes back as 254 while 100 is
    // restored. The third call, on 254, runs into the limit of 255.
    D->MultiplyRect(TRect{0, 0, 1, 1}, 2.0f);
    EXPECT_EQ(Px[0], 254);
    EXPECT_EQ(Px[1], 100);
    D->MultiplyRect(TRect{0, 0, 1, 1}, 2.0f);
    EXPECT_EQ(Px[0], 255);

    // Three pixels with alpha 0, 255 and 128. The first two must stay as they are, so alpha 0
    // causes no division. In the third, 50 x 255 / 128 = 99.6 comes out as 99.
    uint8_t U[12] = {10, 20, 30, 0, 10, 20, 30, 255, 50, 50, 50, 128};
    std::unique_ptr<TDIB> E(TDIB::CreateOnMemory(U, 3, 1, 12, 32));
    E->Unpremultiply(TRect{0, 0, 3, 1});
    const uint8_t Want[12] = {10, 20, 30, 0, 10, 20, 30, 255, 99, 99, 99, 128};
    EXPECT_EQ(0, std::memcmp(U, Want, 12));
}

TEST(DIBDraw, BoxBlurAveragesInsideTheRectangle)
{
    TTestRandom Rnd(11);
    TImage Img(9, 7, 4, Rnd);
    TImage Ref = Img;
    auto D = Img.Dib();
    D->BoxBlur(TRect{0, 0, 9, 7}, 10, 3, 0, 0);   // mask wider than the bitmap: nothing
    EXPECT_EQ(Ref.Buf, Img.Buf);
    // Only pixels whose whole 3 x 3 mask lies in the rectangle are written: of columns 1 to 7 and
    // rows 1 to 5 these are columns 2 to 6 and rows 2 to 4. The rim keeps its values.
    D->BoxBlur(TRect{1, 1, 8, 6}, 3, 3, 1, 1);
    // The sums must read unblurred pixels, and Ref is overwritten as the loop goes, so they come
    // from this copy.
    TImage Orig = Ref;
    for (int32_t Y = 2; Y < 5; ++Y)
        for (int32_t X = 2; X < 7; ++X)
            for (int K = 0; K < 4; ++K) {
                int32_t Sum = 0;
                for (int32_t J = -1; J <= 1; ++J)
                    for (int32_t I = -1; I <= 1; ++I) Sum += Orig.Px(X + I, Y + J)[K];
                // The nearest whole average; a ninth can't fall on a half, so there are no ties.
                Ref.Px(X, Y)[K] = uint8_t(std::nearbyint(Sum / 9.0));
            }
    EXPECT_EQ(Ref.Buf, Img.Buf);
}

TEST(DIBDraw, ResampleWithBorderKeepsTheInterior)
{
    TTestRandom Rnd(3);
    TDIB S(10, 10, 32, true);
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 10; ++X) S.SetPixel(X, Y, Rnd.Next());
    // Every mode is run with and without the replicated border, flag 0x20000. The flag may change
    // only pixels whose filter reaches past the source.
    for (int32_t Mode : {1, 8, 16}) {
        TDIB A(20, 20, 32, true), B(20, 20, 32, true);
        A.FillRect(TRect{0, 0, 20, 20}, 0, 256);
        B.FillRect(TRect{0, 0, 20, 20}, 0, 256);
        S.Resample(A, TRect{0, 0, 10, 10}, TRect{0, 0, 20, 20}, 2, 2, 0, 0, Mode);
        S.Resample(B, TRect{0, 0, 10, 10}, TRect{0, 0, 20, 20}, 2, 2, 0, 0, Mode | 0x20000);
        // Lanczos taps reach three source pixels: the interior is what neither border reaches.
        const int32_t In = Mode == 16 ? 6 : 0;
        for (int32_t Y = In; Y < 20 - In; ++Y)
            for (int32_t X = In; X < 20 - In; ++X)
                ASSERT_EQ(A.GetPixel(X, Y), B.GetPixel(X, Y)) << Mode << " at " << X << "," << Y;
        if (Mode == 1) {
            EXPECT_EQ(A.GetPixel(19, 19), S.GetPixel(9, 9));
        }
    }
    // A zero border darkens Lanczos edges; a replicated one does not.
    TDIB Flat(10, 10, 32, true), Z(20, 20, 32, true), R(20, 20, 32, true);
    Flat.FillRect(TRect{0, 0, 10, 10}, 0xFFFFFFFF, 256);
    Flat.Resample(Z, TRect{0, 0, 10, 10}, TRect{0, 0, 20, 20}, 2, 2, 0, 0, 16 | 0x10000);
    Flat.Resample(R, TRect{0, 0, 10, 10}, TRect{0, 0, 20, 20}, 2, 2, 0, 0, 16 | 0x20000);
    // With zeros beyond the edge, flag 0x10000, an all-white picture gets a darker corner.
    // Replicating the edge must give back pure white.
    EXPECT_LT(Z.GetPixel(0, 0) & 0xFF, 0xF0u);
    EXPECT_EQ(R.GetPixel(0, 0), 0xFFFFFFFFu);
}

// ---- colour functions ------------------------------------------------------

TEST(DIBColors, ChannelFunctions)
{
    GeometryStartup();
    struct Case { uint32_t Got, Expected; };
    // Red is the low byte in these colours, as Luma's weight for 0xFF and hue 0 show. HSLToColor
    // takes lightness before saturation, so 0.5, 0.25, 0 is the grey 0x40. ColorLerp gives its
    // first colour at 256 and its second at 0, and keeps the second's top byte throughout.
    // ScaleColor scales the top byte too, and ScaleColorRGB leaves it.
    const Case Cases[] = {
        {ChannelAdd(0xAA808080, 200), 0xAAFFFFFF},
        {ChannelAdd(0xAA808080, -200), 0xAA000000},
        {ChannelAdd(0x00102030, 0x10005), 0x00152535},   // only the low 16 bits count
        {ChannelAdd(0x00102030, 0xFFFF), 0x000F1F2F},    // -1
        {ScaleColor(0x80402010, 512), 0xFF804020},
        {ScaleColor(0x80402010, 0x10080), 0x40201008},   // F as 16 bits: 128
        {ScaleColorRGB(0x80402010, 512), 0x80804020},
        {ColorLerp(0x00FFFFFF, 0xFF000000, 128), 0xFF7F7F7F},
        {ColorLerp(0x11223344, 0x55667788, 0), 0x55667788},
        {ColorLerp(0x11223344, 0x55667788, 256), 0x55223344},
        {ColorLerp(0x00000000, 0x00000001, 1), 0x00000000},   // floor(-1/256) = -1
        {Luma(0x000000FF), (255u * 19595) >> 16},
        {Luma(0x00FFFFFF), 255u},
        {HSLToColor(0, 0.5, 1), 0x000000FF},
        {HSLToColor(1.0 / 3, 0.5, 1), 0x0000FF00},
        {HSLToColor(0.5, 0.25, 0), 0x00404040},
        {uint32_t(ClampByte(-256)), 0}, {uint32_t(ClampByte(512)), 255}, {uint32_t(ClampByte(77)), 77},
    };
    for (size_t I = 0; I < sizeof(Cases) / sizeof(Cases[0]); ++I)
        EXPECT_EQ(Cases[I].Got, Cases[I].Expected) << "case " << I << std::hex << " got " << Cases[I].Got;
    EXPECT_DOUBLE_EQ(InvSqrt2 * InvSqrt2, 0.5000000000000001);
    EXPECT_NEAR(SqrtHalf, 0.70710678, 1e-8);
    EXPECT_NEAR(InvTwoSqrtHalf, 0.70710678, 1e-8);
    EXPECT_NEAR(InvSqrt3, 0.57735027, 1e-8);
}

TEST(DIBColors, ShadesSchemesAndHSL)
{
    uint32_t Dark, Light;
    // v = 100 x 255 x 65536 / 2^24 = 99.6 -> 100
    const float V = ShadePair(0x00FFFFFF, Dark, Light, 100);
    EXPECT_NEAR(V, 99.6f, 0.01f);
    // 255 less the rounded shade of 100 is 155 = 0x9B. The light colour would pass 255 and stays
    // there.
    EXPECT_EQ(Dark, 0x009B9B9Bu);
    EXPECT_EQ(Light, 0x00FFFFFFu);
    TColorScheme S;
    SetScheme(S, 0x00808080, 64);
    EXPECT_EQ(S.Dark, ChannelAdd(0x808080, -RoundEven(S.Factor)));
    // The shade is a signed share of the scheme's factor: 1 gives the light colour, and -0.5
    // darkens by half the factor.
    EXPECT_EQ(SchemeShade(S, 1), S.Light);
    EXPECT_EQ(SchemeShade(S, -0.5f), ChannelAdd(0x808080, -RoundEven(S.Factor * 0.5f)));
    EngraveColors(0x00808080, 40, 80, Dark, Light);
    // The three luma weights add up to 65536, so for the grey 128 this is 128 x 65536 / 2^24 =
    // 0.5. The dark colour is therefore 20 below it and the light one 40 above.
    const float X = float(128 * (19595 + 38470 + 7471)) / 16777216.0f;
    EXPECT_EQ(Dark, ChannelAdd(0x808080, -RoundEven(X * 40)));
    EXPECT_EQ(Light, ChannelAdd(0x808080, RoundEven(X * 80)));

    for (uint32_t C : {0x000000FFu, 0x00336699u, 0x00808080u, 0x00FF00FFu, 0x0012F0A0u}) {
        double H, L, Sat;
        ColorToHSL(C, H, L, Sat);
        // Going to hue, lightness and saturation and back must return the exact colour. A grey has
        // no hue, and both hue and saturation are expected to be zero for it and not merely small.
        EXPECT_EQ(HSLToColor(H, L, Sat), C) << std::hex << C;
        if (C == 0x808080) {
            EXPECT_EQ(H, 0);
            EXPECT_EQ(Sat, 0);
        }
    }
    // INT64_MAX x 4 doesn't fit 64 bits, so this holds only if the product is formed in a wider
    // type before the division.
    EXPECT_EQ(MulDiv64(INT64_MAX, 4, 8), INT64_MAX / 2);
    EXPECT_EQ(MulDiv64(-7, 3, 2), -10);   // -10.5 truncated toward zero
}

TEST(DIBColors, GradientRampsAndTheLastPoint)
{
    int16_t T[256][4];
    // Entries are channel values times 128, which keeps 255 within int16_t as 32640. A table of
    // 256 steps by 1/256, so its last entry falls one step short of the end colour, while the
    // 5-entry parts below step by 1/4 and reach it.
    FillGradientRamp(T, 256, 0x00000000, 0xFF0000FF, 0, 0);
    EXPECT_EQ(T[0][0], 0);
    EXPECT_EQ(T[128][0], 16320);   // 255 x 128 x 128 / 256
    EXPECT_EQ(T[255][3], int16_t(std::nearbyint(255 * 128 * 255 / 256.0)));
    EXPECT_EQ(T[255][1], 0);
    int16_t P[5][4];
    FillGradientRamp(P, 5, 0x00000000, 0x00000080, 0, 0);
    EXPECT_EQ(P[4][0], 128 * 128);   // a part spans its whole range
    EXPECT_EQ(P[2][0], 64 * 128);
    // At the middle, t = 0.5 and k = 0.5 give 0.5 + 0.5 x (0.125 - 0.5) = 0.3125, below the
    // straight line. At 0 and 1 the cubic term is zero, so the ends stay fixed.
    FillGradientRamp(P, 5, 0x00000000, 0x00000080, 0.5, 0);
    EXPECT_LT(P[2][0], 64 * 128);   // t + k(t^3 - t) bends below the line
    FillGradientRamp(P, 5, 0x00000000, 0x00000080, -0.5, 0);
    EXPECT_GT(P[2][0], 64 * 128);   // mirrored
    EXPECT_EQ(P[0][0], 0);
    EXPECT_EQ(P[4][0], 128 * 128);

    TPathLastPoint L;
    L.MoveTo(10, 10);
    // A step of 1/65536 is too small to count and returns false; twice that is accepted and
    // becomes the new last point. Both fractions are exact in a double, so the comparisons don't
    // depend on rounding.
    EXPECT_FALSE(L.Advance(10 + 1.0 / 65536, 10));
    EXPECT_TRUE(L.Advance(10 + 2.0 / 65536, 10));
    EXPECT_EQ(L.X, 10 + 2.0 / 65536);
    EXPECT_FALSE(L.Advance(L.X, L.Y));
}

}  // namespace

namespace {

TEST(DIBmpDraw, ScaleKeepsFramesApart)
{
    TDIBmp B(10, 4, 32, true);
    // Two frames of 5 pixels side by side. It is set before Scale so that each frame is resampled
    // alone; otherwise red and blue would mix around the seam, which lies at column 10 afterwards.
    B.SetILCount(2);
    B.FillRect(TRect{0, 0, 5, 4}, 0xFFFF0000, 256);
    B.FillRect(TRect{5, 0, 10, 4}, 0xFF0000FF, 256);
    B.Scale(2, 2);
    ASSERT_EQ(B.Width(), 20);
    ASSERT_EQ(B.Height(), 8);
    EXPECT_EQ(B.FrameCount(), 2);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 20; ++X)
            ASSERT_EQ(B.GetPixel(X, Y), X < 10 ? 0xFFFF0000u : 0xFF0000FFu) << X << "," << Y;

    TDIBmp N(8, 6, 24, true);
    N.FillRect(TRect{0, 0, 8, 6}, 0x123456, 256);
    N.Scale(0.5, 0.5, 1);
    EXPECT_EQ(N.Width(), 4);
    EXPECT_EQ(N.Height(), 3);
    EXPECT_EQ(N.BitCount(), 24);
    EXPECT_EQ(N.GetPixel(3, 2), 0x123456u);

    // A bitmap without pixels has to pass through Scale and still be empty.
    TDIBmp E;
    E.Scale(2, 2);
    EXPECT_TRUE(E.GetEmpty());
}

TEST(DIBmpDraw, PixelsPerInchScalesFromTheOldResolution)
{
    TDIBmp B(10, 6, 32, true);
    B.FillRect(TRect{0, 0, 10, 6}, 0xFF808080, 256);
    // The size grows by new over old resolution, here 192 / 96 = 2. Repeating the call with the
    // same value changes nothing, because the old resolution is then 192 already.
    B.SetPixelsPerInch(192);
    EXPECT_EQ(B.PixelsPerInch, 192);
    EXPECT_EQ(B.Width(), 20);
    B.SetPixelsPerInch(192);
    EXPECT_EQ(B.Width(), 20);
    // Since 50 is taken as 96, the factor is 96 / 192 and the original size returns; 50 / 192
    // would have given a width of about 3.
    B.SetPixelsPerInch(50);   // counts as 96
    EXPECT_EQ(B.PixelsPerInch, 96);
    EXPECT_EQ(B.Width(), 10);
    EXPECT_EQ(B.Height(), 6);
    EXPECT_EQ(B.GetPixel(5, 3), 0xFF808080u);
}

TEST(DIBmpDraw, DrawModesCopyOrBlend)
{
    TDIBmp S(2, 1, 32, true);
    S.SetPixel(0, 0, 0x00000000);
    S.SetPixel(1, 0, 0x80400000);
    for (TDIBmpDrawMode M : {dmNormal, dmAlphaBlend}) {
        TDIB D(3, 1, 32, true);
        D.FillRect(TRect{0, 0, 3, 1}, 0xFF0000FF, 256);
        S.DrawMode = M;
        // At -1 the empty pixel falls off the left side and the translucent one lands at 0.
        // Blending it over blue gives 0x40 for red, 256 x 127 >> 8 = 0x7F for blue and 128 + 127 =
        // 255 for alpha; copying stores it unchanged.
        S.DrawTo(D, -1, 0, TRect{0, 0, 2, 1});   // clipped to the second pixel
        EXPECT_EQ(D.GetPixel(1, 0), 0xFF0000FFu);
        EXPECT_EQ(D.GetPixel(0, 0), M == dmNormal ? 0x80400000u : 0xFF40007Fu) << int(M);
    }
}

}  // namespace

#include "graphics/DIBPalette.h"

namespace {

TEST(DIBPalette, EqualTablesShareOnePaletteUntilTheLastRelease)
{
    TRGBQuad T[256] = {};
    T[1] = TRGBQuad{10, 20, 30, 0};
    auto A = std::make_unique<TDIB>(4, 4, 8, true), B = std::make_unique<TDIB>(2, 2, 8, true);
    A->SetColorTable(T);
    B->SetColorTable(T);
    // The palette manager is shared by the whole program, so the test counts from what is there
    // now instead of expecting zero.
    const size_t Before = PaletteManager().ItemCount();
    void* PA = A->GetPalette();
    ASSERT_NE(PA, nullptr);
    EXPECT_EQ(B->GetPalette(), PA);
    EXPECT_EQ(A->GetPalette(), PA);   // no second reference while the table is unchanged
    EXPECT_EQ(PaletteManager().ItemCount(), Before + 1);
    T[2].rgbRed = 1;
    // B's new table differs in one entry, so B moves to a palette of its own. A still holds the
    // first, which must stay, and the count rises to two above the start.
    B->SetColorTable(T);
    void* PB = B->GetPalette();
    EXPECT_NE(PB, PA);
    EXPECT_EQ(PaletteManager().ItemCount(), Before + 2);
    A.reset();
    EXPECT_EQ(PaletteManager().ItemCount(), Before + 1);   // freed with its last store
    B.reset();
    EXPECT_EQ(PaletteManager().ItemCount(), Before);
    TDIB C(2, 2, 32, true);
    EXPECT_EQ(C.GetPalette(), nullptr);

    // The checksum alone does not match: the entries must be equal too.
    TRGBQuad X[2] = {{1, 0, 0, 0}, {0, 0, 0, 0}}, Y[2] = {{0, 1, 0, 0}, {0, 0, 0, 0}};
    void* HX = PaletteManager().AcquirePalette(X, 2);
    // X and Y have the same values in different bytes of the first entry, so a checksum that
    // ignores position would treat them as equal. The handles have to differ all the same.
    void* HY = PaletteManager().AcquirePalette(Y, 2);
    EXPECT_NE(HX, HY);
    // ReleasePalette also sets the caller's handle to null. That is why the second release of HY
    // below does no harm: it is given a null handle and must not lower the count again.
    PaletteManager().ReleasePalette(HX);
    EXPECT_EQ(HX, nullptr);
    PaletteManager().ReleasePalette(HY);
    PaletteManager().ReleasePalette(HY);   // null: nothing
    EXPECT_EQ(PaletteManager().ItemCount(), Before);
}

}  // namespace

namespace {

// Palette and 16-bit bitmaps have no drawing of their own: every primitive
// leaves them as they are and stays inside their rows (the sanitizers
// watch the last row).
TEST(DIBDraw, PrimitivesLeaveOtherDepthsAlone)
{
    for (int32_t Bits : {1, 4, 8, 16}) {
        TDIB D(5, 3, Bits, true), Other(5, 3, Bits, true);
        // Holds whole rows with their fill-up bytes and not just the 5 pixels, so a write into the
        // end of a row is noticed too.
        std::vector<uint8_t> Before(D.Bits(), D.Bits() + size_t(D.WidthBytes()) * 3);
        const TRect All{0, 0, 5, 3};
        // The fills are called both opaque and translucent, since these are separate cases in the
        // fill formulas and both must leave such bitmaps alone.
        D.FillRect(All, 0xFFFFFFFF, 256);
        D.FillRect(All, 0x80FFFFFF, 128);
        D.FillFrame(All, 0xFFFFFFFF, 256, 1);
        D.MultiplyRect(All, 2.0f);
        D.SetOpaque(All);
        D.Premultiply(All);
        D.Unpremultiply(All);
        D.BoxBlur(All, 3, 3, 1, 1);
        // The last pixel of the last row: code that reckoned with 3 or 4 bytes a pixel would write
        // past the end of the block here.
        D.SetPixel(4, 2, 0xFFFFFFFF);
        D.BlendPixel(4, 2, 0xFFFFFFFF, 128);
        EXPECT_EQ(D.GetPixel(4, 2), 0u) << Bits;
        Other.ComposeMaskedTo(Other, 0, 0, D, 0, 0, All, 0, 255, 255);
        Other.CopyWithBorder(D, 1, 1, TRect{0, 0, 3, 1}, TRect{1, 1, 1, 1}, true);
        EXPECT_EQ(std::vector<uint8_t>(D.Bits(), D.Bits() + Before.size()), Before) << Bits << " bits";
    }
}

}  // namespace
