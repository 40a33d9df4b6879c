// Compares the font cache's glyph coverage with FreeType's, glyph by glyph,
// over font files or folders of them: the decision whether our rasteriser
// or FreeType should draw the toolkit's text rests on these figures (and on
// the speed rows of bench/text).
//
//   fontquality [--size PX]... [--hinted] FONT_FILE_OR_FOLDER...
//
// Every printable ASCII character the font maps is drawn by both at the
// same integer pen position, alpha only: ours through the engine font's
// own drawing with linear coverage (filter QFF_None, sharpness 1), FreeType
// with FT_Load_Glyph and FT_Render_Glyph (FT_RENDER_MODE_NORMAL, outlines
// only). Unhinted compares ours without hinting (QFH_None) with FreeType's
// FT_LOAD_NO_HINTING; --hinted compares ours with its default grid fitting
// (QFH_Default) with FreeType's light hinting (FT_LOAD_TARGET_LIGHT).
// Per glyph: the mean absolute coverage difference over the union of both
// ink boxes (levels of 255) and the sum of absolute differences relative
// to FreeType's total coverage. One line per font, then the summary.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontcache/FontCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace fontcache;

// Coverage drawn around a pen at (Ox, Oy) of a square canvas.
struct Plane {
    int Size = 0, Ox = 0, Oy = 0;
    std::vector<uint8_t> C;
    explicit Plane(int Px) : Size(6 * Px), Ox(2 * Px), Oy(4 * Px), C(size_t(Size) * size_t(Size)) {}
    uint8_t& At(int X, int Y) { return C[size_t(Y) * size_t(Size) + size_t(X)]; }
    bool Ink(int& X0, int& Y0, int& X1, int& Y1) const
    {
        X0 = Y0 = Size, X1 = Y1 = -1;
        for (int Y = 0; Y < Size; ++Y)
            for (int X = 0; X < Size; ++X)
                if (C[size_t(Y) * size_t(Size) + size_t(X)]) {
                    X0 = std::min(X0, X), Y0 = std::min(Y0, Y), X1 = std::max(X1, X), Y1 = std::max(Y1, Y);
                }
        return X1 >= 0;
    }
};

bool DrawOurs(EngineFont* F, char16_t Ch, Plane& P)
{
    std::vector<uint32_t> Px(P.C.size());
    const char16_t Text[2] = {Ch, 0};
    TextJob J{};
    J.Target = reinterpret_cast<uint8_t*>(Px.data());
    J.Stride = P.Size * 4;
    J.ClipWidth = P.Size;
    J.ClipHeight = P.Size;
    J.X1 = P.Ox;
    J.Y1 = P.Oy;
    J.X2 = P.Size;
    J.Y2 = P.Size;
    J.Text = Text;
    J.Color = 0xFFFFFFFF;
    J.Opacity = 256;
    J.Flags = TF_VBaseline | TF_NoPrefix | TF_SingleLine;
    J.YSpacing = 1;
    J.MaxXSpacing = 8;
    if (F->Ops->RenderText(F, &J) != 1) return false;
    for (size_t I = 0; I < Px.size(); ++I) P.C[I] = uint8_t(Px[I] >> 24);
    return true;
}

bool DrawFreeType(FT_Face Face, FT_UInt Glyph, int32_t LoadFlags, Plane& P)
{
    if (FT_Load_Glyph(Face, Glyph, LoadFlags | FT_LOAD_NO_BITMAP) || Face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    if (FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL)) return false;
    const FT_Bitmap& B = Face->glyph->bitmap;
    for (int R = 0; R < int(B.rows); ++R)
        for (int X = 0; X < int(B.width); ++X) {
            const int Tx = P.Ox + Face->glyph->bitmap_left + X, Ty = P.Oy - Face->glyph->bitmap_top + R;
            if (Tx >= 0 && Ty >= 0 && Tx < P.Size && Ty < P.Size) P.At(Tx, Ty) = B.buffer[ptrdiff_t(R) * B.pitch + X];
        }
    return true;
}

// 0: neither plane has ink, 1: only one has, 2: both have, with the mean
// absolute difference over the union of their ink boxes and the sum of
// absolute differences relative to B's total coverage.
int Compare(const Plane& A, const Plane& B, double& Mad, double& Relative)
{
    int Ax0, Ay0, Ax1, Ay1, Bx0, By0, Bx1, By1;
    const bool InkA = A.Ink(Ax0, Ay0, Ax1, Ay1), InkB = B.Ink(Bx0, By0, Bx1, By1);
    if (InkA != InkB) return 1;
    if (!InkA) return 0;
    const int X0 = std::min(Ax0, Bx0), Y0 = std::min(Ay0, By0), X1 = std::max(Ax1, Bx1), Y1 = std::max(Ay1, By1);
    uint64_t Abs = 0, Ref = 0;
    for (int Y = Y0; Y <= Y1; ++Y)
        for (int X = X0; X <= X1; ++X) {
            const size_t I = size_t(Y) * size_t(A.Size) + size_t(X);
            Abs += uint64_t(std::abs(int(A.C[I]) - int(B.C[I])));
            Ref += B.C[I];
        }
    Mad = double(Abs) / double((X1 - X0 + 1) * (Y1 - Y0 + 1));
    Relative = double(Abs) / double(std::max<uint64_t>(Ref, 1));
    return 2;
}

struct Sums {
    uint64_t Glyphs = 0, OnlyOne = 0, Own = 0;
    double Mad = 0, Relative = 0, OwnMad = 0;
    std::vector<double> Mads;
};

// A quantile of the per-glyph differences.
double Quantile(std::vector<double> V, double Q)
{
    if (V.empty()) return 0;
    std::sort(V.begin(), V.end());
    return V[std::min(V.size() - 1, size_t(Q * double(V.size())))];
}

bool IsFontFile(const fs::path& P)
{
    std::string E = P.extension().string();
    std::transform(E.begin(), E.end(), E.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return E == ".ttf" || E == ".otf" || E == ".ttc";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> Sizes;
    bool Hinted = false;
    std::vector<fs::path> Files;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--hinted") {
            Hinted = true;
        } else if (A == "--size" && I + 1 < argc) {
            const int S = std::atoi(argv[++I]);
            if (S < 4 || S > 200) {
                std::fprintf(stderr, "fontquality: a size is 4 to 200 pixels, not %s\n", argv[I]);
                return 2;
            }
            Sizes.push_back(S);
        } else if (!A.empty() && A[0] == '-') {
            std::fprintf(stderr, "usage: fontquality [--size PX]... [--hinted] FONT_FILE_OR_FOLDER...\n");
            return 2;
        } else if (fs::is_directory(A)) {
            for (const auto& E : fs::recursive_directory_iterator(A))
                if (E.is_regular_file() && IsFontFile(E.path())) Files.push_back(E.path());
        } else if (fs::is_regular_file(A)) {
            Files.push_back(A);
        } else {
            std::fprintf(stderr, "fontquality: %s is missing\n", A.c_str());
            return 1;
        }
    }
    if (Files.empty()) {
        std::fprintf(stderr, "usage: fontquality [--size PX]... [--hinted] FONT_FILE_OR_FOLDER...\n");
        return 2;
    }
    if (Sizes.empty()) Sizes = {11, 16, 32};
    std::sort(Files.begin(), Files.end());
    FT_Library Lib = nullptr;
    if (FT_Init_FreeType(&Lib)) {
        std::fprintf(stderr, "fontquality: FreeType does not start\n");
        return 1;
    }
    const int32_t FtFlags = Hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
    std::printf("# %s: ours %s against FreeType %s\n", Hinted ? "hinted" : "unhinted",
                Hinted ? "QFH_Default" : "QFH_None", Hinted ? "FT_LOAD_TARGET_LIGHT" : "FT_LOAD_NO_HINTING");
    std::printf("# font\tsize\tglyphs\tmean abs diff (levels)\trelative L1 %%\tonly one side inked\n");
    Sums All;
    int Fonts = 0, RefusedByUs = 0, RefusedByFreeType = 0;
    for (const fs::path& File : Files) {
        FT_Face Face = nullptr;
        if (FT_New_Face(Lib, File.c_str(), 0, &Face) || !FT_IS_SCALABLE(Face)) {
            ++RefusedByFreeType;
            std::printf("%s\tnot a scalable font for FreeType\n", File.filename().c_str());
            if (Face) FT_Done_Face(Face);
            continue;
        }
        FontCacheStats Before{}, After{};
        FontCache_GetStats(&Before, sizeof Before);
        bool Counted = false, Refused = false;
        for (int Px : Sizes) {
            FontParams Params{};
            Params.Height = float(Px);
            Params.Aspect = 1;
            Params.Sharpness = 1;
            Params.Filter = QFF_None;
            Params.Hinting = Hinted ? QFH_Default : QFH_None;
            EngineFont* Ours = FontCache_AcquireFont(File.c_str(), &Params);
            FontCache_GetStats(&After, sizeof After);
            if (After.FilesRejected != Before.FilesRejected) {
                Refused = true;
                if (Ours) Ours->Ops->Release(Ours);
                break;
            }
            FT_Set_Char_Size(Face, 0, FT_F26Dot6(Px) * 64, 72, 72);
            Sums Font;
            for (char16_t Ch = 0x21; Ch < 0x7F; ++Ch) {
                const FT_UInt G = FT_Get_Char_Index(Face, Ch);
                if (!G) continue;
                Plane A(Px), B(Px);
                if (!DrawOurs(Ours, Ch, A) || !DrawFreeType(Face, G, FtFlags, B)) continue;
                double Mad = 0, Relative = 0;
                const int Inked = Compare(A, B, Mad, Relative);
                if (!Inked) continue;
                ++Font.Glyphs;
                if (Inked == 1) {
                    ++Font.OnlyOne;
                    continue;
                }
                Font.Mad += Mad;
                Font.Relative += Relative;
                Font.Mads.push_back(Mad);
                // How far hinting itself moves FreeType's coverage, for scale.
                Plane C(Px);
                if (Hinted && DrawFreeType(Face, G, FT_LOAD_NO_HINTING, C) && Compare(C, B, Mad, Relative) == 2) {
                    Font.OwnMad += Mad;
                    ++Font.Own;
                }
            }
            Ours->Ops->Release(Ours);
            const uint64_t Compared = Font.Glyphs - Font.OnlyOne;
            if (!Font.Glyphs) continue;
            Counted = true;
            std::printf("%s\t%d\t%llu\t%.2f\t%.2f\t%llu\n", File.filename().c_str(), Px, (unsigned long long)Font.Glyphs,
                        Compared ? Font.Mad / double(Compared) : 0.0,
                        Compared ? 100 * Font.Relative / double(Compared) : 0.0, (unsigned long long)Font.OnlyOne);
            All.Glyphs += Font.Glyphs;
            All.OnlyOne += Font.OnlyOne;
            All.Mad += Font.Mad;
            All.Relative += Font.Relative;
            All.OwnMad += Font.OwnMad;
            All.Own += Font.Own;
            All.Mads.insert(All.Mads.end(), Font.Mads.begin(), Font.Mads.end());
        }
        FontCache_CleanUp();
        FT_Done_Face(Face);
        if (Refused) {
            ++RefusedByUs;
            std::printf("%s\trefused by the font cache\n", File.filename().c_str());
        }
        if (!Counted && !Refused) std::printf("%s\tno printable ASCII character drawn by both\n", File.filename().c_str());
        Fonts += Counted;
    }
    FT_Done_FreeType(Lib);
    const double Compared = double(All.Glyphs - All.OnlyOne);
    std::printf("# files %zu, fonts compared %d, refused by the font cache %d, not scalable or unreadable for FreeType %d\n",
                Files.size(), Fonts, RefusedByUs, RefusedByFreeType);
    std::printf("# glyphs %llu (only one side inked: %llu); mean abs diff %.2f levels (median %.2f, 95th %.2f, max %.2f); "
                "relative L1 %.2f %%\n",
                (unsigned long long)All.Glyphs, (unsigned long long)All.OnlyOne, Compared ? All.Mad / Compared : 0.0,
                Quantile(All.Mads, 0.5), Quantile(All.Mads, 0.95), Quantile(All.Mads, 1.0),
                Compared ? 100 * All.Relative / Compared : 0.0);
    if (Hinted)
        std::printf("# for scale: FreeType's unhinted coverage differs from its light hinting by %.2f levels on %llu glyphs\n",
                    All.Own ? All.OwnMad / double(All.Own) : 0.0, (unsigned long long)All.Own);
    return 0;
}
