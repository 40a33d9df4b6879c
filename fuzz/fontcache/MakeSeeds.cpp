// Writes the seed corpus and the regression files of the font fuzz target:
// the Open Sans files as they are, and truncated and bit-flipped copies
// that the reader must refuse or draw without fault.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Each font found in the input folder is written out whole, in five shortened copies and in four
// with flipped bits, the file name telling the cut length or the flip number. Read returns an
// empty vector for a file it cannot open, and main skips that font.
static std::vector<uint8_t> Read(const std::string& path)
{
    std::vector<uint8_t> d;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) d.insert(d.end(), b, b + n);
        std::fclose(f);
    }
    return d;
}

static bool Write(const std::string& path, const std::vector<uint8_t>& d)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(d.data(), 1, d.size(), f);
    return std::fclose(f) == 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_font_seeds font-folder out-folder\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    const char* fonts[] = {"OpenSans-Regular.ttf", "OpenSans-Bold.ttf", "OpenSans-CondLight.ttf", "OpenSans-Italic.ttf"};
    // The fixed seed gives the same flips on every run over the same fonts.
    std::mt19937 random(5);
    int written = 0;
    for (const char* name : fonts) {
        const std::vector<uint8_t> d = Read(in + "/" + name);
        if (d.empty()) continue;
        // Write returns a bool, so each success adds one.
        written += Write(out + "/" + name, d);
        for (size_t cut : {size_t(11), size_t(200), size_t(4300), d.size() / 2, d.size() - 1})
            written += Write(out + "/cut" + std::to_string(cut) + "-" + name, std::vector<uint8_t>(d.begin(), d.begin() + cut));
        for (int k = 0; k < 4; ++k) {
            std::vector<uint8_t> f = d;
            // Flips change no length; two that hit the same bit cancel out.
            for (int i = 0; i < 8; ++i) f[random() % 12000] ^= uint8_t(1u << (random() % 8));
            written += Write(out + "/flip" + std::to_string(k) + "-" + name, f);
        }
    }
    std::printf("%d files\n", written);
    // One written file is enough for success.
    return written ? 0 : 1;
}
