// .ico files made by the tests: each image a 32-bit DIB of one colour with an
// all-opaque mask, so that the image the system picks shows by its colour.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct TTestIconImage {
    int Side;
    uint32_t Color; // 0xAARRGGBB, as the pixel's bytes read
};

inline void PutLE(std::vector<uint8_t>& Out, uint32_t V, int Bytes)
{
    for (int I = 0; I < Bytes; ++I) Out.push_back(uint8_t(V >> (8 * I)));
}

inline std::vector<uint8_t> MakeIconFile(std::initializer_list<TTestIconImage> Wanted)
{
    std::vector<std::vector<uint8_t>> Images;
    for (const TTestIconImage& S : Wanted) {
        std::vector<uint8_t> I;
        PutLE(I, 40, 4), PutLE(I, uint32_t(S.Side), 4), PutLE(I, uint32_t(2 * S.Side), 4);
        PutLE(I, 1, 2), PutLE(I, 32, 2);
        for (int K = 0; K < 6; ++K) PutLE(I, 0, 4);
        for (int P = 0; P < S.Side * S.Side; ++P) PutLE(I, S.Color, 4);
        I.insert(I.end(), size_t((S.Side + 31) / 32 * 4 * S.Side), 0); // the AND mask: all shown
        Images.push_back(std::move(I));
    }
    std::vector<uint8_t> Out;
    PutLE(Out, 0, 2), PutLE(Out, 1, 2), PutLE(Out, uint32_t(Images.size()), 2);
    uint32_t Offset = uint32_t(6 + 16 * Images.size());
    size_t N = 0;
    for (const TTestIconImage& S : Wanted) {
        Out.push_back(uint8_t(S.Side >= 256 ? 0 : S.Side));
        Out.push_back(uint8_t(S.Side >= 256 ? 0 : S.Side));
        Out.push_back(0), Out.push_back(0);
        PutLE(Out, 1, 2), PutLE(Out, 32, 2);
        PutLE(Out, uint32_t(Images[N].size()), 4), PutLE(Out, Offset, 4);
        Offset += uint32_t(Images[N++].size());
    }
    for (const auto& I : Images) Out.insert(Out.end(), I.begin(), I.end());
    return Out;
}

// A field of a file, little-endian, for spoiling one on purpose.
inline void Poke(std::vector<uint8_t>& File, size_t At, uint32_t V, int Bytes)
{
    for (int I = 0; I < Bytes; ++I) File[At + size_t(I)] = uint8_t(V >> (8 * I));
}

// The directory entry fields: byte size at 6 + 16 i + 8, offset at + 12.
inline size_t EntrySizeAt(size_t Image) { return 6 + 16 * Image + 8; }
inline size_t EntryOffsetAt(size_t Image) { return 6 + 16 * Image + 12; }
