// A 40-character line in "P_Normal" measured and drawn the way a label
// does it (TQuickFont.TextExtent, DrawText into a TDIB, glyphs from the
// font cache), against FreeType rendering the same text from a glyph
// cache of the same kind at its fastest: coverage kept per glyph and
// quarter-pixel x phase in a flat array indexed by glyph, kerning pairs in
// a sorted array, advances and kerning from the font, light (vertical)
// hinting, and the font cache's own blend (a coverage table, four pixels
// per SSE2 step, no division). Then the cold paths: a font file opened and its
// first glyph drawn, and a new size of an open font drawing a 20-glyph
// label.
// Measuring is the same work on both sides: advances, kerning and the ink
// bounds of the glyphs at their drawing phase. Before timing, both measure
// the text (widths within 5 %) and draw it once on a clear surface (ink
// bounds within 2 pixels on every side, total coverage within 10 %): the
// two engines hint and rasterise differently, so their pixels are not
// compared byte for byte. The run stops when they disagree.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontcache/CoverageBlend.h"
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
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The function-local statics behind Toolkit and Peer build each side once: Toolkit loads the font
// presets over a temporary folder, and Peer opens the same font file in FreeType at the same size
// and aspect. main then runs two blocks, measuring and drawing, and each checks that both sides
// agree before it hands the two lambdas to the timer. Those checking calls also fill the peer's
// glyph and kerning caches. Measuring starts at x 0 and drawing at a whole pixel, so both ask for
// the same glyph phases and the timed runs find them cached.
const char16_t kLine[] = u"Open this project in Sonvale 32 bit now.";
static_assert(sizeof(kLine) / sizeof(kLine[0]) - 1 == 40);
constexpr uint32_t kColor = 0xFF202020;
constexpr int kW = 360, kH = 24;

// The presets over a shared fonts folder that links to Debian's Open Sans.
struct Presets {
    // The process id keeps two runs at the same time out of each other's folder.
    fs::path Root = fs::temp_directory_path() / ("textbench-" + std::to_string(::getpid()));
    Presets()
    {
        fs::create_directories(Root / "Shared" / "Artwork");
        std::error_code E;
        // The parent folders must exist before the link is made. With the error code argument a
        // failing link does not throw.
        fs::create_directory_symlink("/usr/share/fonts/truetype/open-sans", Root / "Shared" / "Artwork" / "Fonts", E);
        FontCache.AcquireFont = ::FontCache_AcquireFont;
        CreatePresets((Root / "System").string() + "/", (Root / "Shared").string() + "/");
    }
    ~Presets()
    {
        FreePresets();
        std::error_code E;
        // remove_all deletes the link itself and does not follow it, so the installed fonts stay.
        // The error code keeps the destructor from throwing.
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
    struct Cached {
        bool Loaded = false;
        int Left = 0, Top = 0, Width = 0, Rows = 0;
        long Advance = 0;   // 26.6
        std::vector<uint8_t> Coverage;
    };

    explicit FreeTypeLine(const TQuickFont& F)
    {
        FT_Init_FreeType(&FLib);
        FT_New_Face(FLib, F.FileName().c_str(), 0, &FFace);
        // At 72 dpi a point is one pixel, so these 26.6 sizes are pixels times 64: height 12 with
        // aspect 1 gives 768 both ways.
        FT_Set_Char_Size(FFace, FT_F26Dot6(std::lround(F.Height() * F.Aspect() * 64)), FT_F26Dot6(F.Height() * 64),
                         72, 72);
        FAscent = int(FFace->size->metrics.ascender >> 6);
    }
    ~FreeTypeLine()
    {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        FT_Done_Face(FFace);
        FT_Done_FreeType(FLib);
    }
    bool Ok() const { return FFace != nullptr; }

    // The bounds TextExtent gives: the advances with kerning, and the ink
    // of every glyph at the x phase it would be drawn at.
    struct Bounds {
        double Left, Top, Right, Bottom;
    };
    // Walks the text with a 26.6 pen and joins the ink boxes of the glyphs with the advance box.
    // Left and Top are therefore at most 0, and Right is at least the pen's end.
    Bounds Measure(const char16_t* Text)
    {
        long Pen = 0;   // 26.6
        FT_UInt Prev = 0;
        // The box starts inside out, so text without ink, such as spaces, is recognised below by
        // X1 < X0.
        int X0 = INT32_MAX, X1 = INT32_MIN, Y0 = INT32_MAX, Y1 = INT32_MIN;
        for (const char16_t* P = Text; *P; ++P) {
            FT_UInt G = Index(*P);
            // Kerning has to move the pen before the phase is taken, since the phase comes from
            // the pen's fraction. Glyph 0 counts as no predecessor.
            if (Prev) Pen += Kern(Prev, G);
            // A pen of 100 is pixel 1 and 36/64, and 36 >> 4 selects phase 2, half a pixel.
            const Cached& K = Glyph(G, int((Pen & 63) >> 4));
            if (K.Width) {
                const int Left = int(Pen >> 6) + K.Left;
                X0 = std::min(X0, Left);
                X1 = std::max(X1, Left + K.Width);
                // K.Top counts upwards from the baseline, while Y counts down from the top of the
                // line.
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
        Prepare(C);
        long Pen = long(X) * 64;
        FT_UInt Prev = 0;
        const int Baseline = Y + FAscent;
        for (const char16_t* P = Text; *P; ++P) {
            FT_UInt G = Index(*P);
            if (Prev) Pen += Kern(Prev, G);
            const Cached& K = Glyph(G, int((Pen & 63) >> 4));
            Blit(K, Pixels, Width, Height, int(Pen >> 6) + K.Left, Baseline - K.Top);
            Pen += K.Advance;
            Prev = G;
        }
    }

    // The font cache's own blend of a coverage plane (fontcache/CoverageBlend.h):
    // the colour's alpha folded into a table of 256 levels, skipped for an
    // opaque colour, whole glyph blocks at a time.
    void Prepare(uint32_t C)
    {
        if (C == FColour) return;
        const uint32_t A = C >> 24;
        for (uint32_t L = 0; L < 256; ++L) FAlpha[L] = uint8_t(std::min<uint32_t>(255, (L * A * 256 + 255 * 128) / (255 * 256)));
        FBlend = {C & 0xFFFFFF, A == 255 ? nullptr : FAlpha};
        FColour = C;
    }
    void Blit(const Cached& K, uint32_t* Pixels, int Width, int Height, int Left, int Top) const
    {
        const int X0 = std::max(Left, 0), X1 = std::min(Left + K.Width, Width);
        const int Y0 = std::max(Top, 0), Y1 = std::min(Top + K.Rows, Height);
        if (X0 >= X1 || Y0 >= Y1) return;
        fontcache::BlendCoverage(reinterpret_cast<uint8_t*>(Pixels + size_t(Y0) * size_t(Width) + size_t(X0)),
                                 ptrdiff_t(Width) * 4, K.Coverage.data() + size_t(Y0 - Top) * size_t(K.Width) + (X0 - Left),
                                 size_t(K.Width), X1 - X0, Y1 - Y0, FBlend);
    }

    // A new size: every cached glyph and pair dropped.
    void Resize(double Height, double Aspect)
    {
        FT_Set_Char_Size(FFace, FT_F26Dot6(std::lround(Height * Aspect * 64)), FT_F26Dot6(Height * 64), 72, 72);
        FAscent = int(FFace->size->metrics.ascender >> 6);
        FGlyphs.clear();
        FKerning.clear();
    }

private:
    FT_UInt Index(char16_t Ch)
    {
        if (Ch < 128) {
            // The table stores the index plus one, so that 0 means not looked up yet and a
            // character the font lacks (index 0) is cached too.
            if (!FAscii[Ch]) FAscii[Ch] = FT_Get_Char_Index(FFace, Ch) + 1;
            return FAscii[Ch] - 1;
        }
        return FT_Get_Char_Index(FFace, Ch);
    }

    long Kern(FT_UInt A, FT_UInt B)
    {
        if (!FT_HAS_KERNING(FFace)) return 0;
        const uint64_t Key = (uint64_t(A) << 32) | B;
        auto It = std::lower_bound(FKerning.begin(), FKerning.end(), Key,
                                   [](const std::pair<uint64_t, long>& E, uint64_t K) { return E.first < K; });
        if (It != FKerning.end() && It->first == Key) return It->second;
        FT_Vector V{};
        FT_Get_Kerning(FFace, A, B, FT_KERNING_UNFITTED, &V);
        FKerning.insert(It, {Key, V.x});
        return V.x;
    }

    // The lookup inlined where it is used, the rendering kept out of line.
    const Cached& Glyph(FT_UInt G, int Phase)
    {
        const size_t Key = size_t(G) * 4 + size_t(Phase);
        if (Key < FGlyphs.size() && FGlyphs[Key].Loaded) [[likely]]
            return FGlyphs[Key];
        return Load(G, Phase);
    }
    [[gnu::noinline]] const Cached& Load(FT_UInt G, int Phase)
    {
        const size_t Key = size_t(G) * 4 + size_t(Phase);
        if (Key >= FGlyphs.size()) FGlyphs.resize(size_t(FFace->num_glyphs) * 4 + 4);
        Cached& K = FGlyphs[Key];
        if (K.Loaded) return K;
        K.Loaded = true;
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
    std::vector<Cached> FGlyphs;                       // by glyph x 4 + phase
    std::vector<std::pair<uint64_t, long>> FKerning;   // sorted by pair
    uint32_t FColour = 0;
    uint8_t FAlpha[256] = {};
    fontcache::CoverageColour FBlend{0, nullptr};

public:
    FT_Library Library() const { return FLib; }
    const Cached& Of(FT_UInt G, int Phase) { return Glyph(G, Phase); }
    FT_UInt GlyphOf(char16_t Ch) { return Index(Ch); }
};

FreeTypeLine& Peer()
{
    static FreeTypeLine F(Toolkit().Normal());
    return F;
}

// Right and Bottom are the last inked pixel, not one past it; -1 means no ink was found.
struct InkBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    uint64_t Coverage = 0;
};

// Ink is any pixel with non-zero alpha, so the surface must be cleared to zero before drawing.
// Stride counts pixels, not bytes.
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


// The font cache driven directly, as the toolkit's fonts drive it.
fontcache::FontParams CacheParams(double Height, double Aspect)
{
    fontcache::FontParams P{};
    P.Height = float(Height);
    P.Aspect = float(Aspect);
    P.Sharpness = 1;
    P.Filter = fontcache::QFF_Default;
    P.Hinting = fontcache::QFH_Default;
    return P;
}

void CacheDraw(fontcache::EngineFont* F, const char16_t* Text, std::vector<uint32_t>& Px, int W, int H)
{
    fontcache::TextJob J{};
    J.Target = reinterpret_cast<uint8_t*>(Px.data());
    J.Stride = W * 4;
    J.ClipWidth = W;
    J.ClipHeight = H;
    J.X1 = 2;
    J.Y1 = 2;
    J.X2 = W;
    J.Y2 = H;
    J.Text = Text;
    J.Color = kColor;
    J.Opacity = 256;
    J.Flags = 0x8000;
    J.YSpacing = 1;
    F->Ops->RenderText(F, &J);
}

uint64_t Coverage(const std::vector<uint32_t>& Px)
{
    uint64_t S = 0;
    for (uint32_t P : Px) S += P >> 24;
    return S;
}

// The two engines hint and rasterise differently: a single thin glyph
// differs more than a label.
void CheckInk(const std::string& Row, const std::vector<uint32_t>& Ours, const std::vector<uint32_t>& Peer,
              double Tolerance)
{
    const double Cov = double(Coverage(Ours)) / double(std::max<uint64_t>(Coverage(Peer), 1));
    bench::Check(Coverage(Ours) > 0 && std::fabs(Cov - 1) < Tolerance, Row,
                 "total coverage differs by " + std::to_string((Cov - 1) * 100) + " %");
}

}  // namespace

int main()
{
    TQuickFont& F = Toolkit().Normal();
    if (!Peer().Ok()) bench::Mismatch("text", "FreeType cannot open " + F.FileName());
    {
        const std::string Row = "measure 40 characters (P_Normal) vs FreeType with a flat glyph cache";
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
        const std::string Row = "draw 40 characters (P_Normal) vs FreeType with a flat glyph cache";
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
    const std::string File = F.FileName();
    const double Height = F.Height(), Aspect = F.Aspect();
    {
        // Cold: the file opened and parsed, one size made, one glyph drawn,
        // everything dropped again (FreeType's library object stays, as the
        // font cache's module does).
        // A file of the family that no preset holds open.
        const std::string Row = "open a font file (Open Sans Light Italic) and draw its first glyph vs FreeType";
        const std::string Cold = "/usr/share/fonts/truetype/open-sans/OpenSans-LightItalic.ttf";
        const int W = 40, H = 40;
        std::vector<uint32_t> A(size_t(W) * H), B(size_t(W) * H);
        const fontcache::FontParams P = CacheParams(Height, Aspect);
        FontCache_CleanUp();
        auto Files = [] {
            fontcache::FontCacheStats St{};
            FontCache_GetStats(&St, sizeof St);
            return St.FilesCached;
        };
        const uint32_t FilesBefore = Files();
        auto Ours = [&] {
            fontcache::EngineFont* E = FontCache_AcquireFont(Cold.c_str(), &P);
            CacheDraw(E, u"g", A, W, H);
            E->Ops->Release(E);
            FontCache_CleanUp();
        };
        auto Theirs = [&] {
            FT_Face Face = nullptr;
            if (FT_New_Face(Peer().Library(), Cold.c_str(), 0, &Face)) bench::Mismatch(Row, "FreeType cannot open the file");
            FT_Set_Char_Size(Face, FT_F26Dot6(std::lround(Height * Aspect * 64)), FT_F26Dot6(Height * 64), 72, 72);
            if (FT_Load_Char(Face, 'g', FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) == 0) {
                const FT_Bitmap& Bm = Face->glyph->bitmap;
                const int X = 2 + Face->glyph->bitmap_left, Y = 2 + int(Face->size->metrics.ascender >> 6) - Face->glyph->bitmap_top;
                for (int R = 0; R < int(Bm.rows); ++R)
                    for (int Cx = 0; Cx < int(Bm.width); ++Cx) {
                        const uint32_t Cv = Bm.buffer[ptrdiff_t(R) * Bm.pitch + Cx];
                        if (Cv && Y + R >= 0 && Y + R < H && X + Cx >= 0 && X + Cx < W)
                            B[size_t(Y + R) * W + size_t(X + Cx)] = Cv << 24 | (0x202020 * Cv / 255 & 0xFFFFFF);
                    }
            }
            FT_Done_Face(Face);
        };
        Ours();
        bench::Check(Files() == FilesBefore, Row, "the font file stays cached: the next opening would not read it");
        Theirs();
        CheckInk(Row, A, B, 0.25);
        bench::Row(Row, bench::Interleaved(Ours, Theirs, 11, 0.05), bench::Kind::Time, 2.0);
    }
    {
        // A size not seen before for an open font, 20 glyphs drawn: the
        // file stays open on both sides (a font of another size holds it).
        const std::string Row = "new size of an open font: a 20-glyph label vs FreeType with a flat glyph cache";
        const char16_t Label[] = u"Your settings saved.";
        const int W = 200, H = 30;
        std::vector<uint32_t> A(size_t(W) * H), B(size_t(W) * H);
        const fontcache::FontParams Keep = CacheParams(Height, Aspect);
        fontcache::EngineFont* Holder = FontCache_AcquireFont(File.c_str(), &Keep);
        FreeTypeLine Fresh(F);
        double Step = 0;
        auto Ours = [&] {
            // Sizes a few hundredths of a pixel apart: each one new.
            const fontcache::FontParams P = CacheParams(Height + 0.5 + std::fmod(Step += 0.01, 1.0), Aspect);
            fontcache::EngineFont* E = FontCache_AcquireFont(File.c_str(), &P);
            CacheDraw(E, Label, A, W, H);
            E->Ops->Release(E);
            FontCache_CleanUp();
        };
        double PeerStep = 0;
        auto Theirs = [&] {
            Fresh.Resize(Height + 0.5 + std::fmod(PeerStep += 0.01, 1.0), Aspect);
            Fresh.Draw(Label, B.data(), W, H, 2, 2, kColor);
        };
        Ours();
        Theirs();
        CheckInk(Row, A, B, 0.15);
        bench::Row(Row, bench::Interleaved(Ours, Theirs, 11, 0.05), bench::Kind::Time, 1.0);
        Holder->Ops->Release(Holder);
        FontCache_CleanUp();
    }
    return 0;
}
