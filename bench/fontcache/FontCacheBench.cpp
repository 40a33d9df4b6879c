// The font cache on the toolkit's hot paths, for scale (no targets): a
// 20-character label at 12 px drawn from the glyph cache against the same
// label rasterised afresh (the cost the cache saves; both must give the same
// pixels), and measuring it as TextExtent does (with the ink bounds)
// against the layout alone (both must measure a width).
#include <vector>

#include "fontcache/FontCache.h"

#include "BenchTable.h"

#include <cstring>

using namespace fontcache;

namespace {

const char kFont[] = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
const char16_t kLabel[] = u"Your settings saved."; // 20 characters

FontParams Params(float height)
{
    FontParams p{};
    p.Height = height;
    p.Aspect = 0.96f;
    p.Weight = -0.075f;
    p.Sharpness = 1;
    p.Filter = QFF_Default;
    p.Hinting = QFH_Default;
    return p;
}

TextJob Job(std::vector<uint32_t>& px, int w, int h, uint32_t flags)
{
    TextJob j{};
    j.Target = reinterpret_cast<uint8_t*>(px.data());
    j.Stride = w * 4;
    j.ClipWidth = w;
    j.ClipHeight = h;
    j.X2 = w;
    j.Y2 = h;
    j.Text = kLabel;
    j.Color = 0xFF202020;
    j.Opacity = 256;
    j.Flags = flags;
    j.YSpacing = 1;
    j.MaxXSpacing = 8;
    return j;
}

}  // namespace

int main()
{
    const FontParams P = Params(12);
    {
        const std::string Row = "label from the glyph cache vs rasterised afresh";
        std::vector<uint32_t> A(160 * 20, 0), B(160 * 20, 0);
        EngineFont* F = FontCache_AcquireFont(kFont, &P);
        if (!F) bench::Mismatch(Row, "the font cannot be opened");
        auto Cached = [&] {
            TextJob J = Job(A, 160, 20, 0x8000 | 0x18);
            F->Ops->RenderText(F, &J);
        };
        auto Fresh = [&] {
            // Another size, rasterised for this call and dropped again.
            const FontParams Q = Params(12.5f);
            EngineFont* G = FontCache_AcquireFont(kFont, &Q);
            TextJob J = Job(B, 160, 20, 0x8000 | 0x18);
            G->Ops->RenderText(G, &J);
            G->Ops->Release(G);
            FontCache_CleanUp();
        };
        // The same size both ways for the check: the cache gives what
        // rasterising gives.
        Cached();
        F->Ops->Release(F);
        FontCache_CleanUp();
        F = FontCache_AcquireFont(kFont, &P);
        {
            TextJob J = Job(B, 160, 20, 0x8000 | 0x18);
            F->Ops->RenderText(F, &J);
        }
        bench::Check(A == B, Row, "the cached glyphs draw other pixels than fresh ones");
        bench::Info(Row, bench::Interleaved(Cached, Fresh, 11, 0.02));
        F->Ops->Release(F);
    }
    {
        const std::string Row = "measure a label with ink bounds vs layout only";
        EngineFont* F = FontCache_AcquireFont(kFont, &P);
        std::vector<uint32_t> Px(1);
        double WA = 0, WB = 0;
        auto Ink = [&] {
            TextJob J = Job(Px, 1, 1, 0x100000 | 0x80000 | 0x8000);
            J.X2 = J.Y2 = 1048576.0;
            F->Ops->RenderText(F, &J);
            WA = J.X2;
        };
        auto Layout = [&] {
            TextJob J = Job(Px, 1, 1, 0x100000 | 0x8000);
            J.X2 = J.Y2 = 1048576.0;
            F->Ops->RenderText(F, &J);
            WB = J.X2;
        };
        Ink();
        Layout();
        bench::Check(WA > 0 && WB > 0, Row, "no width measured");
        bench::Info(Row, bench::Interleaved(Ink, Layout));
        F->Ops->Release(F);
    }
    return 0;
}
