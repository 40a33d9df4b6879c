// A 40-character line in "P_Normal" measured and drawn the way a label
// does it (TQuickFont.TextExtent, DrawText into a TDIB, glyphs from the
// font cache), against FreeType rendering the same text from a glyph
// cache of the same kind: coverage kept per glyph and quarter-pixel x
// phase, advances and kerning from the font, light (vertical) hinting.
// Measuring is the same work on both sides: advances, kerning and the ink
// bounds of the glyphs at their drawing phase. Before timing, both measure
// the text (widths within 5 %) and draw it once on a clear surface (ink
// bounds within 2 pixels on every side, total coverage within 10 %): the
// two engines hint and rasterise differently, so their pixels are not
// compared byte for byte. The run stops when they disagree.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontcache/FontCache.h"
#include "graphics/DIBText.h"
#include "text/QuickFont.h"

#include "BenchTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char16_t kLine[] = u"Open this project in Sonvale 32 bit now.";
static_assert(sizeof(kLine) / sizeof(kLine[0]) - 1 == 40);
constexpr uint32_t kColor = 0xFF202020;
constexpr int kW = 360, kH = 24;

// The presets over a shared fonts folder that links to Debian's Open Sans.
struct Presets {
    fs::path Root = fs::temp_directory_path() / ("textbench-" + std::to_string(::getpid()));
    Presets()
    {
        fs::create_directories(Root / "Shared" / "Artwork");
        std::error_code E;
        fs::create_directory_symlink("/usr/share/fonts/truetype/open-sans", Root / "Shared" / "Artwork" / "Fonts", E);
        FontCache.AcquireFont = ::FontCache_AcquireFont;
        CreatePresets((Root / "System").string() + "/", (Root / "Shared").string() + "/");
    }
    ~Presets()
    {
        FreePresets();
        std::error_code E;
        fs::remove_all(Root, E);
    }
    TQuickFont& Normal() { return *FontPresets[size_t(FindPreset("P_Normal"))]; }
};

Presets& Toolkit()
{
    static Presets P;
    return P;
}

// FreeType with a coverage cache keyed by glyph and x phase.
class FreeTypeLine {
public:
    explicit FreeTypeLine(const TQuickFont& F)
    {
        FT_Init_FreeType(&FLib);
        FT_New_Face(FLib, F.FileName().c_str(), 0, &FFace);
        FT_Set_Char_Size(FFace, FT_F26Dot6(std::lround(F.Height() * F.Aspect() * 64)), FT_F26Dot6(F.Height() * 64),
                         72, 72);
        FAscent = int(FFace->size->metrics.ascender >> 6);
    }
    ~FreeTypeLine()
    {
        FT_Done_Face(FFace);
        FT_Done_FreeType(FLib);
    }
    bool Ok() const { return FFace != nullptr; }

    // The bounds TextExtent gives: the advances with kerning, and the ink
    // of every glyph at the x phase it would be drawn at.
    struct Bounds {
        double Left, Top, Right, Bottom;
    };
    Bounds Measure(const char16_t* Text)
    {
        long Pen = 0;   // 26.6
        FT_UInt Prev = 0;
        int X0 = INT32_MAX, X1 = INT32_MIN, Y0 = INT32_MAX, Y1 = INT32_MIN;
        for (const char16_t* P = Text; *P; ++P) {
            FT_UInt G = Index(*P);
            if (Prev) Pen += Kern(Prev, G);
            const Cached& K = Glyph(G, int((Pen & 63) >> 4));
            if (K.Width) {
                const int Left = int(Pen >> 6) + K.Left;
                X0 = std::min(X0, Left);
                X1 = std::max(X1, Left + K.Width);
                Y0 = std::min(Y0, FAscent - K.Top);
                Y1 = std::max(Y1, FAscent - K.Top + K.Rows);
            }
            Pen += K.Advance;
            Prev = G;
        }
        const double Height = double(FFace->size->metrics.height >> 6);
        if (X1 < X0) return {0, 0, Pen / 64.0, Height};
        return {std::min(0.0, double(X0)), std::min(0.0, double(Y0)), std::max(Pen / 64.0, double(X1)),
                std::max(Height, double(Y1))};
    }

    void Draw(const char16_t* Text, uint32_t* Pixels, int Width, int Height, int X, int Y, uint32_t C)
    {
        const uint32_t A = C >> 24;
        const uint32_t S[3] = {(C & 0xFF) * A / 255, ((C >> 8) & 0xFF) * A / 255, ((C >> 16) & 0xFF) * A / 255};
        long Pen = long(X) * 64;
        FT_UInt Prev = 0;
        const int Baseline = Y + FAscent;
        for (const char16_t* P = Text; *P; ++P) {
            FT_UInt G = Index(*P);
            if (Prev) Pen += Kern(Prev, G);
            const int Phase = int((Pen & 63) >> 4);
            const Cached& K = Glyph(G, Phase);
            const int Left = int(Pen >> 6) + K.Left, Top = Baseline - K.Top;
            for (int Row = 0; Row < K.Rows; ++Row) {
                const int Ty = Top + Row;
                if (Ty < 0 || Ty >= Height) continue;
                const uint8_t* Cov = K.Coverage.data() + size_t(Row) * size_t(K.Width);
                uint32_t* D = Pixels + size_t(Ty) * size_t(Width);
                for (int Col = 0; Col < K.Width; ++Col) {
                    const int Tx = Left + Col;
                    const uint32_t Cv = Cov[Col];
                    if (!Cv || Tx < 0 || Tx >= Width) continue;
                    const uint32_t Sa = Cv * A / 255, Inv = 255 - Sa, Dp = D[Tx];
                    auto Mix = [&](uint32_t Sc, int Shift) {
                        return (Sc * Cv / 255 + (((Dp >> Shift) & 0xFF) * Inv + 127) / 255) << Shift;
                    };
                    D[Tx] = Mix(S[0], 0) | Mix(S[1], 8) | Mix(S[2], 16) | ((Sa + (((Dp >> 24) * Inv + 127) / 255)) << 24);
                }
            }
            Pen += K.Advance;
            Prev = G;
        }
    }

private:
    struct Cached {
        int Left = 0, Top = 0, Width = 0, Rows = 0;
        long Advance = 0;   // 26.6
        std::vector<uint8_t> Coverage;
    };

    FT_UInt Index(char16_t Ch)
    {
        if (Ch < 128) {
            if (!FAscii[Ch]) FAscii[Ch] = FT_Get_Char_Index(FFace, Ch) + 1;
            return FAscii[Ch] - 1;
        }
        return FT_Get_Char_Index(FFace, Ch);
    }

    long Kern(FT_UInt A, FT_UInt B)
    {
        if (!FT_HAS_KERNING(FFace)) return 0;
        const uint64_t Key = (uint64_t(A) << 32) | B;
        auto It = FKerning.find(Key);
        if (It != FKerning.end()) return It->second;
        FT_Vector V{};
        FT_Get_Kerning(FFace, A, B, FT_KERNING_UNFITTED, &V);
        return FKerning[Key] = V.x;
    }

    const Cached& Glyph(FT_UInt G, int Phase)
    {
        const uint64_t Key = (uint64_t(G) << 2) | uint64_t(Phase);
        auto It = FGlyphs.find(Key);
        if (It != FGlyphs.end()) return It->second;
        Cached& K = FGlyphs[Key];
        FT_Vector Shift{Phase * 16, 0};
        FT_Set_Transform(FFace, nullptr, &Shift);
        if (FT_Load_Glyph(FFace, G, FT_LOAD_TARGET_LIGHT) == 0 &&
            FT_Render_Glyph(FFace->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& B = FFace->glyph->bitmap;
            K.Left = FFace->glyph->bitmap_left;
            K.Top = FFace->glyph->bitmap_top;
            K.Width = int(B.width);
            K.Rows = int(B.rows);
            K.Advance = FFace->glyph->advance.x;
            K.Coverage.resize(size_t(K.Width) * size_t(K.Rows));
            for (int R = 0; R < K.Rows; ++R)
                std::copy_n(B.buffer + ptrdiff_t(R) * B.pitch, K.Width, K.Coverage.data() + size_t(R) * size_t(K.Width));
        }
        return K;
    }

    FT_Library FLib = nullptr;
    FT_Face FFace = nullptr;
    int FAscent = 0;
    FT_UInt FAscii[128] = {};
    std::unordered_map<uint64_t, Cached> FGlyphs;
    std::unordered_map<uint64_t, long> FKerning;
};

FreeTypeLine& Peer()
{
    static FreeTypeLine F(Toolkit().Normal());
    return F;
}

struct InkBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    uint64_t Coverage = 0;
};

InkBox Ink(const uint32_t* Pixels, int Stride)
{
    InkBox B;
    for (int Y = 0; Y < kH; ++Y)
        for (int X = 0; X < kW; ++X)
            if (const uint32_t A = Pixels[size_t(Y) * size_t(Stride) + size_t(X)] >> 24) {
                B.Left = std::min(B.Left, X);
                B.Right = std::max(B.Right, X);
                B.Top = std::min(B.Top, Y);
                B.Bottom = std::max(B.Bottom, Y);
                B.Coverage += A;
            }
    return B;
}

}  // namespace

int main()
{
    TQuickFont& F = Toolkit().Normal();
    if (!Peer().Ok()) bench::Mismatch("text", "FreeType cannot open " + F.FileName());
    {
        const std::string Row = "measure 40 characters (P_Normal) vs FreeType with a glyph cache";
        int32_t W = 0, H = 0;
        F.TextExtent(kLine, W, H);
        const double Ft = Peer().Measure(kLine).Right;
        bench::Check(W > 0 && std::fabs(W - Ft) <= 0.05 * Ft, Row,
                     "widths " + std::to_string(W) + " and " + std::to_string(Ft) + " differ by more than 5 %");
        auto Ours = [&] {
            int32_t A, B;
            F.TextExtent(kLine, A, B);
            if (A != W) bench::Mismatch(Row, "the width changed between calls");
        };
        auto Theirs = [&] {
            if (Peer().Measure(kLine).Right != Ft) bench::Mismatch(Row, "the peer's width changed between calls");
        };
        bench::Row(Row, bench::Interleaved(Ours, Theirs), bench::Kind::Speed, 1.0);
    }
    {
        const std::string Row = "draw 40 characters (P_Normal) vs FreeType with a glyph cache";
        TDIB Dib(kW, kH, 32, true);
        std::vector<uint32_t> Pixels(size_t(kW) * kH);
        auto Ours = [&] {
            TRect R{2, 2, kW, kH};
            DrawText(Dib, F, kLine, R, 0x8000, kColor, 256);
        };
        auto Theirs = [&] { Peer().Draw(kLine, Pixels.data(), kW, kH, 2, 2, kColor); };
        Dib.FillRect(TRect{0, 0, kW, kH}, 0, 256);
        Ours();
        Theirs();
        const InkBox A = Ink(reinterpret_cast<const uint32_t*>(Dib.ScanLine(0)), Dib.WidthBytes() / 4);
        const InkBox B = Ink(Pixels.data(), kW);
        const bool Bounds = std::abs(A.Left - B.Left) <= 2 && std::abs(A.Right - B.Right) <= 2 &&
                            std::abs(A.Top - B.Top) <= 2 && std::abs(A.Bottom - B.Bottom) <= 2;
        const double Cov = double(A.Coverage) / double(std::max<uint64_t>(B.Coverage, 1));
        bench::Check(A.Right >= 0 && Bounds, Row,
                     "ink bounds (" + std::to_string(A.Left) + "," + std::to_string(A.Top) + ")-(" +
                         std::to_string(A.Right) + "," + std::to_string(A.Bottom) + ") against (" +
                         std::to_string(B.Left) + "," + std::to_string(B.Top) + ")-(" + std::to_string(B.Right) +
                         "," + std::to_string(B.Bottom) + ")");
        bench::Check(Cov > 0.9 && Cov < 1.1, Row, "total coverage differs by " + std::to_string((Cov - 1) * 100) + " %");
        bench::Row(Row, bench::Interleaved(Ours, Theirs), bench::Kind::Speed, 1.0);
    }
    return 0;
}
