// Fuzz target of the font file reader: parse, then lay out, measure and
// draw a short text with the result, so every table the checks admit is
// also used. Built with libFuzzer under clang; otherwise a main() replays
// the files named on the command line.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "fontcache/EngineFont.h"
#include "fontcache/FontFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fontcache;
    std::string error;
    std::shared_ptr<const TFontFile> file = TFontFile::Parse(std::vector<uint8_t>(data, data + size), &error);
    if (!file) return 0;
    FontParams p{0, 13, 1, 0.4f, 0.5f, 0.3f, 1, QFF_LightShadow, QFH_Default, 0};
    TEngineFont font(file, "fuzz", p);
    std::vector<uint32_t> pixels(48 * 20);
    TextJob job{};
    job.Target = reinterpret_cast<uint8_t*>(pixels.data());
    job.Stride = 48 * 4;
    job.ClipWidth = 48;
    job.ClipHeight = 20;
    job.X2 = 48;
    job.Y2 = 20;
    job.Text = u"Ag&j\u00e9\u2026\U0001F600 fi";
    job.Color = 0xFF000000;
    job.Opacity = 256;
    job.Flags = 0x18 | 0x40 | 0x800;
    job.YSpacing = 1;
    job.MaxXSpacing = 8;
    font.RenderText(job);
    job.Flags |= 0x180000;
    font.RenderText(job);
    for (uint32_t g = 0; g < uint32_t(file->NumGlyphs()) && g < 64; ++g) file->GlyphIsSound(g);
    return 0;
}

#if !defined(FONTCACHE_LIBFUZZER)
int main(int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE* f = std::fopen(argv[i], "rb");
        if (!f) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        std::vector<uint8_t> data;
        uint8_t b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) data.insert(data.end(), b, b + n);
        std::fclose(f);
        LLVMFuzzerTestOneInput(data.data(), data.size());
        ++replayed;
    }
    std::printf("replayed %d files\n", replayed);
    return 0;
}
#endif
