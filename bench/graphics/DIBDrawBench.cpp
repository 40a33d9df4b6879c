// The 32-bit fills, copies and blends against the physical limit (memset and
// memcpy over the same bytes) and against pixman's fastest path for the same
// result, at 64 x 64 and 1920 x 1080. Before anything is timed, each row
// checks that both sides left the same pixels: bytes equal against memset
// and memcpy and pixman's fill and copy, within one level per byte against
// pixman's blends (pixman divides by 255, the toolkit shifts by 8).
#include "graphics/DIBPixelKernels.h"
#include "graphics/DIBmp.h"

#include "BenchTable.h"

#include <pixman.h>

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
    pixman_image_t* Pix;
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
        Pix = pixman_image_create_bits(Opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, W, H,
                                       reinterpret_cast<uint32_t*>(Dib->ScanLine(0)), Dib->WidthBytes());
    }
    ~TSurface() { pixman_image_unref(Pix); }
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

}  // namespace

int main()
{
    std::fprintf(stderr, "pixel kernels: %s\n", ActivePixelKernels().Name);
    for (auto [W, H] : {std::pair{64, 64}, std::pair{1920, 1080}}) {
        const std::string Sz = SizeName(W, H);
        const TRect All{0, 0, W, H};

        {
            // White is the one opaque colour whose bytes memset can write.
            const std::string Row = "opaque fill " + Sz + " vs memset";
            TSurface A(W, H, 1), B(W, H, 1);
            auto Ours = [&] { A.Dib->FillRect(All, 0xFFFFFFFFu, 256); };
            auto Limit = [&] { std::memset(B.Bits(), 0xFF, B.Bytes()); };
            Ours();
            Limit();
            CheckBytes(Row, A.Bits(), B.Bits(), A.Bytes(), 0);
            bench::Row(Row, bench::Interleaved(Ours, Limit), bench::Kind::Speed, 0.9);
        }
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
            const std::string Row = "opacity-128 fill " + Sz + " vs pixman solid OVER";
            TSurface Start(W, H, 3), A(W, H, 0), B(W, H, 0);
            const uint32_t C = 0xFF336699u;
            A.CopyFrom(Start);
            B.CopyFrom(Start);
            A.Dib->FillRect(All, C, 128);
            CheckReference(Row, A, Start, [](uint8_t* D, const uint8_t*, size_t N) {
                ScalarPixelKernels().FillBlend32(D, 0xFF336699u, 128, N);
            }, nullptr);
            // The same colour at alpha 128/256, premultiplied, as pixman's 16-bit channels.
            auto Ch = [&](int Shift) { return uint16_t((((C >> Shift) & 0xFF) * 128 / 256) * 257); };
            pixman_color_t Pc{Ch(16), Ch(8), Ch(0), uint16_t(128 * 257)};
            pixman_image_t* Solid = pixman_image_create_solid_fill(&Pc);
            auto Peer = [&] { pixman_image_composite32(PIXMAN_OP_OVER, Solid, nullptr, B.Pix, 0, 0, 0, 0, 0, 0, W, H); };
            Peer();
            CheckBytes(Row, A.Bits(), B.Bits(), A.Bytes(), 1);
            auto Ours = [&] { A.Dib->FillRect(All, C, 128); };
            bench::Row(Row, bench::Interleaved(Ours, Peer), bench::Kind::Speed, 3.0);
            pixman_image_unref(Solid);
        }
        {
            const std::string Row = "copy " + Sz + " vs memcpy";
            TSurface S(W, H, 1), A(W, H, 2), B(W, H, 2);
            auto Ours = [&] { S.Dib->CopyTo(*A.Dib, 0, 0, All); };
            auto Limit = [&] { std::memcpy(B.Bits(), S.Bits(), S.Bytes()); };
            Ours();
            Limit();
            CheckBytes(Row, A.Bits(), S.Bits(), S.Bytes(), 0);
            CheckBytes(Row, B.Bits(), S.Bits(), S.Bytes(), 0);
            bench::Row(Row, bench::Interleaved(Ours, Limit), bench::Kind::Speed, 0.9);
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
        for (int Opacity : {256, 128}) {
            // Timed on a destination that each blend changes again; the
            // check runs first on fresh copies.
            const std::string Row = Opacity >= 256 ? "blend OVER " + Sz + " vs pixman OVER"
                                                   : "blend opacity 128 " + Sz + " vs pixman OVER with solid mask";
            TSurface S(W, H, 1), Start(W, H, 2), A(W, H, 0), B(W, H, 0);
            A.CopyFrom(Start);
            B.CopyFrom(Start);
            S.Dib->BlendTo(*A.Dib, 0, 0, All, Opacity);
            if (Opacity >= 256)
                CheckReference(Row, A, Start, [](uint8_t* D, const uint8_t* Src, size_t N) {
                    ScalarPixelKernels().BlendOver32(Src, D, N);
                }, &S);
            else
                CheckReference(Row, A, Start, [](uint8_t* D, const uint8_t* Src, size_t N) {
                    ScalarPixelKernels().BlendScaled32(Src, D, N, 128);
                }, &S);
            pixman_color_t M{0, 0, 0, uint16_t(Opacity * 257 / 256 * 256)};
            pixman_image_t* Mask = Opacity >= 256 ? nullptr : pixman_image_create_solid_fill(&M);
            auto Peer = [&] { pixman_image_composite32(PIXMAN_OP_OVER, S.Pix, Mask, B.Pix, 0, 0, 0, 0, 0, 0, W, H); };
            Peer();
            // Both round a product of two bytes, each its own way: one level
            // per operation, two where the opacity scales the source first.
            CheckBytes(Row, A.Bits(), B.Bits(), A.Bytes(), Opacity >= 256 ? 1 : 2);
            auto Ours = [&] { S.Dib->BlendTo(*A.Dib, 0, 0, All, Opacity); };
            bench::Row(Row, bench::Interleaved(Ours, Peer), bench::Kind::Speed, 1.5);
            if (Mask) pixman_image_unref(Mask);
        }
    }
    return 0;
}
