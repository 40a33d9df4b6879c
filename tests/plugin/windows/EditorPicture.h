// The editor's picture as a host receives it (command 35), and what the
// tests read from it: the panel's and the labels' colours and how far a
// pixel lies from the anti-aliased mix of the two.
#pragma once

#include "framework/host_interface.h"
#include "graphics/DIBmp.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editorpic {

// The panel's colour 3880753 and the labels' 13486271, as (R, G, B).
constexpr uint8_t BgR = 0x31, BgG = 0x37, BgB = 0x3B;
constexpr uint8_t FgR = 0xBF, FgG = 0xC8, FgB = 0xCD;

// A picture as command 35 fills it: rows bottom-up, three bytes per pixel
// in blue, green, red order, with guard bytes of 0xEE behind the rows.
struct Picture {
    int MaxW, MaxH;
    std::vector<uint8_t> Bytes;
    TEditorPicture Record{};

    Picture(int W, int H) : MaxW(W), MaxH(H), Bytes(size_t(W) * H * 3 + 16, 0xEE)
    {
        Record.Pixels = Bytes.data();
        Record.MaxWidth = W;
        Record.MaxHeight = H;
    }
    // Top-down coordinates.
    const uint8_t* At(int X, int Y) const
    {
        return Bytes.data() + (size_t(Record.Height - 1 - Y) * Record.Width + X) * 3;
    }
    bool IsBackground(int X, int Y) const
    {
        const uint8_t* P = At(X, Y);
        return P[0] == BgB && P[1] == BgG && P[2] == BgR;
    }
    // Written as a PNG file (File in UTF-8) for a look at it; false when
    // that failed.
    bool Save(const std::string& File) const
    {
        try {
            std::vector<uint8_t> Rows(Bytes.begin(), Bytes.begin() + size_t(Record.Width) * Record.Height * 3);
            std::unique_ptr<TDIB> Source(TDIB::CreateOnMemory(Rows.data() + size_t(Record.Height - 1) * Record.Width * 3,
                                                              Record.Width, Record.Height, -3 * Record.Width, 24));
            TDIB Copy(Record.Width, Record.Height, 24, true);
            Source->CopyTo(Copy, 0, 0, TRect{0, 0, Record.Width, Record.Height});
            Copy.SaveToFile(File);
            return GetFileAttributesA(File.c_str()) != INVALID_FILE_ATTRIBUTES;
        } catch (...) {
            return false;
        }
    }
};

// How far a pixel lies from the line between background and text colour:
// anti-aliased text mixes the two and nothing else.
inline double OffTheTextLine(const uint8_t* P)
{
    const double B[3] = {BgR, BgG, BgB}, F[3] = {FgR, FgG, FgB}, V[3] = {double(P[2]), double(P[1]), double(P[0])};
    double D[3], Len2 = 0, T = 0;
    for (int K = 0; K < 3; ++K) {
        D[K] = F[K] - B[K];
        Len2 += D[K] * D[K];
        T += (V[K] - B[K]) * D[K];
    }
    T = std::clamp(T / Len2, 0.0, 1.0);
    double Dist = 0;
    for (int K = 0; K < 3; ++K) Dist = std::max(Dist, std::abs(B[K] + T * D[K] - V[K]));
    return Dist;
}

} // namespace editorpic
