// The 32-bit fills, copies and blends against the machine's limits over the
// same bytes (an aligned AVX2 store loop and rep stosd for fills, an aligned
// AVX2 copy and rep movsb for copies, memset and memcpy beside them) and,
// natively, against pixman's fastest path for the same result, at 64 x 64
// and 1920 x 1080. Blends are held to a branch-free AVX2 kernel of the same
// formula at 64 x 64 and, at 1920 x 1080, to the memory bandwidth: an AVX2
// copy moving as many bytes as the blend reads and writes. Row names say
// which SIMD widths run on each side. Before anything is timed, each row
// checks that both sides left the same pixels: bytes equal against the
// limits and pixman's fill and copy, within one level per byte against
// pixman's blends (pixman divides by 255, the toolkit shifts by 8).
#include "graphics/DIBPixelKernels.h"
#include "graphics/DIBmp.h"

#include "BenchTable.h"
#include "MemoryLimits.h"

#ifdef DUMMY_BENCH_PIXMAN
#include <pixman.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TSurface {
    int W, H;
    std::unique_ptr<TDIB> Dib;
#ifdef DUMMY_BENCH_PIXMAN
    pixman_image_t* Pix;
#endif
    TSurface(int AW, int AH, uint32_t Seed, bool Opaque = false)
        : W(AW), H(AH), Dib(std::make_unique<TDIB>(AW, AH, 32, true))
    {
        uint32_t S = Seed;
        for (int Y = 0; Y < H; ++Y) {
            uint8_t* Row = Dib->ScanLine(Y);
            for (int X = 0; X < W; ++X) {
                S = S * 1664525u + 1013904223u;
                // Premultiplied pixels with a mix of opaque, clear and translucent alpha.
                uint32_t A = Opaque ? 255 : (S >> 24) % 3 == 0 ? 255 : (S >> 24) % 3 == 1 ? 0 : (S >> 16) & 0xFF;
                Row[X * 4 + 3] = uint8_t(A);
                for (int K = 0; K < 3; ++K) Row[X * 4 + K] = uint8_t(((S >> (K * 8)) & 0xFF) * A / 255);
            }
        }
#ifdef DUMMY_BENCH_PIXMAN
        Pix = pixman_image_create_bits(Opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, W, H,
                                       reinterpret_cast<uint32_t*>(Dib->ScanLine(0)), Dib->WidthBytes());
#endif
    }
#ifdef DUMMY_BENCH_PIXMAN
    ~TSurface() { pixman_image_unref(Pix); }
#endif
    TSurface(const TSurface&) = delete;
    size_t Bytes() const { return size_t(W) * H * 4; }
    const uint8_t* Bits() const { return Dib->ScanLine(0); }
    uint8_t* Bits() { return Dib->ScanLine(0); }
    // Same content as Other.
    void CopyFrom(const TSurface& Other) { std::memcpy(Bits(), Other.Bits(), Bytes()); }
};

// The largest difference of any byte.
int MaxDiff(const uint8_t* A, const uint8_t* B, size_t N)
{
    int M = 0;
    for (size_t I = 0; I < N; ++I) M = std::max(M, std::abs(int(A[I]) - int(B[I])));
    return M;
}

void CheckBytes(const std::string& Row, const uint8_t* A, const uint8_t* B, size_t N, int Tolerance)
{
    const int D = MaxDiff(A, B, N);
    if (D > Tolerance)
        bench::Mismatch(Row, "bytes differ by up to " + std::to_string(D) + " (tolerance " +
                                 std::to_string(Tolerance) + ")");
}

// Our result against the scalar reference kernels, row by row.
void CheckReference(const std::string& Row, TSurface& Ours, const TSurface& Before,
                    void (*Reference)(uint8_t* Row, const uint8_t* Src, size_t N), const TSurface* Src)
{
    TSurface R(Before.W, Before.H, 0);
    R.CopyFrom(Before);
    for (int Y = 0; Y < R.H; ++Y)
        Reference(R.Dib->ScanLine(Y), Src ? Src->Dib->ScanLine(Y) : nullptr, size_t(R.W));
    CheckBytes(Row + " (against the scalar reference)", Ours.Bits(), R.Bits(), R.Bytes(), 0);
}

std::string SizeName(int W, int H) { return std::to_string(W) + "x" + std::to_string(H); }

// The premultiplied OVER of the toolkit's formula, eight pixels a step with
// no test of the source's alpha: the plain AVX2 kernel any blend is held to,
// with the best arithmetic we know (the alphas widened by one byte shuffle
// where the source needs no widening). Opacity 256 leaves the source as it is.
__attribute__((target("avx2"))) inline __m256i AlphaBytes(__m256i V, int Lo)
{
    const char A = char(Lo ? 3 : 11), B = char(Lo ? 7 : 15);
    return _mm256_shuffle_epi8(V, _mm256_setr_epi8(A, -1, A, -1, A, -1, A, -1, B, -1, B, -1, B, -1, B, -1, A, -1, A, -1,
                                                   A, -1, A, -1, B, -1, B, -1, B, -1, B, -1));
}

__attribute__((target("avx2"))) void BranchFreeOver(const uint8_t* S, uint8_t* D, size_t N, unsigned Opacity)
{
    const __m256i Z = _mm256_setzero_si256(), K255 = _mm256_set1_epi16(255), One = _mm256_set1_epi16(1);
    const __m256i O = _mm256_set1_epi16(short(Opacity));
    size_t I = 0;
    for (; I + 8 <= N; I += 8) {
        __m256i Sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S + I * 4));
        const __m256i Dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(D + I * 4));
        if (Opacity < 256) {
            const __m256i SL = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(Sv, Z), O), 8);
            const __m256i SH = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(Sv, Z), O), 8);
            Sv = _mm256_packus_epi16(SL, SH);
        }
        const __m256i AL = AlphaBytes(Sv, 1), AH = AlphaBytes(Sv, 0);
        const __m256i TL = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(Dv, Z), One), _mm256_sub_epi16(K255, AL)), 8);
        const __m256i TH = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(Dv, Z), One), _mm256_sub_epi16(K255, AH)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + I * 4), _mm256_adds_epu8(Sv, _mm256_packus_epi16(TL, TH)));
    }
    if (I < N) {
        if (Opacity >= 256) ScalarPixelKernels().BlendOver32(S + I * 4, 0, D + I * 4, 0, N - I, 1);
        else ScalarPixelKernels().BlendScaled32(S + I * 4, 0, D + I * 4, 0, N - I, 1, Opacity);
    }
}

}  // namespace

int main()
{
    const std::string Width = ActivePixelKernels().Name;
    std::fprintf(stderr, "pixel kernels: %s\n", Width.c_str());
    if (!bench::HasAvx2()) {
        // The limits are AVX2 loops; a processor without has none to compare.
        std::fprintf(stderr, "no AVX2: the limit rows are not measured\n");
        return 0;
    }
    for (auto [W, H] : {std::pair{64, 64}, std::pair{1920, 1080}}) {
        const std::string Sz = SizeName(W, H);
        const TRect All{0, 0, W, H};
        const bool Small = W * H * 4 < (1 << 20);

        {
            // White is the one opaque colour whose bytes memset can write.
            TSurface A(W, H, 1), B(W, H, 1);
            auto Fill = [&] { A.Dib->FillRect(All, 0xFFFFFFFFu, 256); };
            struct {
                const char* Name;
                void (*Limit)(uint8_t*, size_t);
                double Target;
            } Limits[] = {
                {"aligned AVX2 store loop", [](uint8_t* D, size_t N) { bench::StoreLoopAvx2(D, 0xFFFFFFFFu, N); }, Small ? 0.95 : 0},
                {"rep stosd", [](uint8_t* D, size_t N) { bench::RepStosd(D, 0xFFFFFFFFu, N / 4); }, 0},
                {"memset", [](uint8_t* D, size_t N) { std::memset(D, 0xFF, N); }, 0},
            };
            for (const auto& L : Limits) {
                const std::string Row = "opaque fill " + Sz + " (" + Width + ") vs " + L.Name;
                std::memset(B.Bits(), 0, B.Bytes());
                Fill();
                L.Limit(B.Bits(), B.Bytes());
                CheckBytes(Row, A.Bits(), B.Bits(), A.Bytes(), 0);
                const bench::Pair P = bench::Interleaved(Fill, [&] { L.Limit(B.Bits(), B.Bytes()); });
                if (L.Target > 0) bench::Row(Row, P, bench::Kind::Speed, L.Target);
                else bench::Info(Row, P, bench::Kind::Speed);
            }
        }
        {
            TSurface S(W, H, 1), A(W, H, 2), B(W, H, 2);
            auto Copy = [&] { S.Dib->CopyTo(*A.Dib, 0, 0, All); };
            struct {
                const char* Name;
                void (*Limit)(uint8_t*, const uint8_t*, size_t);
                double Target;
            } Limits[] = {
                {"aligned AVX2 copy", bench::CopyAvx2, 0.90},
                {"rep movsb", bench::RepMovsb, 0},
                {"memcpy", [](uint8_t* D, const uint8_t* Q, size_t N) { std::memcpy(D, Q, N); }, 0},
            };
            for (const auto& L : Limits) {
                const std::string Row = "copy " + Sz + " vs " + L.Name;
                std::memset(B.Bits(), 0, B.Bytes());
                Copy();
                L.Limit(B.Bits(), S.Bits(), S.Bytes());
                CheckBytes(Row, A.Bits(), S.Bits(), S.Bytes(), 0);
                CheckBytes(Row, B.Bits(), S.Bits(), S.Bytes(), 0);
                const bench::Pair P = bench::Interleaved(Copy, [&] { L.Limit(B.Bits(), S.Bits(), S.Bytes()); });
                if (L.Target > 0) bench::Row(Row, P, bench::Kind::Speed, L.Target);
                else bench::Info(Row, P, bench::Kind::Speed);
            }
        }
        for (int Opacity : {256, 128}) {
            // Timed on a destination that each blend changes again; the
            // check runs first on fresh copies.
            const std::string Blend = Opacity >= 256 ? "blend OVER " + Sz : "blend opacity 128 " + Sz;
            TSurface S(W, H, 1), Start(W, H, 2), A(W, H, 0), B(W, H, 0);
            A.CopyFrom(Start);
            B.CopyFrom(Start);
            S.Dib->BlendTo(*A.Dib, 0, 0, All, Opacity);
            if (Opacity >= 256)
                CheckReference(
                    Blend, A, Start, [](uint8_t* D, const uint8_t* Src, size_t N) {
                        ScalarPixelKernels().BlendOver32(Src, 0, D, 0, N, 1);
                    },
                    &S);
            else
                CheckReference(
                    Blend, A, Start, [](uint8_t* D, const uint8_t* Src, size_t N) {
                        ScalarPixelKernels().BlendScaled32(Src, 0, D, 0, N, 1, 128);
                    },
                    &S);
            auto Ours = [&] { S.Dib->BlendTo(*A.Dib, 0, 0, All, Opacity); };
            // A reference kernel over the whole surface: one call when the
            // rows follow each other without a gap (as BlendTo then makes it),
            // else one a row.
            auto Rows = [&](TSurface& D, auto&& Kernel) {
                const int Step = S.Dib->WidthBytes();
                if (Step == D.Dib->WidthBytes() && (Step == W * 4 || Step == -W * 4)) {
                    const int First = Step > 0 ? 0 : H - 1;
                    Kernel(S.Dib->ScanLine(First), D.Dib->ScanLine(First), size_t(W) * size_t(H));
                    return;
                }
                for (int Y = 0; Y < H; ++Y) Kernel(S.Dib->ScanLine(Y), D.Dib->ScanLine(Y), size_t(W));
            };
            auto BranchFree = [&](const uint8_t* Sr, uint8_t* Dr, size_t N) { BranchFreeOver(Sr, Dr, N, unsigned(Opacity)); };
            if (Small) {
                const std::string Row = Blend + " (" + Width + ") vs branch-free AVX2 kernel";
                Rows(B, BranchFree);
                CheckBytes(Row, A.Bits(), B.Bits(), A.Bytes(), 0);
                bench::Row(Row, bench::Interleaved(Ours, [&] { Rows(B, BranchFree); }), bench::Kind::Speed, 1.0);
            } else {
                // The bytes a blend moves (source read, destination read and
                // written) moved by the copy limit: a share of the bandwidth.
                const std::string Row =
                    Blend + " (" + Width + ") vs aligned AVX2 copy of as many bytes (share of bandwidth)";
                std::vector<uint8_t> From(S.Bytes() * 3 / 2 + 64, 1), To(S.Bytes() * 3 / 2 + 64, 2);
                uint8_t* F = From.data() + (32 - (reinterpret_cast<uintptr_t>(From.data()) & 31));
                uint8_t* T = To.data() + (32 - (reinterpret_cast<uintptr_t>(To.data()) & 31));
                const size_t N = S.Bytes() * 3 / 2;
                bench::CopyAvx2(T, F, N);
                bench::Check(std::memcmp(T, F, N) == 0, Row, "the copy differs from its source");
                bench::Row(Row, bench::Interleaved(Ours, [&] { bench::CopyAvx2(T, F, N); }), bench::Kind::Speed, 0.80);
            }
            {
                // Both at the width pixman has: the SSE2 table row by row.
                const std::string Row = Blend + " sse2 vs branch-free AVX2 kernel (width effect)";
                TSurface C(W, H, 0);
                C.CopyFrom(Start);
                auto Sse2 = [&](const uint8_t* Sr, uint8_t* Dr, size_t N) {
                    if (Opacity >= 256) Sse2PixelKernels().BlendOver32(Sr, 0, Dr, 0, N, 1);
                    else Sse2PixelKernels().BlendScaled32(Sr, 0, Dr, 0, N, 1, unsigned(Opacity));
                };
                Rows(C, Sse2);
                B.CopyFrom(Start);
                Rows(B, BranchFree);
                CheckBytes(Row, C.Bits(), B.Bits(), C.Bytes(), 0);
                bench::Info(Row, bench::Interleaved([&] { Rows(C, Sse2); }, [&] { Rows(B, BranchFree); }),
                            bench::Kind::Speed);
            }
#ifdef DUMMY_BENCH_PIXMAN
            // Debian's pixman has SSE2 code for these, no AVX2: one row at our
            // dispatched width, one with ours held to SSE2 as well.
            pixman_color_t M{0, 0, 0, uint16_t(Opacity * 257 / 256 * 256)};
            pixman_image_t* Mask = Opacity >= 256 ? nullptr : pixman_image_create_solid_fill(&M);
            A.CopyFrom(Start);
            Ours();
            B.CopyFrom(Start);
            auto Peer = [&] { pixman_image_composite32(PIXMAN_OP_OVER, S.Pix, Mask, B.Pix, 0, 0, 0, 0, 0, 0, W, H); };
            Peer();
            const std::string Pixman = Opacity >= 256 ? " vs pixman OVER (sse2)" : " vs pixman OVER with solid mask (sse2)";
            // Both round a product of two bytes, each its own way: one level
            // per operation, two where the opacity scales the source first.
            CheckBytes(Blend + Pixman, A.Bits(), B.Bits(), A.Bytes(), Opacity >= 256 ? 1 : 2);
            bench::Info(Blend + " (" + Width + ")" + Pixman, bench::Interleaved(Ours, Peer),
                        bench::Kind::Speed);
            TSurface C(W, H, 0);
            C.CopyFrom(Start);
            auto Sse2 = [&] {
                for (int Y = 0; Y < H; ++Y)
                    if (Opacity >= 256) Sse2PixelKernels().BlendOver32(S.Dib->ScanLine(Y), 0, C.Dib->ScanLine(Y), 0, size_t(W), 1);
                    else Sse2PixelKernels().BlendScaled32(S.Dib->ScanLine(Y), 0, C.Dib->ScanLine(Y), 0, size_t(W), 1, unsigned(Opacity));
            };
            bench::Info(Blend + " (sse2)" + Pixman, bench::Interleaved(Sse2, Peer), bench::Kind::Speed);
            if (Mask) pixman_image_unref(Mask);
#endif
        }
#ifdef DUMMY_BENCH_PIXMAN
        {
            const std::string Row = "opaque fill " + Sz + " vs pixman_fill";
            TSurface A(W, H, 1), B(W, H, 1);
            const uint32_t C = 0xFF336699u;
            auto Ours = [&] { A.Dib->FillRect(All, C, 256); };
            auto Peer = [&] {
                pixman_fill(reinterpret_cast<uint32_t*>(B.Bits()), B.Dib->WidthBytes() / 4, 32, 0, 0, W, H, C);
            };
            Ours();
            Peer();
            CheckBytes(Row, A.Bits(), B.Bits(), A.Bytes(), 0);
            bench::Info(Row, bench::Interleaved(Ours, Peer), bench::Kind::Speed);
        }
        {
            // pixman's fastest path for a translucent solid fill: OVER of a
            // solid source of alpha 128, premultiplied, without a mask.
            const std::string Row = "opacity-128 fill " + Sz + " (" + Width + ") vs pixman solid OVER (sse2)";
            TSurface Start(W, H, 3), A(W, H, 0), B(W, H, 0);
            const uint32_t C = 0xFF336699u;
            A.CopyFrom(Start);
            B.CopyFrom(Start);
            A.Dib->FillRect(All, C, 128);
            CheckReference(
                Row, A, Start, [](uint8_t* D, const uint8_t*, size_t N) {
                    ScalarPixelKernels().FillBlend32(D, 0, 0xFF336699u, 128, N, 1);
                },
                nullptr);
            // The same colour at alpha 128/256, premultiplied, as pixman's 16-bit channels.
            auto Ch = [&](int Shift) { return uint16_t((((C >> Shift) & 0xFF) * 128 / 256) * 257); };
            pixman_color_t Pc{Ch(16), Ch(8), Ch(0), uint16_t(128 * 257)};
            pixman_image_t* Solid = pixman_image_create_solid_fill(&Pc);
            auto Peer = [&] { pixman_image_composite32(PIXMAN_OP_OVER, Solid, nullptr, B.Pix, 0, 0, 0, 0, 0, 0, W, H); };
            Peer();
            CheckBytes(Row, A.Bits(), B.Bits(), A.Bytes(), 1);
            auto Fill = [&] { A.Dib->FillRect(All, C, 128); };
            bench::Info(Row, bench::Interleaved(Fill, Peer), bench::Kind::Speed);
            pixman_image_unref(Solid);
        }
        {
            const std::string Row = "copy " + Sz + " vs pixman SRC";
            TSurface S(W, H, 1), A(W, H, 2), B(W, H, 2);
            auto Ours = [&] { S.Dib->CopyTo(*A.Dib, 0, 0, All); };
            auto Peer = [&] { pixman_image_composite32(PIXMAN_OP_SRC, S.Pix, nullptr, B.Pix, 0, 0, 0, 0, 0, 0, W, H); };
            Ours();
            Peer();
            CheckBytes(Row, A.Bits(), B.Bits(), S.Bytes(), 0);
            bench::Info(Row, bench::Interleaved(Ours, Peer), bench::Kind::Speed);
        }
#endif
    }
    return 0;
}
