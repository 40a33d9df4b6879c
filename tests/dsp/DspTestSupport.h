// Seeded random images with padding at the end of every row and guard bytes
// after the last one. A test applies its reference to one copy and the
// library to another and compares the whole buffers, so a write outside the
// ROI (padding, neighbouring pixels, guard) shows as a difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/DspTypes.h"

namespace dsptest {

constexpr int GuardBytes = 67;

struct Image {
    int width = 0, height = 0, ch = 0, step = 0;
    std::vector<Ipp8u> bytes;

    Image() = default;
    Image(int w, int h, int channels, int pad, std::mt19937& rng)
        : width(w), height(h), ch(channels), step(w * channels + pad),
          bytes(size_t(step) * size_t(h) + GuardBytes)
    {
        for (auto& b : bytes)
            b = Ipp8u(rng());
    }

    Ipp8u* At(int x, int y) { return bytes.data() + ptrdiff_t(y) * step + ptrdiff_t(x) * ch; }
    const Ipp8u* At(int x, int y) const { return bytes.data() + ptrdiff_t(y) * step + ptrdiff_t(x) * ch; }
    bool operator==(const Image& o) const { return bytes == o.bytes; }
};

// The first differing byte as "x, y, channel" (or "padding or guard"), for
// messages.
inline std::string FirstDifference(const Image& a, const Image& b)
{
    if (a.bytes.size() != b.bytes.size())
        return "sizes differ";
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        if (a.bytes[i] == b.bytes[i])
            continue;
        std::ostringstream s;
        const size_t y = i / size_t(a.step), rest = i % size_t(a.step);
        s << "byte " << i;
        if (y >= size_t(a.height) || rest >= size_t(a.width * a.ch))
            s << " (padding or guard)";
        else
            s << " (x " << rest / size_t(a.ch) << ", y " << y << ", channel " << rest % size_t(a.ch) << ")";
        s << ": " << int(a.bytes[i]) << " vs " << int(b.bytes[i]);
        return s.str();
    }
    return "none";
}

// Odd sizes and paddings, from one pixel up, chosen by a seed.
struct Case {
    int width, height, pad;
};

inline std::vector<Case> OddCases(std::mt19937& rng, int count, int maxSide = 67)
{
    std::vector<Case> cases = {{1, 1, 0}, {1, 5, 3}, {7, 1, 1}, {33, 3, 0}, {17, 9, 5}};
    std::uniform_int_distribution<int> side(1, maxSide), pad(0, 13);
    while (int(cases.size()) < count)
        cases.push_back({side(rng), side(rng), pad(rng)});
    return cases;
}

// A ROI inside a larger random image (a margin on every side): the library
// works on `actual`, the reference on `expected`.
struct RoiRun {
    Image actual, expected;
    int ox, oy;
};

inline RoiRun MakeRun(const Case& c, int ch, std::mt19937& rng)
{
    // Without padding the ROI spans whole rows, so its rows follow each other
    // without a gap (the library may treat them as one run); otherwise it
    // sits inside a margin.
    const bool gapless = c.pad == 0;
    const int ox = gapless ? 0 : int(rng() % 3), oy = int(rng() % 3);
    Image img(gapless ? c.width : c.width + ox + 2, c.height + oy + 2, ch, c.pad, rng);
    return {img, img, ox, oy};
}

} // namespace dsptest
