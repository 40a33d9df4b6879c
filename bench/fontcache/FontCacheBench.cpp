// The font cache on the toolkit's hot paths: a 20-character label at 12 px
// drawn again and again from the glyph cache, measuring it as TextExtent
// does, and the first drawing of a font (rasterising) for scale.
#include <benchmark/benchmark.h>

#include <vector>

#include "fontcache/FontCache.h"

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

void DrawCachedLabel(benchmark::State& state)
{
    const FontParams p = Params(12);
    EngineFont* f = FontCache_AcquireFont(kFont, &p);
    std::vector<uint32_t> px(160 * 20);
    for (auto _ : state) {
        TextJob j = Job(px, 160, 20, 0x8000 | 0x18);
        f->Ops->RenderText(f, &j);
        benchmark::DoNotOptimize(px.data());
    }
    state.SetItemsProcessed(state.iterations() * 20);
    f->Ops->Release(f);
}
BENCHMARK(DrawCachedLabel);

void MeasureLabel(benchmark::State& state)
{
    const FontParams p = Params(12);
    EngineFont* f = FontCache_AcquireFont(kFont, &p);
    std::vector<uint32_t> px(1);
    for (auto _ : state) {
        TextJob j = Job(px, 1, 1, 0x100000 | 0x80000 | 0x8000);
        j.X2 = j.Y2 = 1048576.0;
        f->Ops->RenderText(f, &j);
        benchmark::DoNotOptimize(j.X2);
    }
    state.SetItemsProcessed(state.iterations() * 20);
    f->Ops->Release(f);
}
BENCHMARK(MeasureLabel);

void MeasureLabelLayoutOnly(benchmark::State& state)
{
    const FontParams p = Params(12);
    EngineFont* f = FontCache_AcquireFont(kFont, &p);
    std::vector<uint32_t> px(1);
    for (auto _ : state) {
        TextJob j = Job(px, 1, 1, 0x100000 | 0x8000);
        j.X2 = j.Y2 = 1048576.0;
        f->Ops->RenderText(f, &j);
        benchmark::DoNotOptimize(j.X2);
    }
    state.SetItemsProcessed(state.iterations() * 20);
    f->Ops->Release(f);
}
BENCHMARK(MeasureLabelLayoutOnly);

void DrawLabelUncached(benchmark::State& state)
{
    // A new size each time: every glyph is rasterised (the cost a cache saves).
    std::vector<uint32_t> px(160 * 20);
    float h = 12;
    for (auto _ : state) {
        h += 0.001f;
        const FontParams p = Params(h);
        EngineFont* f = FontCache_AcquireFont(kFont, &p);
        TextJob j = Job(px, 160, 20, 0x8000 | 0x18);
        f->Ops->RenderText(f, &j);
        f->Ops->Release(f);
    }
    FontCache_CleanUp();
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(DrawLabelUncached);

} // namespace

BENCHMARK_MAIN();
